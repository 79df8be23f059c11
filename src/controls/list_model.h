#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

namespace tolvex {

class ImageList;

// One item of a list: its text, tooltip, sub-items 1..9 and pictures.
struct ListItemData
{
    QString text;
    QString toolTip;
    std::array<QString, 9> subItems;
    int icon = 0;
    int smallIcon = 0;
};

struct ColumnHeaderData
{
    enum Alignment { Left = 0, Right = 1, Center = 2 };

    QString text;
    int widthTwips;
    int alignment;
};

// The list's items and column headers, and the table model the views see
// them through: column 0 is an item's text, columns 1..9 its sub-items.
// The views see only the first shownCount() items, and newer ones after
// showAppended(), so filling a hidden list costs the views nothing.
//
// Rows follow the items' order unless the user sorted the report view; the
// items themselves never move, only the row -> item mapping does.
class ListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 10;

    explicit ListModel(QObject *parent = nullptr);

    // Items, in the order they were added.
    int itemCount() const { return int(m_items.size()); }
    const ListItemData &item(int index) const { return m_items[size_t(index)]; }
    // Adds an item, seen by the views from the next showAppended().
    void appendItem(QString text);
    // Changes the item at `index` (within itemCount()) and updates its row.
    template<typename Edit>
    void editItem(int index, Edit edit)
    {
        edit(m_items[size_t(index)]);
        itemChanged(index);
    }
    void clearItems();
    // Makes every item visible to the views.
    void showAppended();
    int shownCount() const { return m_shown; }

    const std::vector<ColumnHeaderData> &headers() const { return m_headers; }
    void appendHeader(const ColumnHeaderData &header);
    void clearHeaders();

    // The large-icon mode shows each item's Icon, the others its SmallIcon;
    // only the report mode aligns the first column as its header says.
    void setLook(bool largePictures, bool alignFirstColumn);
    void setImageLists(const ImageList *large, const ImageList *small);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Column outside 0..ColumnCount-1 (or -1) restores the items' own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text shown in a cell, by row as the views order them.
    const QString &text(int row, int column) const;

    int itemAt(int row) const { return m_order.empty() ? row : m_order[size_t(row)]; }
    int rowOf(int item) const { return m_rowOf.empty() ? item : m_rowOf[size_t(item)]; }
    int sortColumn() const { return m_sortColumn; }

Q_SIGNALS:
    // The first item added since the views were last brought up to date;
    // not raised again until showAppended().
    void itemsPending();
    // The items were cleared (the views are empty).
    void itemsCleared();

private:
    void itemChanged(int index);
    void announceHeaders();
    void applySort();   // rebuilds m_order / m_rowOf for the shown rows

    std::vector<ListItemData> m_items;
    std::vector<ColumnHeaderData> m_headers;
    int m_shown = 0;
    std::vector<int> m_order;   // row -> item; empty while unsorted
    std::vector<int> m_rowOf;   // item -> row; empty while unsorted
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_largePictures = false;
    bool m_alignFirstColumn = true;
    const ImageList *m_large = nullptr;
    const ImageList *m_small = nullptr;
};

}   // namespace tolvex
