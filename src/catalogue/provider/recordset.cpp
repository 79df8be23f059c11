#include "catalogue/provider/recordset.h"
#include "common/ascii.h"

#include "catalogue/provider/catalogue_data.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/table_store.h"
#include "common/failure.h"
#include "common/huge_pages.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>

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

} // namespace

struct Recordset::Result
{
    // Cell kinds; a text either lives in `text` or, when it is a column
    // value taken straight from a loaded table, stays in that table's arena
    // (kind tableText + index into `arenas`), saving a copy of every text.
    enum : std::uint8_t { null, integer, real, ownText, tableText };
    static constexpr std::size_t maxArenas = 255 - tableText;

    std::size_t columns = 0;
    std::size_t rows = 0;
    std::vector<std::string> names;      // as SQL gives them
    std::vector<std::string> aliases;    // Jet's name of a computed column ("Expr1002"), or empty
    std::vector<std::uint8_t> kinds;     // rows * columns
    std::vector<std::uint64_t> cells;    // integer, double bits, or text offset << 32 | length
    std::string text;
    std::vector<const char *> arenas;
    std::vector<std::shared_ptr<const TableStore>> tables;   // keep the arenas alive

    // Field lookups by name usually come in the same sequence for every
    // row: remember which column followed which.
    mutable std::vector<int> nextGuess;
    mutable int lastField = -1;

    Value value(std::size_t row, std::size_t column) const
    {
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
            const char *base = kind == ownText ? text.data() : arenas[kind - tableText];
            return Value::text(std::string_view(base + (cell >> 32), std::size_t(cell & 0xFFFFFFFFu)));
        }
        }
    }

    bool matches(std::size_t column, std::string_view name) const
    {
        return equalsIgnoringAsciiCase(names[column], name)
            || (!aliases[column].empty() && equalsIgnoringAsciiCase(aliases[column], name));
    }
};

Recordset::Recordset() = default;

Recordset::~Recordset() = default;

