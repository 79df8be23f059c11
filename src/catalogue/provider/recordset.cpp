#include "catalogue/provider/recordset.h"
#include "common/ascii.h"

#include "catalogue/provider/catalogue_data.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/jet_collation.h"
#include "catalogue/provider/sql_tables.h"
#include "catalogue/provider/table_store.h"
#include "common/failure.h"
#include "common/huge_pages.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace tolvex::provider {

// ---------------------------------------------------------------- Value

Value Value::integer(std::int64_t v)
{
    Value value;
    value.m_kind = Kind::Integer;
    value.m_integer = v;
    return value;
}

Value Value::real(double v)
{
    Value value;
    value.m_kind = Kind::Real;
    value.m_real = v;
    return value;
}

Value Value::text(std::string_view v)
{
    Value value;
    value.m_kind = Kind::Text;
    value.m_text = v;
    return value;
}

std::string Value::toText() const
{
    char buffer[32];
    switch (m_kind) {
    case Kind::Null:
        return {};
    case Kind::Integer: {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, m_integer).ptr;
        return std::string(buffer, end);
    }
    case Kind::Real: {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, m_real).ptr;
        return std::string(buffer, end);
    }
    case Kind::Text:
        return std::string(m_text);
    }
    return {};
}

bool Value::isSet() const
{
    switch (m_kind) {
    case Kind::Null:
        return false;
    case Kind::Integer:
        return m_integer != 0;
    case Kind::Real:
        return m_real != 0.0;
    case Kind::Text: {
        std::string_view text = m_text;
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        double number = 0.0;
        const char *end = text.data() + text.size();
        const auto parsed = std::from_chars(text.data(), end, number);
        if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end)
            throw Failure(errors::TypeMismatch, "No coinciden los tipos: «" + std::string(m_text)
                                                    + "» no es un número y no puede leerse como Sí/No.");
        return number != 0.0;
    }
    }
    return false;
}

// ------------------------------------------------------------ Recordset

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Only blanks and semicolons may follow the one statement a text may hold.
void checkSingleStatement(const char *tail, const std::string &sql)
{
    for (const char *p = tail; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';')
            throw Failure(errors::SyntaxError, "La consulta tiene más de una instrucción: " + sql);
}

// The failure of a text the engine cannot prepare, for a reason other than a
// table it does not know yet.
[[noreturn]] void invalidQuery(const std::string &message, const Connection &connection, const std::string &sql)
{
    static constexpr std::string_view noColumn = "no such column: ";
    if (startsWith(message, noColumn))
        throw Failure(errors::SyntaxError, "La columna «" + message.substr(noColumn.size())
                                               + "» que nombra la consulta no existe en el archivo «"
                                               + connection.path() + "». Consulta: " + sql);
    throw Failure(errors::SyntaxError, "La consulta no es válida (" + message + "): " + sql);
}

// Prepares the text; each table the engine does not know yet is read from
// the file and the statement prepared again.
void prepareLoadingTables(sqlite3 *db, const std::string &sql, Connection &connection, Statement &statement)
{
    std::set<std::string> loaded;
    for (;;) {
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &statement.stmt, &tail);
        if (rc == SQLITE_OK) {
            if (!statement.stmt)
                throw Failure(errors::SyntaxError, "La consulta está vacía.");
            checkSingleStatement(tail, sql);
            return;
        }
        const std::string message = sqlite3_errmsg(db);
        static constexpr std::string_view noTable = "no such table: ";
        if (!startsWith(message, noTable))
            invalidQuery(message, connection, sql);
        std::string table = message.substr(noTable.size());
        if (startsWith(lowerAscii(table), "main."))
            table.erase(0, 5);
        if (!loaded.insert(lowerAscii(table)).second)
            throw Failure(errors::NoSuchTable,
                          "La tabla «" + table + "» no existe en el archivo «" + connection.path() + "».");
        connection.loadTable(table);
    }
}

