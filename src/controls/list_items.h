#pragma once

#include <QString>

#include "controls/list_model.h"

namespace tolvex {

// Handle to an item of a list, returned by ListItems.Add. The program only
// writes an item; what it holds is read through the list's model.
class ListItem
{
public:
    ListItem(ListModel &model, int index) : m_model(model), m_index(index) {}

    // Texts by value: a caller's temporary moves into the item.
    void setToolTipText(QString text);
    // i from 1 to 9; others throw errors::InvalidPropertyValue.
    void setSubItems(int i, QString text);
    void setIcon(int picture);
    void setSmallIcon(int picture);

private:
    template<typename Edit>
    void edit(Edit change);

    ListModel &m_model;
    int m_index;
};

// A list's items, in the order they were added.
class ListItemCollection
{
public:
    explicit ListItemCollection(ListModel &model) : m_model(model) {}
    int Count() const { return m_model.itemCount(); }
    void Clear() { m_model.clearItems(); }
    ListItem Add(QString text);   // no key
private:
    ListModel &m_model;
};

// A list's column headers.
class ColumnHeaderCollection
{
public:
    enum Alignment {
        lvwColumnLeft = ColumnHeaderData::Left,
        lvwColumnRight = ColumnHeaderData::Right,
        lvwColumnCenter = ColumnHeaderData::Center,
    };
    explicit ColumnHeaderCollection(ListModel &model) : m_model(model) {}
    int Count() const { return int(m_model.headers().size()); }
    void Clear() { m_model.clearHeaders(); }
    // Throws errors::InvalidPropertyValue for an alignment outside the three.
    void Add(const QString &text, int widthTwips, int alignment = lvwColumnLeft);
private:
    ListModel &m_model;
};

}   // namespace tolvex
