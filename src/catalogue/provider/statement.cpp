/*
 * Prepares one SQL statement in the catalogue's engine. When the engine reports a missing table,
 * that table is loaded and the statement is prepared again, until it prepares or a failure is
 * thrown. The engine's error texts are matched by prefix to tell an unknown table, an unknown
 * column and any other invalid query apart. Step failures pass on the engine's message along with
 * the query.
 */
#include "catalogue/provider/statement.h"

#include "catalogue/provider/catalogue_data.h"
#include "common/ascii.h"
#include "common/failure.h"

#include <set>
#include <string_view>

namespace tolvex::provider {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Only blanks and semicolons may follow the one statement a text may hold.
void checkSingleStatement(const char *tail, const std::string &sql)
{
    // A null tail passes. For example, "SELECT 1; ;" passes, but "SELECT 1; SELECT 2" throws.
    for (const char *p = tail; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';')
            throw Failure(errors::SyntaxError, "La consulta tiene más de una instrucción: " + sql);
}

// The failure of a text the engine cannot prepare, for a reason other than a
// table it does not know yet.
[[noreturn]] void invalidQuery(const std::string &message, const std::string &path, const std::string &sql)
{
    static constexpr std::string_view noColumn = "no such column: ";
    if (startsWith(message, noColumn))
        throw Failure(errors::SyntaxError, "La columna «" + message.substr(noColumn.size())
                                               + "» que nombra la consulta no existe en el archivo «" + path
                                               + "». Consulta: " + sql);
    throw Failure(errors::SyntaxError, "La consulta no es válida (" + message + "): " + sql);
}

}   // namespace

void prepareLoadingTables(CatalogueData &data, const std::string &sql, const std::string &path, Statement &statement)
{
    sqlite3 *db = data.database();
    // Holds the lowercased names already loaded. A table still reported missing after its load is
    // absent from the file, so the loop ends instead of repeating forever.
    std::set<std::string> loaded;
    for (;;) {
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &statement.stmt, &tail);
        if (rc == SQLITE_OK) {
            // SQLITE_OK with no statement means the text held only blanks or comments.
            if (!statement.stmt)
                throw Failure(errors::SyntaxError, "La consulta está vacía.");
            checkSingleStatement(tail, sql);
            return;
        }
        const std::string message = sqlite3_errmsg(db);
        static constexpr std::string_view noTable = "no such table: ";
        if (!startsWith(message, noTable))
            invalidQuery(message, path, sql);
        std::string table = message.substr(noTable.size());
        // The engine may name the table as "main.X". The prefix is dropped so that loadTable gets
        // the bare name.
        if (startsWith(lowerAscii(table), "main."))
            table.erase(0, 5);
        if (!loaded.insert(lowerAscii(table)).second)
            throw Failure(errors::NoSuchTable, "La tabla «" + table + "» no existe en el archivo «" + path + "».");
        data.loadTable(table);
    }
}

void stepFailed(sqlite3_stmt *stmt, const std::string &sql)
{
    throw Failure(errors::ProviderFailure, std::string("No se puede ejecutar la consulta (")
                                               + sqlite3_errmsg(sqlite3_db_handle(stmt)) + "): " + sql);
}

}   // namespace tolvex::provider
