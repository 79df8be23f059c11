#pragma once

#include "catalogue/provider/plain_scan.h"
#include "catalogue/provider/statement.h"
#include "catalogue/provider/table_store.h"
#include "catalogue/provider/value.h"
#include "common/ascii.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvex::provider {

class CatalogueData;

// The whole result of one statement, kept for a recordset to go through.
//
// A result that gives the rows of one table as they are (see PlainScan)
// keeps, for each of its rows, the table's row instead of copies of the
// cells, and reads the values from the table. It is handed over after its
// first row: a thread of its own reads the rest while the caller goes
// through the first ones, and value() waits for a row not read yet.
//
// Any other result copies its cells; a text either lives in a block of the
// result's own or, when it is a column value taken straight from a loaded
// table, stays in that table's arena, saving a copy of every text.
//
// The accessors are called for every field of every row: they are inline,
// and forced to be where a compiler would rather call them.
class QueryResult
{
public:
    // Reads the rows of the prepared statement (`sql` is named in failures)
    // over the catalogue's tables, which stay alive as long as the result.
    // Throws tolvex::Failure.
    static std::unique_ptr<QueryResult> read(Statement &statement, const std::string &sql,
                                             const std::shared_ptr<CatalogueData> &data);
    ~QueryResult();
    QueryResult(const QueryResult &) = delete;
    QueryResult &operator=(const QueryResult &) = delete;

    std::size_t rowCount() const { return m_rows; }
    std::size_t columnCount() const { return m_columns; }

    // The column of that name (case-insensitive, or Jet's name of a computed
    // column), -1 when none. Lookups by name usually come in the same
    // sequence for every row: it remembers which column followed which.
    [[gnu::always_inline]] int columnOf(std::string_view name) const
    {
        const int guess = m_nextGuess[std::size_t(m_lastField + 1)];
        if (guess >= 0 && matches(std::size_t(guess), name)) {
            m_lastField = guess;
            return guess;
        }
        for (std::size_t c = 0; c < m_columns; ++c) {
            if (matches(c, name)) {
                m_nextGuess[std::size_t(m_lastField + 1)] = int(c);
                m_lastField = int(c);
                return int(c);
            }
        }
        return -1;
    }

    // Waits until `row`'s cells are in; throws the reading's failure, if any.
    void waitForRow(std::size_t row) const
    {
        if (row >= m_ready.load(std::memory_order_acquire))
            waitForRowSlowly(row);
    }
    // A value of a row that is in (see waitForRow).
    [[gnu::always_inline]] Value value(std::size_t row, std::size_t column) const
    {
        if (m_source)
            return sourceValue(m_sourceRows[row], m_sourceColumns[column]);
        const std::size_t at = row * m_columns + column;
        const std::uint8_t kind = m_kinds[at];
        const std::uint64_t cell = m_cells[at];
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
            const char *base = kind == ownText ? m_text.data() : m_spans[kind - tableText].begin;
            return Value::text(std::string_view(base + (cell >> 32), std::size_t(cell & 0xFFFFFFFFu)));
        }
        }
    }
    // Texts taken from a table lie all over its arena, and a sorted table's
    // rows come from all over its memory: fetches those of the rows a little
    // after `row` early.
    [[gnu::always_inline]] void prefetchAfter(std::size_t row) const
    {
        constexpr std::size_t ahead = 4;
        const std::size_t later = row + ahead;
        const std::size_t in = m_ready.load(std::memory_order_acquire);
        if (m_source) {
            if (later < in) {
                const auto *cells = static_cast<const char *>(m_source->cellsOf(m_sourceRows[later]));
                __builtin_prefetch(cells);
                __builtin_prefetch(cells + 64);
                __builtin_prefetch(m_source->nullsOf(m_sourceRows[later]));
            }
            // Then, once a row's cells are in, its texts.
            const std::size_t sooner = row + ahead / 2;
            if (sooner < in) {
                const std::size_t sourceRow = m_sourceRows[sooner];
                for (const std::size_t c : m_sourceColumns) {
                    if (m_source->kind(sourceRow, c) != TableStore::Kind::Text)
                        continue;
                    const char *place = m_source->textPlace(sourceRow, c);
                    __builtin_prefetch(place);
                    __builtin_prefetch(place + 64);
                }
            }
            return;
        }
        if (later < in && !m_spans.empty()) {
            const std::size_t at = later * m_columns;
            for (std::size_t c = 0; c < m_columns; ++c)
                if (m_kinds[at + c] >= tableText)
                    __builtin_prefetch(m_spans[m_kinds[at + c] - tableText].begin + (m_cells[at + c] >> 32));
        }
    }
    // Keeps the texts value() hands out valid, for as long as it is held,
    // after the result is gone; empty when they cannot outlive it.
    std::shared_ptr<const void> textOwner() const;

