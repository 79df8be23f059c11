#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "catalogue/catalogue_schema.h"
#include "catalogue/provider/recordset.h"
#include "common/object_var.h"
#include "controls/shared_text.h"

namespace tolvex {

// The catalogue's texts as the window's routines take them.
inline const QString FileName = QString::fromLatin1(schema::FileName);
inline const QString GroupedQuery = QString::fromLatin1(schema::GroupedQuery);
inline const QString FullQuery = QString::fromLatin1(schema::FullQuery);

// Reads the current row of a recordset by column name, as `rs!TAB_BAS` does:
// it reads through the routine's recordset variable, so a read fails as the
// recordset would (91 when there is none, 3704 while it is closed). Names
// are looked up on the first read from an open recordset; a column the
// result lacks fails on every read, naming it.
//
// Most columns of a catalogue repeat a few texts (database and table names,
// types, sizes, formats): a text read again is handed out as the same
// shared QString, and its bytes with their owner, as controls/shared_text.h
// has it.
class CatalogueRow
{
public:
    using RecordsetVar = tolvex::ObjectVar<tolvex::provider::Recordset>;

    explicit CatalogueRow(const RecordsetVar &rs);
    ~CatalogueRow();
    CatalogueRow(const CatalogueRow &) = delete;
    CatalogueRow &operator=(const CatalogueRow &) = delete;

    tolvex::provider::Value value(Column c) const;
    // Text of a column; Null gives the empty text.
    QString text(Column c) const;
    // The bytes of a column that holds text (UTF-8, valid until the row
    // changes); nothing when it holds anything else.
    std::optional<std::string_view> textBytes(Column c) const;
    // Keeps those bytes valid, while it is held, after the recordset is
    // gone; empty when they cannot outlive it. Read after textBytes.
    const tolvex::TextOwner &textOwner() const { return m_textOwner; }
    bool isNull(Column c) const { return value(c).isNull(); }
    // A flag: set when not 0; Null is not set.
    bool isSet(Column c) const { return value(c).isSet(); }

private:
    // Looks the column names up in the variable's recordset.
    void bind(const tolvex::provider::Recordset &rs) const;

    const RecordsetVar &m_rs;
    mutable unsigned long m_bound = 0;   // the recordset m_index is for, by RecordsetVar::made()
    mutable std::array<int, ColumnCount> m_index{};
    mutable tolvex::TextOwner m_textOwner;            // of the recordset m_index is for
    std::unique_ptr<tolvex::SharedTexts[]> m_texts;   // one per column
};

}   // namespace tolvex
