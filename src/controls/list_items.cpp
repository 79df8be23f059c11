/*
 * Lets program code change a list's items and column headers through small handles that hold the
 * shared ListModel and, for an item, its position among the items. Each ListItem setter hands a
 * lambda to edit(), which checks that the position still exists and passes the lambda to
 * ListModel::editItem, so the item's row is announced to the views. Add appends to the model and
 * returns a handle to the new last item.
 */
#include "controls/list_items.h"

#include <utility>

#include "controls/control_errors.h"

namespace tolvex {

// ---------------------------------------------------------------------------
// ListItem

template<typename Edit>
void ListItem::edit(Edit change)
{
    if (m_index < 0 || m_index >= m_model.itemCount())
        throwOutOfRange();   // the item went with ListItems.Clear
    m_model.editItem(m_index, change);
}

void ListItem::setToolTipText(QString text)
{
    edit([&](ListItemData &item) { item.toolTip = std::move(text); });
}

void ListItem::setSubItems(int i, QString text)
{
    // Sub-items are numbered 1..9 but stored at 0..8: i = 3 writes subItems[2], which the report
    // shows in column 3.
    if (i < 1 || i > 9)
        throwInvalidValue();
    edit([&](ListItemData &item) { item.subItems[size_t(i - 1)] = std::move(text); });
}

void ListItem::setIcon(int picture)
{
    edit([&](ListItemData &item) { item.icon = picture; });
}

void ListItem::setSmallIcon(int picture)
{
    edit([&](ListItemData &item) { item.smallIcon = picture; });
}

// ---------------------------------------------------------------------------
// ListItemCollection

ListItem ListItemCollection::Add(QString text)
{
    m_model.appendItem(std::move(text));
    // The new item is always the last one, so its index is Count() - 1; the views only see it
    // after the model's showAppended().
    return ListItem(m_model, Count() - 1);
}

// ---------------------------------------------------------------------------
// ColumnHeaderCollection

void ColumnHeaderCollection::Add(const QString &text, int widthTwips, int alignment)
{
    // One range test covers all three values because Left, Right and Center are 0, 1 and 2.
    if (alignment < lvwColumnLeft || alignment > lvwColumnCenter)
        throwInvalidValue();
    m_model.appendHeader({text, widthTwips, alignment});
}

}   // namespace tolvex
