#pragma once

#include <QIcon>
#include <vector>

namespace tolvex {

// The pictures of the tree and the list, numbered from 1: 1 database,
// 2 table, 3 field, 4 field of the primary index. 16 x 16 pixels each.
class ImageList
{
public:
    enum Picture { Database = 1, Table = 2, Field = 3, KeyField = 4 };

    ImageList();

    int Count() const { return int(m_icons.size()); }
    // Throws errors::ElementNotFound for a number outside 1..Count().
    const QIcon &icon(int index) const;

    // The window's icon: 16, 32 and 64 pixels.
    static QIcon programIcon();

private:
    std::vector<QIcon> m_icons;
};

}   // namespace tolvex
