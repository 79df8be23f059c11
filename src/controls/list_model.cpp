/*
 * Holds a list's items and column headers and presents them to the views as a flat table of ten
 * columns. Items are appended unseen; m_shown counts those the views know, and showAppended()
 * raises it, inserting rows at the end or, while sorted, resetting the model. Sorting never moves
 * items: applySort() builds m_order (row to item) and m_rowOf (item to row), and every row lookup
 * goes through itemAt() or rowOf(), which pass the number straight through while both vectors are
 * empty. setLook() and setImageLists() choose what data() returns for pictures and alignment, and
 * announce only what can change on screen.
 */
#include "controls/list_model.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <utility>

#include "controls/image_list.h"

namespace tolvex {

namespace {

// Every alignment is vertically centred; any value other than Right or Center falls back to left.
Qt::Alignment alignmentOf(int columnAlignment)
{
    switch (columnAlignment) {
    case ColumnHeaderData::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnHeaderData::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

const QString &cellText(const ListItemData &item, int column)
{
    // Callers keep column within 0..9: 0 gives the item's text, 5 gives subItems[4].
    return column == 0 ? item.text : item.subItems[size_t(column - 1)];
}

}   // namespace

ListModel::ListModel(QObject *parent) : QAbstractTableModel(parent) {}

void ListModel::appendItem(QString text)
{
    ListItemData item;
    item.text = std::move(text);
    m_items.push_back(std::move(item));
    // Raised only for the first item past the shown ones: with 5 shown, the 6th item emits and the
    // 7th does not, until showAppended() makes m_shown equal to the item count again.
    if (m_items.size() == size_t(m_shown) + 1)
        Q_EMIT itemsPending();
}

void ListModel::clearItems()
{
    beginResetModel();
    m_shown = 0;
    // The order vectors are emptied together with the items so that itemAt() and rowOf() pass
    // numbers through for the empty list.
    m_order.clear();
    m_rowOf.clear();
    m_items.clear();
    endResetModel();
    // Emitted after the reset ends, so a listener already sees an empty model.
    Q_EMIT itemsCleared();
}

void ListModel::appendHeader(const ColumnHeaderData &header)
{
    m_headers.push_back(header);
    announceHeaders();
}

void ListModel::clearHeaders()
{
    m_headers.clear();
    announceHeaders();
}

const QString &ListModel::text(int row, int column) const
{
    // `row` is a view row; itemAt() turns it into the item's index under the current sort.
    return cellText(m_items[size_t(itemAt(row))], column);
}

int ListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int ListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    // Items appended but not yet shown get no data even though they exist in m_items.
    if (!index.isValid() || index.row() >= m_shown || index.column() >= ColumnCount)
        return {};
    const ListItemData &item = m_items[size_t(itemAt(index.row()))];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(item, column);
    case Qt::ToolTipRole:
        // No tooltip of its own lets the list's own tooltip show instead.
        return item.toolTip.isEmpty() ? QVariant() : QVariant(item.toolTip);
    case Qt::DecorationRole: {
        if (column != 0)
            return {};
        // The large-icon mode reads each item's Icon from the large list, the others its SmallIcon
        // from the small list; a missing list or a number outside 1..Count() gives no picture, so
        // icon() is never asked for one it would throw on.
        const ImageList *images = m_largePictures ? m_large : m_small;
        const int picture = m_largePictures ? item.icon : item.smallIcon;
        if (images == nullptr || picture < 1 || picture > images->Count())
            return {};
        return images->icon(picture);
    }
    case Qt::AccessibleDescriptionRole:
        // A screen reader says which column a cell of the report is in (the
        // report is the one mode that aligns its first column).
        if (m_alignFirstColumn && size_t(column) < m_headers.size())
            return m_headers[size_t(column)].text;
        return {};
    case Qt::TextAlignmentRole:
        // The list modes lay the text out themselves.
        if (column == 0 && !m_alignFirstColumn)
            return {};
        // Columns without a header get no alignment and fall back to the view's default.
        if (size_t(column) < m_headers.size())
            return QVariant::fromValue(alignmentOf(m_headers[size_t(column)].alignment));
        return {};
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_headers.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_headers[size_t(section)].text;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(m_headers[size_t(section)].alignment));
    case Qt::InitialSortOrderRole:
        // The first click on a header sorts ascending.
        return QVariant::fromValue(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags ListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void ListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        column = -1;
    // Nothing to do for the same column and order, or for a request to unsort a list that is
    // already unsorted, whatever order it names.
    if (column == m_sortColumn && (column < 0 || order == m_sortOrder))
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (selection, current item) are recorded by item, then moved to that item's
    // new row: a selected item at row 0 that sorts to row 3 stays selected at row 3.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> items;
    items.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        items.push_back(itemAt(index.row()));

    m_sortColumn = column;
    m_sortOrder = order;
    applySort();

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOf(items[size_t(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListModel::applySort()
{
    m_order.clear();
    m_rowOf.clear();
    // Unsorted or empty leaves both vectors empty, which itemAt() and rowOf() read as rows equal
    // to items.
    if (m_sortColumn < 0 || m_shown == 0)
        return;

    // Collation keys once per row: comparing through the collator in the sort
    // itself would redo that work about log2(n) times per row.
    // The program's texts are Spanish; the system locale may well be "C",
    // whose collation is plain code point order.
    QCollator collator(QLocale(QLocale::Spanish, QLocale::Spain));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode puts "campo2" before "campo10".
    collator.setNumericMode(true);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(m_shown));
    for (int i = 0; i < m_shown; ++i)
        keys.push_back(collator.sortKey(cellText(m_items[size_t(i)], m_sortColumn)));

    m_order.resize(size_t(m_shown));
    std::iota(m_order.begin(), m_order.end(), 0);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // The stable sort keeps items with equal keys in their added order, in both directions,
    // because descending reverses the comparison and not the result.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)]);
        return descending ? c > 0 : c < 0;
    });
    m_rowOf.resize(size_t(m_shown));
    // Inverts the order: m_order {2, 0, 1} gives m_rowOf {1, 2, 0}.
    for (int row = 0; row < m_shown; ++row)
        m_rowOf[size_t(m_order[size_t(row)])] = row;
}

void ListModel::showAppended()
{
    const int count = int(m_items.size());
    if (count == m_shown)
        return;
    if (m_sortColumn >= 0) {
        // New rows may land anywhere: rebuild the whole order.
        beginResetModel();
        m_shown = count;
        applySort();
        endResetModel();
        return;
    }
    // Unsorted, rows follow the items, so the new ones go at the end.
    beginInsertRows({}, m_shown, count - 1);
    m_shown = count;
    endInsertRows();
}

void ListModel::itemChanged(int index)
{
    // An item not yet shown has no row; its change is seen once it is shown.
    if (index < 0 || index >= m_shown)
        return;
    const int row = rowOf(index);
    Q_EMIT dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
}

void ListModel::announceHeaders()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (m_shown > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_shown - 1, ColumnCount - 1), {Qt::TextAlignmentRole});
}

void ListModel::setLook(bool largePictures, bool alignFirstColumn)
{
    // Compared before the members are overwritten.
    const bool pictures = largePictures != m_largePictures;
    const bool alignment = alignFirstColumn != m_alignFirstColumn;
    m_largePictures = largePictures;
    m_alignFirstColumn = alignFirstColumn;
    // Nothing shown means no view to tell; the new look is still stored.
    if (m_shown == 0)
        return;
    // Only announce what really differs: a change over every row makes the
    // views walk all of them.
    QList<int> roles;
    if (pictures) {
        // Pictures stay the same only when both lists are the same one and every item's Icon
        // equals its SmallIcon.
        bool differ = m_large != m_small;
        for (int i = 0; i < m_shown && !differ; ++i)
            differ = m_items[size_t(i)].icon != m_items[size_t(i)].smallIcon;
        if (differ)
            roles.append(Qt::DecorationRole);
    }
    // Only column 0 depends on this flag, and it looks different only when its header is not Left.
    if (alignment && !m_headers.empty() && m_headers.front().alignment != ColumnHeaderData::Left)
        roles.append(Qt::TextAlignmentRole);
    if (!roles.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_shown - 1, 0), roles);
}

void ListModel::setImageLists(const ImageList *large, const ImageList *small)
{
    if (large == m_large && small == m_small)
        return;
    m_large = large;
    m_small = small;
    if (m_shown > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_shown - 1, 0), {Qt::DecorationRole});
}

}   // namespace tolvex
