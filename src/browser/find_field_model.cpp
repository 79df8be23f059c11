/*
 * A table model of field matches: each row stands for one structure cache row, and its texts are
 * read from the cache only when a view asks. CacheColumn maps the model's field, description,
 * database and table columns to cache columns. Display text has line breaks turned into spaces;
 * tooltips get the full text.
 */
#include "browser/find_field_model.h"

#include "controls/text_grid.h"

namespace {

// The cache column shown in each of the model's columns.
constexpr int CacheColumn[FindFieldModel::ColumnCount] = {2, 3, 0, 1};

// One line of text: a description may hold line breaks.
QString oneLine(const QString &text)
{
    // Texts without breaks are returned without a copy.
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString line = text;
    // "\r\n" is replaced first so it becomes one space: "a\r\nb" gives "a b", not "a  b".
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

}   // namespace

FindFieldModel::FindFieldModel(const tolvex::TextGrid &cache, QObject *parent)
    : QAbstractTableModel(parent), m_cache(cache)
{
}

void FindFieldModel::setRows(std::vector<int> cacheRows)
{
    // A reset makes the views ask for every row again.
    beginResetModel();
    m_rows = std::move(cacheRows);
    endResetModel();
}

int FindFieldModel::cacheRow(int row) const
{
    // Out of range gives 0, which data treats as no row, since cache rows start at 1.
    return row >= 0 && std::size_t(row) < m_rows.size() ? m_rows[std::size_t(row)] : 0;
}

int FindFieldModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no item has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FindFieldModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FindFieldModel::data(const QModelIndex &index, int role) const
{
    // Only display and tooltip texts are given.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const int row = cacheRow(index.row());
    const int column = CacheColumn[index.column()];
    // A new load may have emptied the cache since the search.
    if (row < 1 || row >= m_cache.Rows() || column >= m_cache.Cols())
        return {};
    const QString text = m_cache.TextMatrix(row, column);
    return role == Qt::DisplayRole ? oneLine(text) : text;
}

QVariant FindFieldModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Field:
        return QStringLiteral("Campo");
    case Description:
        return QStringLiteral("Descripción");
    case Database:
        return QStringLiteral("Base de datos");
    case Table:
        return QStringLiteral("Tabla");
    default:
        return {};
    }
}
