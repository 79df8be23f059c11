#pragma once

#include <array>

// The structure catalogue as the program reads it: the file beside the
// program, the provider its connection string names, the loads' two queries,
// the columns of a catalogue row and the columns of the structure cache the
// window keeps them in. Plain texts, no Qt: the window takes them as
// QStrings (catalogue/catalogue_row.h); the fuzz target and the provider's
// tests read the catalogue with these same texts.
namespace tolvex {

// A catalogue row (table TABLAS): one field of one table of one database.
enum Column {
    TAB_BAS,   // the database's name
    TAB_NOM,   // the table's name
    TAB_CAM,   // the field's name
    TAB_DES,   // its description
    TAB_TIP,   // its type, as a text
    TAB_LON,   // its size; Null when the type has none
    TAB_NUL,   // set when the field allows Null (shown inverted, as "Requerido")
    TAB_CER,   // set when a text field allows the empty text
    TAB_VAL,   // its default value, as a text
    TAB_IND,   // set when the field is in the primary key
    TAB_FOR,   // its display format
    TAB_ORD,   // its position in the table, from 1; Null when unknown
    ColumnCount
};

inline constexpr std::array<const char *, ColumnCount> ColumnNames = {"TAB_BAS", "TAB_NOM", "TAB_CAM", "TAB_DES",
                                                                      "TAB_TIP", "TAB_LON", "TAB_NUL", "TAB_CER",
                                                                      "TAB_VAL", "TAB_IND", "TAB_FOR", "TAB_ORD"};

// The structure cache (the window's MhDat): one row per catalogue row, from
// row 1, each cell the text the field list shows for it. A field's item in
// the list is its Field text; the list's other columns are its sub-items,
// from 1, in the order below (ListColumn gives a cache column's place).
namespace cache {

enum Column {
    Database,      // TAB_BAS; not listed: the tree's database node
    Table,         // TAB_NOM; not listed: the tree's table node
    Field,         // TAB_CAM; the item's text, list column "Campo"
    Description,   // TAB_DES; "Descripción", and the item's tooltip
    Type,          // TAB_TIP; "Tipo"
    Size,          // TAB_LON, or "0" when Null; "Tamaño"
    Required,      // "Si" when TAB_NUL is not set, else "No"; "Requerido"
    ZeroLength,    // "Si" when TAB_CER is set, else "No"; "Longitud Cero"
    Default,       // TAB_VAL; "Valor Predeterminado"
    PrimaryKey,    // "Si" when TAB_IND is set, else "No"; "Indice Primario" (and the key picture)
    Format,        // TAB_FOR; "Formato"
    Position,      // TAB_ORD, or "0" when Null; "Id"
    ColumnCount
};

// The list column that shows a cache column: 0 for the item's own text, from
// 1 for its sub-items; the two name columns are not listed.
constexpr int listColumn(Column c)
{
    return c - Field;
}
inline constexpr int ListColumnCount = ColumnCount - Field;

// The list's column titles, widths (twips) and whether they align right,
// by list column.
struct ListColumnHeader
{
    const char16_t *title;
    int width;
    bool alignRight;
};
inline constexpr std::array<ListColumnHeader, ListColumnCount> ListColumnHeaders = {{
    {u"Campo", 1100, false},
    {u"Descripción", 2000, false},
    {u"Tipo", 1100, false},
    {u"Tamaño", 900, false},
    {u"Requerido", 900, false},
    {u"Longitud Cero", 1000, false},
    {u"Valor Predeterminado", 1300, false},
    {u"Indice Primario", 1100, false},
    {u"Formato", 1300, false},
    {u"Id", 400, true},
}};

}   // namespace cache

namespace schema {

inline constexpr const char *FileName = "DBTAB.MDB";
inline constexpr const char *ProviderName = "Microsoft.Jet.OLEDB.4.0";
// The tree load: each database and table, with its number of fields.
inline constexpr const char *GroupedQuery =
    "SELECT TAB_BAS,TAB_NOM,COUNT(TAB_CAM) FROM TABLAS GROUP BY TAB_BAS,TAB_NOM";
// The structure load: every field, by database, table and position.
inline constexpr const char *FullQuery = "SELECT * FROM TABLAS ORDER BY TAB_BAS,TAB_NOM,TAB_ORD";

}   // namespace schema

}   // namespace tolvex