// Steps the statement: true for a row, false at the end.
bool nextRow(sqlite3_stmt *stmt, const std::string &sql)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw Failure(errors::ProviderFailure, std::string("No se puede ejecutar la consulta (")
                                               + sqlite3_errmsg(sqlite3_db_handle(stmt)) + "): " + sql);
}

// A statement that gives the rows of one table as they are: its columns
// are all plain columns of that table, and its program scans the table once
// and gives a row for every row scanned (no condition, grouping, sorting of
// its own, DISTINCT or LIMIT: any of those adds instructions outside this
// short list). The table hands over every row it holds, in the order asked
// for, so the count is known before a row is read, and a row of the result
// is a row of the table.
struct PlainScan
{
    std::shared_ptr<const TableStore> table;
    std::vector<std::size_t> columns;   // the table's column of each result column
};

std::optional<PlainScan> plainScanOf(sqlite3 *db, const std::string &sql, sqlite3_stmt *stmt,
                                     const TableRegistry &tables)
{
    const int columns = sqlite3_column_count(stmt);
    const char *table = columns > 0 ? sqlite3_column_table_name(stmt, 0) : nullptr;
    if (table == nullptr)
        return std::nullopt;
    const auto found = tables.find(tableKey(table));
    if (found == tables.end())
        return std::nullopt;
    PlainScan scan{found->second, {}};
    const std::vector<jet::ColumnInfo> &stored = found->second->columnInfo();
    for (int c = 0; c < columns; ++c) {
        const char *name = sqlite3_column_table_name(stmt, c);
        const char *origin = sqlite3_column_origin_name(stmt, c);
        if (name == nullptr || origin == nullptr || !equalsIgnoringAsciiCase(name, table))
            return std::nullopt;
        const auto column = std::find_if(stored.begin(), stored.end(), [&](const jet::ColumnInfo &info) {
            return equalsIgnoringAsciiCase(info.name, origin);
        });
        if (column == stored.end())
            return std::nullopt;
        scan.columns.push_back(std::size_t(column - stored.begin()));
    }

    Statement explain;
    const std::string text = "EXPLAIN " + sql;
    if (sqlite3_prepare_v2(db, text.c_str(), int(text.size()), &explain.stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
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
    if (scans != 1 || opens != 1 || rowsOut != 1 || steps != 1)
        return std::nullopt;
    return scan;
}

}   // namespace

struct Recordset::Result
{
    // Cell kinds; a text either lives in `text` or, when it is a column
    // value taken straight from a loaded table, stays in that table's arena
    // (kind tableText + index into `spans`), saving a copy of every text.
    enum : std::uint8_t { null, integer, real, ownText, tableText };
    static constexpr std::size_t maxArenas = 255 - tableText;

    std::size_t columns = 0;
    std::size_t rows = 0;
    std::vector<std::string> names;     // as SQL gives them
    std::vector<std::string> aliases;   // Jet's name of a computed column ("Expr1002"), or empty
    std::vector<std::uint8_t> kinds;    // rows * columns
    std::vector<std::uint64_t> cells;   // integer, double bits, or text offset << 32 | length
    std::string text;
    std::vector<std::shared_ptr<const TableStore>> tables;   // keep the arenas alive

    // Field lookups by name usually come in the same sequence for every
    // row: remember which column followed which.
    mutable std::vector<int> nextGuess;
    mutable int lastField = -1;

    // Where the loaded tables' texts lie (kept alive by `tables`).
    struct Arena
    {
        const char *begin;
        std::size_t size;
    };
    std::vector<Arena> spans;

    // A result that gives the rows of one table as they are (see
    // plainScanOf) keeps, for each of its rows, the table's row instead of
    // copies of the cells, and reads the values from the table.
    std::shared_ptr<const TableStore> source;
    std::vector<std::size_t> sourceColumns;
    std::vector<std::uint32_t> sourceRows;

    // Such a result is handed over after its first row: a thread of its
    // own reads the rest while the caller goes through the first ones. The
    // rows are in once `ready` is past them; `sourceRows` is reserved for
    // every row, so it never moves meanwhile.
    std::atomic<std::size_t> ready = 0;
    std::atomic<bool> reading = false;
    std::atomic<bool> stopped = false;   // the result is going: stop reading
    // Wakes a caller waiting for rows. (Not the atomics' own wait: with
    // MinGW's runtime under Wine a wake-up could be lost.)
    mutable std::mutex publishing;
    mutable std::condition_variable published;
    std::exception_ptr readFailure;            // set before `reading` falls
    std::shared_ptr<CatalogueData> database;   // kept open while reading
    Statement statement;                       // finalized before the database goes
    std::thread reader;

    Result() = default;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    ~Result()
    {
        stopped.store(true);
        finishReading();
    }

    Value value(std::size_t row, std::size_t column) const
    {
        if (source)
            return sourceValue(sourceRows[row], sourceColumns[column]);
        const std::size_t at = row * columns + column;
        const std::uint8_t kind = kinds[at];
        const std::uint64_t cell = cells[at];
        switch (kind) {
        case null:
            return {};
        case integer:
            return Value::integer(std::int64_t(cell));
        case real: {
            double number = 0.0;
            std::memcpy(&number, &cell, sizeof number);
            return Value::real(number);
        }
        default: {
            const char *base = kind == ownText ? text.data() : spans[kind - tableText].begin;
            return Value::text(std::string_view(base + (cell >> 32), std::size_t(cell & 0xFFFFFFFFu)));
        }
        }
    }

    Value sourceValue(std::size_t row, std::size_t column) const
    {
        switch (source->kind(row, column)) {
        case TableStore::Kind::Null:
            return {};
        case TableStore::Kind::Integer:
            return Value::integer(source->integer(row, column));
        case TableStore::Kind::Real:
            return Value::real(source->real(row, column));
        case TableStore::Kind::Text:
        case TableStore::Kind::Blob:
            break;
        }
        return Value::text(source->text(row, column));
    }

    bool matches(std::size_t column, std::string_view name) const
    {
        return equalsIgnoringAsciiCase(names[column], name)
               || (!aliases[column].empty() && equalsIgnoringAsciiCase(aliases[column], name));
    }

    // The steps of Recordset::open.

    void describeColumns(sqlite3_stmt *stmt);
    // Keeps the loaded tables' texts, whose cells can then point into them,
    // and reserves room for the rows.
    void shareTables(const TableRegistry &loaded);
    // Takes the rows of the plain scan's table, with room for all of them.
    void takeTableRows(PlainScan scan);
    // Reads the rows; true when the rest is read behind the caller.
    bool readRows(Statement &statement, const std::string &sql, const std::shared_ptr<CatalogueData> &data);
    inline void appendRow(sqlite3_stmt *stmt, const std::string &sql);
    inline void appendCell(sqlite3_value *value, const std::string &sql);
    // A text's cell, pointing into a loaded table's texts or else into a
    // copy in `text`; returns its kind.
    inline std::uint8_t textCell(const char *bytes, std::size_t size, const std::string &sql, std::uint64_t &cell);
    void shrinkToFit();

    // Reading behind the caller.
    bool readRestBehind(Statement &running, const std::string &sql, std::size_t count,
                        const std::shared_ptr<CatalogueData> &data);
    void readRest(const std::string &sql);   // on the reading thread
    void finishReading();                    // waits until the reading thread is done
    // Waits until `row`'s cells are in; throws the reading's failure, if any.
    void waitForRow(std::size_t row) const;
    // Makes the rows up to `got` (and whether more come) known to a caller.
    void publish(std::size_t got, bool stillReading);
};

void Recordset::Result::describeColumns(sqlite3_stmt *stmt)
{
    columns = std::size_t(sqlite3_column_count(stmt));
    for (std::size_t c = 0; c < columns; ++c) {
        const char *name = sqlite3_column_name(stmt, int(c));
        names.emplace_back(name ? name : "");
        const bool computed = sqlite3_column_origin_name(stmt, int(c)) == nullptr;
        aliases.push_back(computed ? "Expr" + std::to_string(1000 + c) : std::string());
    }
    nextGuess.assign(columns + 1, -1);
}

void Recordset::Result::shareTables(const TableRegistry &loaded)
{
    std::size_t largestTable = 0;
    for (const auto &[key, table] : loaded) {
        largestTable = std::max(largestTable, table->rowCount());
        if (spans.size() < maxArenas && !table->textArena().empty()) {
            spans.push_back({table->textArena().data(), table->textArena().size()});
            tables.push_back(table);
        }
    }
    // Room for as many rows as the largest table: exact for a sorted copy
    // of a table, and untouched memory costs nothing for fewer rows.
    try {
        const std::size_t cellCount = std::min<std::size_t>(largestTable, 16u << 20) * columns;
        kinds.reserve(cellCount);
        cells.reserve(cellCount);
    } catch (const std::bad_alloc &) {
    }
    adviseHugePages(kinds.data(), kinds.capacity());
    adviseHugePages(cells.data(), cells.capacity() * sizeof(std::uint64_t));
}

void Recordset::Result::takeTableRows(PlainScan scan)
{
    try {
        sourceRows.reserve(scan.table->rowCount());
    } catch (const std::bad_alloc &) {
        return;   // copied like any other result
    }
    source = std::move(scan.table);
    sourceColumns = std::move(scan.columns);
}

bool Recordset::Result::readRows(Statement &statement, const std::string &sql,
                                 const std::shared_ptr<CatalogueData> &data)
{
    const std::size_t count = source ? source->rowCount() : 0;
    // The table's own rows: their values are read from the table.
    const RowsOnly rowsOnly(source != nullptr);
    while (nextRow(statement.stmt, sql)) {
        appendRow(statement.stmt, sql);
        ++rows;
        // The first row is in (so is the ordering of the rows).
        if (count > 1 && rows == 1 && readRestBehind(statement, sql, count, data))
            return true;
    }
    ready.store(rows);
    return false;
}

void Recordset::Result::appendRow(sqlite3_stmt *stmt, const std::string &sql)
{
    if (source) {
        if (sourceRows.size() == source->rowCount())
            throw Failure(errors::ProviderFailure, "La consulta dio más filas de las contadas: " + sql);
        sourceRows.push_back(std::uint32_t(lastTableRowRead()));
        return;
    }
    for (std::size_t c = 0; c < columns; ++c)
        appendCell(sqlite3_column_value(stmt, int(c)), sql);
}

void Recordset::Result::appendCell(sqlite3_value *value, const std::string &sql)
{
    std::uint64_t cell = 0;
    std::uint8_t kind = null;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        kind = integer;
        cell = std::uint64_t(sqlite3_value_int64(value));
        break;
    case SQLITE_FLOAT: {
        kind = real;
        const double number = sqlite3_value_double(value);
        std::memcpy(&cell, &number, sizeof cell);
        break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        kind = textCell(static_cast<const char *>(sqlite3_value_blob(value)), std::size_t(sqlite3_value_bytes(value)),
                        sql, cell);
        break;
    default:
        break;
    }
    kinds.push_back(kind);
    cells.push_back(cell);
}

std::uint8_t Recordset::Result::textCell(const char *bytes, std::size_t size, const std::string &sql,
                                         std::uint64_t &cell)
{
    for (std::size_t a = 0; a < spans.size(); ++a) {
        // Plain column values come straight from the table.
        if (bytes >= spans[a].begin && bytes + size <= spans[a].begin + spans[a].size) {
            cell = std::uint64_t(bytes - spans[a].begin) << 32 | size;
            return std::uint8_t(tableText + a);
        }
    }
    if (size == 0)
        return ownText;   // an empty text needs no place of its own
    // A text of its own would grow `text` under the caller's feet: a result
    // read behind the caller has only plain column values.
    if (reading.load(std::memory_order_relaxed))
        throw Failure(errors::ProviderFailure, "No se puede leer el resultado de la consulta: " + sql);
    if (text.size() + size > 0xFFFFFFFFu)
        throw Failure(errors::OutOfMemory, "El resultado de la consulta es demasiado grande: " + sql);
    cell = std::uint64_t(text.size()) << 32 | size;
    text.append(bytes, size);
    return ownText;
}

bool Recordset::Result::readRestBehind(Statement &running, const std::string &sql, std::size_t count,
                                       const std::shared_ptr<CatalogueData> &data)
{
    rows = count;
    ready.store(1);
    reading.store(true);
    database = data;
    statement.stmt = std::exchange(running.stmt, nullptr);
    try {
        reader = std::thread([this, sql] { readRest(sql); });
    } catch (const std::system_error &) {
        // No thread to be had: the rest is read here.
        rows = 1;
        reading.store(false);
        database.reset();
        running.stmt = std::exchange(statement.stmt, nullptr);
        return false;
    }
    database->setReader([this] { finishReading(); }, this);
    return true;
}

void Recordset::Result::readRest(const std::string &sql)
{
    sqlite3_stmt *stmt = statement.stmt;
    std::size_t got = 1;
    const RowsOnly rowsOnly(source != nullptr);   // only such a result is read behind
    try {
        while (nextRow(stmt, sql)) {
            appendRow(stmt, sql);
            ++got;
            // Published in small batches: each publication may wake the caller.
            if (got % 64 == 0)
                publish(got, true);
            if (stopped.load(std::memory_order_relaxed))
                break;
        }
        if (got != rows && !stopped.load())
            throw Failure(errors::ProviderFailure, "La consulta dio menos filas de las contadas: " + sql);
    } catch (...) {
        readFailure = std::current_exception();
    }
    publish(got, false);
}

void Recordset::Result::publish(std::size_t got, bool stillReading)
{
    ready.store(got, std::memory_order_release);
    reading.store(stillReading, std::memory_order_release);
    // A caller that saw neither change is waiting by the time the lock is
    // had: it hears the notification.
    {
        const std::lock_guard lock(publishing);
    }
    published.notify_all();
}

void Recordset::Result::finishReading()
{
    if (reader.joinable())
        reader.join();
    if (database) {
        // The statement goes before the database it belongs to.
        sqlite3_finalize(std::exchange(statement.stmt, nullptr));
        database->clearReader(this);
        database.reset();
    }
}

void Recordset::Result::waitForRow(std::size_t row) const
{
    if (row < ready.load(std::memory_order_acquire))
        return;
    {
        std::unique_lock lock(publishing);
        published.wait(lock, [&] {
            return row < ready.load(std::memory_order_acquire) || !reading.load(std::memory_order_acquire);
        });
    }
    if (row < ready.load(std::memory_order_acquire))
        return;
    if (readFailure)
        std::rethrow_exception(readFailure);
    throw Failure(errors::NoCurrentRecord, "No hay registro activo.");
}

void Recordset::Result::shrinkToFit()
{
    if (kinds.capacity() > kinds.size() + kinds.size() / 4) {
        kinds.shrink_to_fit();
        cells.shrink_to_fit();
    }
    text.shrink_to_fit();
}

Recordset::Recordset() = default;

Recordset::~Recordset() = default;

void Recordset::open(const std::string &sql, Connection &connection, int, int, int)
{
    close();
    if (!connection.isOpen())
        throw Failure(errors::ObjectClosed, "No se puede abrir la consulta: la conexión está cerrada.");
    sqlite3 *db = connection.database();
    Statement statement;
    prepareLoadingTables(db, sql, connection, statement);
    // The tables are in: the text comparison has to be ready before any row
    // is compared.
    requireJetCollation();

    auto result = std::make_unique<Result>();
    result->describeColumns(statement.stmt);
    const TableRegistry &loaded = connection.m_data->tables();
    if (std::optional<PlainScan> scan = plainScanOf(db, sql, statement.stmt, loaded))
        result->takeTableRows(std::move(*scan));
    if (!result->source)
        result->shareTables(loaded);
    if (!result->readRows(statement, sql, connection.m_data))
        result->shrinkToFit();

    m_result = std::move(result);
    m_row = 0;
}

void Recordset::close()
{
    m_result.reset();
    m_row = 0;
}

bool Recordset::isOpen() const
{
    return m_result != nullptr;
}

namespace {

[[noreturn]] void closedRecordset()
{
    throw Failure(errors::ObjectClosed, "La operación no se permite: el conjunto de registros está cerrado.");
}

}   // namespace

std::int64_t Recordset::recordCount() const
{
    if (!m_result)
        closedRecordset();
    return std::int64_t(m_result->rows);
}

void Recordset::moveFirst()
{
    if (!m_result)
        closedRecordset();
    m_row = 0;
}

void Recordset::moveNext()
{
    if (!m_result)
        closedRecordset();
    if (std::size_t(m_row) >= m_result->rows)
        throw Failure(errors::NoCurrentRecord, "No hay registro activo: ya se ha pasado el último.");
    ++m_row;
    // Texts taken from a table lie all over its arena: fetch those of a
    // later row early.
    const Result &r = *m_result;
    constexpr std::size_t ahead = 4;
    const std::size_t later = std::size_t(m_row) + ahead;
    if (r.source) {
        // A sorted table's rows come from all over its memory.
        const std::size_t ready = r.ready.load(std::memory_order_acquire);
        if (later < ready) {
            const auto *cells = static_cast<const char *>(r.source->cellsOf(r.sourceRows[later]));
            __builtin_prefetch(cells);
            __builtin_prefetch(cells + 64);
            __builtin_prefetch(r.source->nullsOf(r.sourceRows[later]));
        }
        // Then, once a row's cells are in, its texts.
        const std::size_t sooner = std::size_t(m_row) + ahead / 2;
        if (sooner < ready) {
            const std::size_t row = r.sourceRows[sooner];
            for (const std::size_t c : r.sourceColumns) {
                if (r.source->kind(row, c) != TableStore::Kind::Text)
                    continue;
                const char *text = r.source->textPlace(row, c);
                __builtin_prefetch(text);
                __builtin_prefetch(text + 64);
            }
        }
        return;
    }
    if (later < r.ready.load(std::memory_order_acquire) && !r.spans.empty()) {
        const std::size_t at = later * r.columns;
        for (std::size_t c = 0; c < r.columns; ++c)
            if (r.kinds[at + c] >= Result::tableText)
                __builtin_prefetch(r.spans[r.kinds[at + c] - Result::tableText].begin + (r.cells[at + c] >> 32));
    }
}

bool Recordset::eof() const
{
    if (!m_result)
        closedRecordset();
    return std::size_t(m_row) >= m_result->rows;
}

int Recordset::fieldIndex(std::string_view name) const
{
    if (!m_result)
        closedRecordset();
    const Result &r = *m_result;
    const int guess = r.nextGuess[std::size_t(r.lastField + 1)];
    if (guess >= 0 && r.matches(std::size_t(guess), name)) {
        r.lastField = guess;
        return guess;
    }
    for (std::size_t c = 0; c < r.columns; ++c) {
        if (r.matches(c, name)) {
            r.nextGuess[std::size_t(r.lastField + 1)] = int(c);
            r.lastField = int(c);
            return int(c);
        }
    }
    return -1;
}

Value Recordset::field(std::string_view name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw Failure(errors::ItemNotFound,
                      "No se encuentra el campo «" + std::string(name) + "» en el conjunto de registros.");
    return field(index);
}

Value Recordset::field(int index) const
{
    if (!m_result)
        closedRecordset();
    if (index < 0 || std::size_t(index) >= m_result->columns)
        throw Failure(errors::ItemNotFound,
                      "No se encuentra el campo número " + std::to_string(index) + " en el conjunto de registros.");
    if (std::size_t(m_row) >= m_result->rows)
        throw Failure(errors::NoCurrentRecord, "No hay registro activo.");
    m_result->waitForRow(std::size_t(m_row));
    return m_result->value(std::size_t(m_row), std::size_t(index));
}

std::shared_ptr<const void> Recordset::textOwner() const
{
    // A result that gives a table's own rows hands out views into the
    // table's texts; any other, into memory of its own.
    if (!m_result || !m_result->source)
        return {};
    return m_result->source->textOwner();
}

}   // namespace tolvex::provider
