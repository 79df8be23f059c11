#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace tolvex::provider {

class TableStore;

// Loaded tables by name (see tableKey).
using TableRegistry = std::map<std::string, std::shared_ptr<TableStore>>;

// The registry key of a table name: Jet and SQLite both ignore ASCII case.
std::string tableKey(std::string_view name);

// Registers the read-only SQL table module "jet_table" in `db`. A statement
// CREATE VIRTUAL TABLE "X" USING jet_table then shows the store registered
// under tableKey("X") as table X, with the same column names; text columns
// use the collation JET. When a query asks for rows ordered (ORDER BY, or
// GROUP BY) by plain columns, the table hands them over already sorted by
// TableStore::ordering, so rows that tie keep their stored order and each
// group starts with its first stored row. The registry must outlive `db`.
void registerTableModule(sqlite3 *db, TableRegistry *registry);
// The row of a table whose value SQLite asked for last on this thread: the
// row a statement that scans one table has just given.
std::size_t lastTableRowRead();

// While one is alive on a thread (and wanted), the tables give SQLite no
// values on that thread, only their rows (lastTableRowRead): for stepping a
// statement that gives a table's own rows, whose values are then read from
// the table, and whose program only passes the values on.
class RowsOnly
{
public:
    explicit RowsOnly(bool wanted);
    ~RowsOnly();
    RowsOnly(const RowsOnly &) = delete;
    RowsOnly &operator=(const RowsOnly &) = delete;

private:
    bool m_before;
};

// Quotes an SQL identifier: "name", inner quotes doubled.
std::string quoteIdentifier(std::string_view name);

}   // namespace tolvex::provider
