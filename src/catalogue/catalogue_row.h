#pragma once

#include <QString>
#include <array>
#include <memory>

#include "catalogue/provider/catalogue_schema.h"
#include "catalogue/provider/recordset.h"

namespace catalogue {

// The catalogue's texts as the window's routines take them.
inline const QString FileName = QString::fromLatin1(schema::FileName);
inline const QString GroupedQuery = QString::fromLatin1(schema::GroupedQuery);
inline const QString FullQuery = QString::fromLatin1(schema::FullQuery);

// The catalogue's connection string for the file at `path`; the path is
// quoted as a value, so no character of it can add an attribute.
QString connectionString(const QString &path);

class TextCache;

// Reads the current row of a recordset by column name. Names are looked up
// once; a column the result lacks fails on every read, naming it.
//
// Most columns of a catalogue repeat a few texts (database and table names,
// types, sizes, formats): a text read again is handed out as the same
// shared QString, which costs no conversion and no memory of its own.
class CatalogueRow
{
public:
    explicit CatalogueRow(const tolvex::jet::Recordset &rs);
    ~CatalogueRow();
    CatalogueRow(const CatalogueRow &) = delete;
    CatalogueRow &operator=(const CatalogueRow &) = delete;

    tolvex::jet::Value value(Column c) const;
    // Text of a column; Null gives the empty text.
    QString text(Column c) const;
    bool isNull(Column c) const { return value(c).isNull(); }
    // A flag: set when not 0; Null is not set.
    bool isSet(Column c) const { return value(c).isSet(); }

private:
    const tolvex::jet::Recordset &m_rs;
    std::array<int, ColumnCount> m_index;
    std::unique_ptr<TextCache[]> m_texts;   // one per column
};

} // namespace catalogue
