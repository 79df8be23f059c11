#pragma once

#include <QAbstractTableModel>
#include <vector>

struct ListItemData;
struct ColumnHeaderData;
class ImageList;

// Table model over a ListView's items: column 0 is the item's text, columns
// 1..9 its sub-items. The items live in the list's own vector; the views see
// only the first shownCount() of them, and newer ones when the list calls
// showAppended(), so filling a hidden list costs the views nothing.
//
// Rows follow the items' order unless the user sorted the report view; the
// items themselves never move, only the row -> item mapping does.
class ListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 10;

    ListModel(const std::vector<ListItemData> &items, const std::vector<ColumnHeaderData> &headers,
              QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Column outside 0..ColumnCount-1 (or -1) restores the items' own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int shownCount() const { return m_shown; }
    // Makes every item of the vector visible to the views.
    void showAppended();
    // Forgets every row; call before the owner empties the vector.
    void clear();
    // The item at `index` in the vector changed.
    void itemChanged(int index);
    void headersChanged();

    // Large-icon mode shows each item's Icon, the other modes its SmallIcon;
    // only the report mode aligns the first column as its header says.
    void setViewMode(int mode);
    void setImageLists(const ImageList *large, const ImageList *small);

    int itemAt(int row) const { return m_order.empty() ? row : m_order[size_t(row)]; }
    int rowOf(int item) const { return m_rowOf.empty() ? item : m_rowOf[size_t(item)]; }
    int sortColumn() const { return m_sortColumn; }

private:
    void applySort();   // rebuilds m_order / m_rowOf for the shown rows

    const std::vector<ListItemData> &m_items;
    const std::vector<ColumnHeaderData> &m_headers;
    int m_shown = 0;
    std::vector<int> m_order;   // row -> item; empty while unsorted
    std::vector<int> m_rowOf;   // item -> row; empty while unsorted
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_mode = 0;
    const ImageList *m_large = nullptr;
    const ImageList *m_small = nullptr;
};
