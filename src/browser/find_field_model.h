#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "controls/image_list.h"

namespace tolvex {

class FieldIndex;
class TextGrid;

// The matches of a search: first the tree's databases and tables found by
// their name, one row per node, then the fields, one row per structure
// cache row. Texts are read from the index's nodes and the cache only when
// a view asks for them, so a search with hundreds of thousands of matches
// costs one vector of row numbers.
class FindFieldModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Field, Description, Database, Table, ColumnCount };
    enum class Kind { None, Database, Table, Field };

    // `index` gives the nodes' names; the owner keeps it and `cache` for the
    // model's life.
    FindFieldModel(const TextGrid &cache, const FieldIndex &index, QObject *parent = nullptr);

    // `nodes` are numbers of the index's nodes.
    void setMatches(std::vector<int> nodes, std::vector<int> cacheRows);
    // What the match at `row` is.
    Kind kind(int row) const;
    // The number of the index's node a database or table match is; -1 for
    // any other row.
    int nodeNumber(int row) const;
    // The cache row of a field match; 0 for any other row.
    int cacheRow(int row) const;
    // The full text of the match at `row` in `column`.
    QString text(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TextGrid &m_cache;
    const FieldIndex &m_index;
    ImageList m_pictures;
    std::vector<int> m_nodes;
    std::vector<int> m_rows;
};

}   // namespace tolvex
