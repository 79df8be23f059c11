#pragma once

#include <array>

// The structure catalogue as the program reads it: the file beside the
// program, the provider its connection string names, the loads' two queries
// and the columns of a catalogue row. Plain texts, no Qt: the window takes
// them as QStrings (catalogue/catalogue_row.h); the fuzz target and the
// provider's tests read the catalogue with these same texts.
namespace catalogue {

enum Column {
    TAB_BAS,
    TAB_NOM,
    TAB_CAM,
    TAB_DES,
    TAB_TIP,
    TAB_LON,
    TAB_NUL,
    TAB_CER,
    TAB_VAL,
    TAB_IND,
    TAB_FOR,
    TAB_ORD,
    ColumnCount
};

inline constexpr std::array<const char *, ColumnCount> ColumnNames = {"TAB_BAS", "TAB_NOM", "TAB_CAM", "TAB_DES",
                                                                      "TAB_TIP", "TAB_LON", "TAB_NUL", "TAB_CER",
                                                                      "TAB_VAL", "TAB_IND", "TAB_FOR", "TAB_ORD"};

namespace schema {

inline constexpr const char *FileName = "DBTAB.MDB";
inline constexpr const char *ProviderName = "Microsoft.Jet.OLEDB.4.0";
// The tree load: each database and table, with its number of fields.
inline constexpr const char *GroupedQuery =
    "SELECT TAB_BAS,TAB_NOM,COUNT(TAB_CAM) FROM TABLAS GROUP BY TAB_BAS,TAB_NOM";
// The structure load: every field, by database, table and position.
inline constexpr const char *FullQuery = "SELECT * FROM TABLAS ORDER BY TAB_BAS,TAB_NOM,TAB_ORD";

}   // namespace schema

}   // namespace catalogue
