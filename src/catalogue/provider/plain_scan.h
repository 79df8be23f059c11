#pragma once

#include "catalogue/provider/sql_tables.h"

#include <sqlite3.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvex::provider {

// A statement that gives the rows of one table as they are: its columns
// are all plain columns of that table, and its program scans the table once
// and gives a row for every row scanned (no condition, grouping, sorting of
// its own, DISTINCT or LIMIT: any of those adds instructions outside a
// short list). The table hands over every row it holds, in the order asked
// for, so the count is known before a row is read, and a row of the result
// is a row of the table.
struct PlainScan
{
    std::shared_ptr<const TableStore> table;
    std::vector<std::size_t> columns;   // the table's column of each result column
};

// The plain scan that `stmt` (prepared from `sql` in `db`) is, over one of
// the loaded `tables`; nothing when it is not one.
std::optional<PlainScan> plainScanOf(sqlite3 *db, const std::string &sql, sqlite3_stmt *stmt,
                                     const TableRegistry &tables);

}   // namespace tolvex::provider
