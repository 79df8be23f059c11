#include "controls/list_items.h"

#include "controls/control_errors.h"

// ---------------------------------------------------------------------------
// ListItem

const ListItemData &ListItem::data() const
{
    if (m_index < 0 || m_index >= m_model.itemCount())
        throwOutOfRange();   // the item went with ListItems.Clear
    return m_model.item(m_index);
}

template<typename Edit>
void ListItem::edit(Edit change)
{
    data();   // the item must still be there
    m_model.editItem(m_index, change);
}

QString ListItem::Text() const
{
    return data().text;
}

QString ListItem::ToolTipText() const
{
    return data().toolTip;
}

void ListItem::setToolTipText(const QString &text)
{
    edit([&](ListItemData &item) { item.toolTip = text; });
}

QString ListItem::SubItems(int i) const
{
    if (i < 1 || i > 9)
        throwInvalidValue();
    return data().subItems[size_t(i - 1)];
}

void ListItem::setSubItems(int i, const QString &text)
{
    if (i < 1 || i > 9)
        throwInvalidValue();
    edit([&](ListItemData &item) { item.subItems[size_t(i - 1)] = text; });
}

int ListItem::Icon() const
{
    return data().icon;
}

int ListItem::SmallIcon() const
{
    return data().smallIcon;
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

ListItem ListItemCollection::Add(const QString &text)
{
    m_model.appendItem(text);
    return ListItem(m_model, Count() - 1);
}

ListItem ListItemCollection::Item(int index) const
{
    if (index < 1 || index > Count())
        throwOutOfRange();
    return ListItem(m_model, index - 1);
}

// ---------------------------------------------------------------------------
// ColumnHeaderCollection

void ColumnHeaderCollection::Add(const QString &text, int widthTwips, int alignment)
{
    if (alignment < lvwColumnLeft || alignment > lvwColumnCenter)
        throwInvalidValue();
    m_model.appendHeader({text, widthTwips, alignment});
}