void Recordset::open(const std::string &sql, Connection &connection, int, int, int)
{
    close();
    if (!connection.isOpen())
        throw Failure(errors::ObjectClosed, "No se puede abrir la consulta: la conexión está cerrada.");
    sqlite3 *db = connection.database();

    // Prepare; each table the engine does not know yet is read from the file
    // and the statement prepared again.
    Statement statement;
    std::set<std::string> loaded;
    for (;;) {
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &statement.stmt, &tail);
        if (rc == SQLITE_OK) {
            if (!statement.stmt)
                throw Failure(errors::SyntaxError, "La consulta está vacía.");
            for (const char *p = tail; p && *p; ++p)
                if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';')
                    throw Failure(errors::SyntaxError, "La consulta tiene más de una instrucción: " + sql);
            break;
        }
        const std::string message = sqlite3_errmsg(db);
        static constexpr std::string_view noTable = "no such table: ";
        static constexpr std::string_view noColumn = "no such column: ";
        if (startsWith(message, noTable)) {
            std::string table = message.substr(noTable.size());
            if (startsWith(lowerAscii(table), "main."))
                table.erase(0, 5);
            if (!loaded.insert(lowerAscii(table)).second)
                throw Failure(errors::NoSuchTable, "La tabla «" + table + "» no existe en el archivo «"
                                                       + connection.path() + "».");
            connection.loadTable(table);
            continue;
        }
        if (startsWith(message, noColumn))
            throw Failure(errors::SyntaxError, "La columna «" + message.substr(noColumn.size())
                                                   + "» que nombra la consulta no existe en el archivo «"
                                                   + connection.path() + "». Consulta: " + sql);
        throw Failure(errors::SyntaxError, "La consulta no es válida (" + message + "): " + sql);
    }

    auto result = std::make_unique<Result>();
    sqlite3_stmt *stmt = statement.stmt;
    result->columns = std::size_t(sqlite3_column_count(stmt));
    for (std::size_t c = 0; c < result->columns; ++c) {
        const char *name = sqlite3_column_name(stmt, int(c));
        result->names.emplace_back(name ? name : "");
        const bool computed = sqlite3_column_origin_name(stmt, int(c)) == nullptr;
        result->aliases.push_back(computed ? "Expr" + std::to_string(1000 + c) : std::string());
    }
    result->nextGuess.assign(result->columns + 1, -1);

    struct Arena
    {
        const char *begin;
        std::size_t size;
    };
    std::vector<Arena> arenas;
    std::size_t largestTable = 0;
    for (const auto &[key, table] : connection.m_data->tables()) {
        largestTable = std::max(largestTable, table->rowCount());
        if (arenas.size() < Result::maxArenas && !table->textArena().empty()) {
            arenas.push_back({table->textArena().data(), table->textArena().size()});
            result->arenas.push_back(table->textArena().data());
            result->tables.push_back(table);
        }
    }
    // Room for as many rows as the largest table: exact for a sorted copy
    // of a table, and untouched memory costs nothing for fewer rows.
    try {
        const std::size_t cells = std::min<std::size_t>(largestTable, 16u << 20) * result->columns;
        result->kinds.reserve(cells);
        result->cells.reserve(cells);
    } catch (const std::bad_alloc &) {
    }
    adviseHugePages(result->kinds.data(), result->kinds.capacity());
    adviseHugePages(result->cells.data(), result->cells.capacity() * sizeof(std::uint64_t));

    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw Failure(errors::ProviderFailure, std::string("No se puede ejecutar la consulta (")
                                                       + sqlite3_errmsg(db) + "): " + sql);
        for (std::size_t c = 0; c < result->columns; ++c) {
            sqlite3_value *value = sqlite3_column_value(stmt, int(c));
            std::uint64_t cell = 0;
            std::uint8_t kind = Result::null;
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                kind = Result::integer;
                cell = std::uint64_t(sqlite3_value_int64(value));
                break;
            case SQLITE_FLOAT: {
                kind = Result::real;
                const double number = sqlite3_value_double(value);
                std::memcpy(&cell, &number, sizeof cell);
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_value_blob(value));
                const std::size_t size = std::size_t(sqlite3_value_bytes(value));
                kind = Result::ownText;
                for (std::size_t a = 0; a < arenas.size(); ++a) {
                    // Plain column values come straight from the table.
                    if (bytes >= arenas[a].begin && bytes + size <= arenas[a].begin + arenas[a].size) {
                        kind = std::uint8_t(Result::tableText + a);
                        cell = std::uint64_t(bytes - arenas[a].begin) << 32 | size;
                        break;
                    }
                }
                if (kind != Result::ownText)
                    break;
                if (result->text.size() + size > 0xFFFFFFFFu)
                    throw Failure(errors::OutOfMemory, "El resultado de la consulta es demasiado grande: " + sql);
                cell = std::uint64_t(result->text.size()) << 32 | size;
                if (size)
                    result->text.append(bytes, size);
                break;
            }
            default:
                break;
            }
            result->kinds.push_back(kind);
            result->cells.push_back(cell);
        }
        ++result->rows;
    }
    if (result->kinds.capacity() > result->kinds.size() + result->kinds.size() / 4) {
        result->kinds.shrink_to_fit();
        result->cells.shrink_to_fit();
    }
    result->text.shrink_to_fit();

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

} // namespace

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
    if (later < r.rows && !r.arenas.empty()) {
        const std::size_t at = later * r.columns;
        for (std::size_t c = 0; c < r.columns; ++c)
            if (r.kinds[at + c] >= Result::tableText)
                __builtin_prefetch(r.arenas[r.kinds[at + c] - Result::tableText] + (r.cells[at + c] >> 32));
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
        throw Failure(errors::ItemNotFound, "No se encuentra el campo «" + std::string(name)
                                                + "» en el conjunto de registros.");
    return field(index);
}

Value Recordset::field(int index) const
{
    if (!m_result)
        closedRecordset();
    if (index < 0 || std::size_t(index) >= m_result->columns)
        throw Failure(errors::ItemNotFound, "No se encuentra el campo número " + std::to_string(index)
                                                + " en el conjunto de registros.");
    if (std::size_t(m_row) >= m_result->rows)
        throw Failure(errors::NoCurrentRecord, "No hay registro activo.");
    return m_result->value(std::size_t(m_row), std::size_t(index));
}

} // namespace tolvex::provider
