/*
 * Decides whether a prepared SQLite statement only reads columns straight out of one registered
 * table, so that its rows can be produced without running it. Each result column must come from a
 * column of the same table, matched ignoring ASCII case against the table's stored column info.
 * The statement's EXPLAIN program must then use only the listed opcodes, with exactly one VOpen,
 * VFilter, VNext and ResultRow. On success the result holds the table and, for each result column,
 * the index of its stored column; any failed check gives nullopt.
 */
#include "catalogue/provider/plain_scan.h"

#include "catalogue/provider/statement.h"
#include "catalogue/provider/table_store.h"
#include "common/ascii.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tolvex::provider {

std::optional<PlainScan> plainScanOf(sqlite3 *db, const std::string &sql, sqlite3_stmt *stmt,
                                     const TableRegistry &tables)
{
    const int columns = sqlite3_column_count(stmt);
    // The first column's table is the reference; a statement with no columns, or whose first
    // column has no source table, is not a plain scan.
    const char *table = columns > 0 ? sqlite3_column_table_name(stmt, 0) : nullptr;
    if (table == nullptr)
        return std::nullopt;
    // Only tables the registry holds under their tableKey can be scanned directly.
    const auto found = tables.find(tableKey(table));
    if (found == tables.end())
        return std::nullopt;
    PlainScan scan{found->second, {}};
    const std::vector<jet::ColumnInfo> &stored = found->second->columnInfo();
    for (int c = 0; c < columns; ++c) {
        const char *name = sqlite3_column_table_name(stmt, c);
        const char *origin = sqlite3_column_origin_name(stmt, c);
        // Every column must come straight from a named column of that same table, compared
        // ignoring ASCII case.
        if (name == nullptr || origin == nullptr || !equalsIgnoringAsciiCase(name, table))
            return std::nullopt;
        const auto column = std::find_if(stored.begin(), stored.end(), [&](const jet::ColumnInfo &info) {
            return equalsIgnoringAsciiCase(info.name, origin);
        });
        if (column == stored.end())
            return std::nullopt;
        // The position of the matching stored column; a column selected twice gives its index
        // twice.
        scan.columns.push_back(std::size_t(column - stored.begin()));
    }

    Statement explain;
    const std::string text = "EXPLAIN " + sql;
    if (sqlite3_prepare_v2(db, text.c_str(), int(text.size()), &explain.stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    // Any opcode not listed here makes the statement not plain.
    static constexpr std::string_view plain[] = {"Init",      "Goto",    "Halt",    "Transaction", "TableLock",
                                                 "Noop",      "VOpen",   "VFilter", "VColumn",     "VNext",
                                                 "ResultRow", "Integer", "Null",    "String8"};
    int scans = 0, opens = 0, rowsOut = 0, steps = 0;
    for (;;) {
        const int rc = sqlite3_step(explain.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return std::nullopt;
        const auto *op = reinterpret_cast<const char *>(sqlite3_column_text(explain.stmt, 1));
        const std::string_view opcode = op ? op : "";
        if (std::find(std::begin(plain), std::end(plain), opcode) == std::end(plain))
            return std::nullopt;
        scans += opcode == "VFilter";
        opens += opcode == "VOpen";
        rowsOut += opcode == "ResultRow";
        steps += opcode == "VNext";
    }
    // Exactly one virtual-table open, filter, step and result row; a second scan of any table
    // raises one of these counts.
    if (scans != 1 || opens != 1 || rowsOut != 1 || steps != 1)
        return std::nullopt;
    return scan;
}

}   // namespace tolvex::provider