private:
    // Cell kinds: see the class comment (tableText + index into m_spans).
    enum : std::uint8_t { null, integer, real, ownText, tableText };
    static constexpr std::size_t maxArenas = 255 - tableText;

    QueryResult() = default;

    [[gnu::always_inline]] Value sourceValue(std::size_t row, std::size_t column) const
    {
        switch (m_source->kind(row, column)) {
        case TableStore::Kind::Null:
            return {};
        case TableStore::Kind::Integer:
            return Value::integer(m_source->integer(row, column));
        case TableStore::Kind::Real:
            return Value::real(m_source->real(row, column));
        case TableStore::Kind::Text:
        case TableStore::Kind::Blob:
            break;
        }
        return Value::text(m_source->text(row, column));
    }
    [[gnu::always_inline]] bool matches(std::size_t column, std::string_view name) const
    {
        return equalsIgnoringAsciiCase(m_names[column], name)
               || (!m_aliases[column].empty() && equalsIgnoringAsciiCase(m_aliases[column], name));
    }

    // The steps of read.
    void describeColumns(sqlite3_stmt *stmt);
    // Keeps the loaded tables' texts, whose cells can then point into them,
    // and reserves room for the rows.
    void shareTables(const TableRegistry &loaded);
    // Takes the rows of the plain scan's table, with room for all of them.
    void takeTableRows(PlainScan scan);
    // Reads the rows; true when the rest is read behind the caller.
    bool readRows(Statement &running, const std::string &sql, const std::shared_ptr<CatalogueData> &data);
    inline void appendRow(sqlite3_stmt *stmt, const std::string &sql);
    inline void appendCell(sqlite3_value *value, const std::string &sql);
    // A text's cell, pointing into a loaded table's texts or else into a
    // copy in m_text; returns its kind.
    inline std::uint8_t textCell(const char *bytes, std::size_t size, const std::string &sql, std::uint64_t &cell);
    void shrinkToFit();

    // Reading behind the caller.
    bool readRestBehind(Statement &running, const std::string &sql, std::size_t count,
                        const std::shared_ptr<CatalogueData> &data);
    void readRest(const std::string &sql);   // on the reading thread
    void finishReading();                    // waits until the reading thread is done
    void waitForRowSlowly(std::size_t row) const;
    // Makes the rows up to `got` (and whether more come) known to a caller.
    void publish(std::size_t got, bool stillReading);

    std::size_t m_columns = 0;
    std::size_t m_rows = 0;
    std::vector<std::string> m_names;     // as SQL gives them
    std::vector<std::string> m_aliases;   // Jet's name of a computed column ("Expr1002"), or empty
    std::vector<std::uint8_t> m_kinds;    // rows * columns
    std::vector<std::uint64_t> m_cells;   // integer, double bits, or text offset << 32 | length
    std::string m_text;
    std::vector<std::shared_ptr<const TableStore>> m_tables;   // keep the arenas alive

    // See columnOf.
    mutable std::vector<int> m_nextGuess;
    mutable int m_lastField = -1;

    // Where the loaded tables' texts lie (kept alive by m_tables).
    struct Arena
    {
        const char *begin;
        std::size_t size;
    };
    std::vector<Arena> m_spans;

    // A plain scan's table, its column of each column of the result, and
    // its row of each row.
    std::shared_ptr<const TableStore> m_source;
    std::vector<std::size_t> m_sourceColumns;
    std::vector<std::uint32_t> m_sourceRows;

    // Reading behind the caller: the rows are in once m_ready is past them;
    // m_sourceRows is reserved for every row, so it never moves meanwhile.
    std::atomic<std::size_t> m_ready = 0;
    std::atomic<bool> m_reading = false;
    std::atomic<bool> m_stopped = false;   // the result is going: stop reading
    // Wakes a caller waiting for rows. (Not the atomics' own wait: with
    // MinGW's runtime under Wine a wake-up could be lost.)
    mutable std::mutex m_publishing;
    mutable std::condition_variable m_published;
    std::exception_ptr m_readFailure;            // set before m_reading falls
    std::shared_ptr<CatalogueData> m_database;   // kept open while reading
    Statement m_statement;                       // finalized before the database goes
    std::thread m_reader;
};

}   // namespace tolvex::provider
