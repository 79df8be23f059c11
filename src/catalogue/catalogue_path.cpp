/*
 * Builds the catalogue's connection string from a file path and the provider name. It also reads a
 * row's columns by name through a recordset, with the indexes looked up once, when the reader is
 * made.
 */
#include "catalogue/catalogue_path.h"

#include "catalogue/provider/connection_string.h"
#include "common/failure.h"

namespace catalogue {

namespace {
constexpr std::array<const char *, ColumnCount> ColumnNames = {
    "TAB_BAS", "TAB_NOM", "TAB_CAM", "TAB_DES", "TAB_TIP", "TAB_LON",
    "TAB_NUL", "TAB_CER", "TAB_VAL", "TAB_IND", "TAB_FOR", "TAB_ORD"};
}

QString connectionString(const QString &path)
{
    return QString::fromStdString(
        tolvex::jet::buildConnectionString(ProviderName, path.toStdString()));
}

CatalogueRow::CatalogueRow(const tolvex::jet::Recordset &rs) : m_rs(rs)
{
    // A negative index marks a column the result lacks; value then reads by name.
    for (int c = 0; c < ColumnCount; ++c)
        m_index[c] = rs.fieldIndex(ColumnNames[c]);
}

tolvex::jet::Value CatalogueRow::value(Column c) const
{
    if (m_index[c] < 0)
        return m_rs.field(ColumnNames[c]);   // fails, naming the column
    return m_rs.field(m_index[c]);
}

QString CatalogueRow::text(Column c) const
{
    return QString::fromStdString(value(c).toText());
}

} // namespace catalogue
