/*
 * Reads a catalogue row through the routine's recordset variable. value binds the column indexes
 * whenever the variable holds a different recordset than the one last bound, then reads by index.
 * text and textBytes build on value, and each column's shared texts serve repeated texts and
 * integers.
 */
#include "catalogue/catalogue_row.h"

#include <string>

#include "common/failure.h"

namespace tolvex {

CatalogueRow::CatalogueRow(const RecordsetVar &rs)
    : m_rs(rs), m_texts(std::make_unique<tolvex::SharedTexts[]>(ColumnCount))
{
}

CatalogueRow::~CatalogueRow() = default;

void CatalogueRow::bind(const tolvex::provider::Recordset &rs) const
{
    // Filled locally, so a lookup that fails leaves m_index and m_textOwner as they were.
    std::array<int, ColumnCount> index;
    for (int c = 0; c < ColumnCount; ++c)
        index[c] = rs.fieldIndex(ColumnNames[c]);   // fails while rs is closed
    m_index = index;
    m_textOwner = rs.textOwner();
    // Recorded last, so a bind that fails leaves the row unbound and the next read tries again.
    m_bound = m_rs.made();
}

tolvex::provider::Value CatalogueRow::value(Column c) const
{
    const tolvex::provider::Recordset &rs = *m_rs;
    if (m_bound != m_rs.made())
        bind(rs);
    if (m_index[c] < 0)
        return rs.field(ColumnNames[c]);   // fails, naming the column
    return rs.field(m_index[c]);
}

std::optional<std::string_view> CatalogueRow::textBytes(Column c) const
{
    const tolvex::provider::Value v = value(c);
    if (v.kind() != tolvex::provider::Value::Kind::Text)
        return std::nullopt;
    return v.textValue();
}

QString CatalogueRow::text(Column c) const
{
    using Kind = tolvex::provider::Value::Kind;
    const tolvex::provider::Value v = value(c);
    switch (v.kind()) {
    case Kind::Null:
        return {};
    case Kind::Text:
        return m_texts[c].text(v.textValue());
    case Kind::Integer:
        return m_texts[c].number(v.integerValue());
    case Kind::Real:
        // A real has no shared form, so it falls through to the provider's own text.
        break;
    }
    return QString::fromStdString(v.toText());
}

}   // namespace tolvex
