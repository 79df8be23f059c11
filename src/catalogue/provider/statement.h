#pragma once

#include <sqlite3.h>

#include <string>

namespace tolvex::provider {

class CatalogueData;

// A prepared statement, finalized when it goes.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Prepares the one statement of `sql` in the catalogue's SQL engine; each
// table the engine does not know yet is read from the file (at `path`, named
// in failures) and the statement prepared again. Throws tolvex::Failure
// (unknown table or column, syntax, more than one statement, an unreadable
// file).
void prepareLoadingTables(CatalogueData &data, const std::string &sql, const std::string &path, Statement &statement);

[[noreturn]] void stepFailed(sqlite3_stmt *stmt, const std::string &sql);

// Steps the statement: true for a row, false at the end. Called for every
// row of a result, so kept inline.
inline bool nextRow(sqlite3_stmt *stmt, const std::string &sql)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    stepFailed(stmt, sql);
}

}   // namespace tolvex::provider
