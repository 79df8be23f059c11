#include "browser/find_field_model.h"

#include "browser/field_index.h"
#include "catalogue/catalogue_schema.h"
#include "catalogue/text_rules.h"
#include "controls/image_list.h"
#include "controls/text_grid.h"

namespace tolvex {

namespace {

// The cache column shown in each of the model's columns.
constexpr cache::Column CacheColumn[FindFieldModel::ColumnCount] = {cache::Field, cache::Description, cache::Database,
                                                                    cache::Table};

// One line of text: a description may hold line breaks.
QString oneLine(const QString &text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

// What a screen reader says a row is: the name of its picture.
QString kindName(FindFieldModel::Kind kind)
{
    switch (kind) {
    case FindFieldModel::Kind::Database:
        return QStringLiteral("Base de datos");
    case FindFieldModel::Kind::Table:
        return QStringLiteral("Tabla");
    case FindFieldModel::Kind::Field:
        return QStringLiteral("Campo");
    case FindFieldModel::Kind::None:
        break;
    }
    return {};
}

}   // namespace

FindFieldModel::FindFieldModel(const TextGrid &cache, const FieldIndex &index, QObject *parent)
    : QAbstractTableModel(parent), m_cache(cache), m_index(index)
{
}

void FindFieldModel::setMatches(std::vector<int> nodes, std::vector<int> cacheRows)
{
    beginResetModel();
    m_nodes = std::move(nodes);
    m_rows = std::move(cacheRows);
    endResetModel();
}

FindFieldModel::Kind FindFieldModel::kind(int row) const
{
    const int node = nodeNumber(row);
    if (node >= 0)
        return m_index.nodes()[std::size_t(node)].isTable ? Kind::Table : Kind::Database;
    return cacheRow(row) > 0 ? Kind::Field : Kind::None;
}

int FindFieldModel::nodeNumber(int row) const
{
    if (row < 0 || std::size_t(row) >= m_nodes.size())
        return -1;
    const int node = m_nodes[std::size_t(row)];
    // The tree may have been read again since the search.
    return std::size_t(node) < m_index.nodes().size() ? node : -1;
}

int FindFieldModel::cacheRow(int row) const
{
    if (row < 0 || std::size_t(row) < m_nodes.size())
        return 0;
    const std::size_t at = std::size_t(row) - m_nodes.size();
    return at < m_rows.size() ? m_rows[at] : 0;
}

QString FindFieldModel::text(int row, int column) const
{
    const int node = nodeNumber(row);
    if (node >= 0) {
        const FieldIndex::Node &n = m_index.nodes()[std::size_t(node)];
        return column == Database ? n.database : column == Table ? n.table : QString();
    }
    const int cached = cacheRow(row);
    // A new load may have emptied the cache since the search.
    if (cached < 1 || cached >= m_cache.Rows() || CacheColumn[column] >= m_cache.Cols())
        return {};
    return m_cache.TextMatrix(cached, CacheColumn[column]);
}

int FindFieldModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_nodes.size() + m_rows.size());
}

int FindFieldModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FindFieldModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Kind what = kind(index.row());
    if (what == Kind::None)
        return {};
    const bool first = index.column() == Field;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const QString full = text(index.row(), index.column());
        return role == Qt::DisplayRole ? oneLine(full) : full;
    }
    case Qt::DecorationRole: {
        if (!first)
            return {};
        int picture = ImageList::Field;
        if (what == Kind::Database)
            picture = ImageList::Database;
        else if (what == Kind::Table)
            picture = ImageList::Table;
        else if (cache::PrimaryKey < m_cache.Cols()
                 && trimBlanks(m_cache.TextMatrix(cacheRow(index.row()), cache::PrimaryKey)) == u"Si")
            picture = ImageList::KeyField;
        return m_pictures.icon(picture);
    }
    case Qt::AccessibleTextRole:
        // A database or table row has no text in its first cell: its
        // picture's name stands for it.
        return first && what != Kind::Field ? kindName(what) : QVariant();
    case Qt::AccessibleDescriptionRole:
        return first ? kindName(what) : QVariant();
    default:
        return {};
    }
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

}   // namespace tolvex
