#include "catalogue/provider/query_result.h"

#include "catalogue/provider/catalogue_data.h"
#include "common/failure.h"
#include "common/huge_pages.h"

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

namespace tolvex::provider {

std::unique_ptr<QueryResult> QueryResult::read(Statement &statement, const std::string &sql,
                                               const std::shared_ptr<CatalogueData> &data)
{
    std::unique_ptr<QueryResult> result(new QueryResult);
    result->describeColumns(statement.stmt);
    const TableRegistry &loaded = data->tables();
    if (std::optional<PlainScan> scan = plainScanOf(sqlite3_db_handle(statement.stmt), sql, statement.stmt, loaded))
        result->takeTableRows(std::move(*scan));
    if (!result->m_source)
        result->shareTables(loaded);
    if (!result->readRows(statement, sql, data))
        result->shrinkToFit();
    return result;
}

QueryResult::~QueryResult()
{
    m_stopped.store(true);
    finishReading();
}

std::shared_ptr<const void> QueryResult::textOwner() const
{
    // A result that gives a table's own rows hands out views into the
    // table's texts; any other, into memory of its own.
    if (!m_source)
        return {};
    return m_source->textOwner();
}

void QueryResult::describeColumns(sqlite3_stmt *stmt)
{
    m_columns = std::size_t(sqlite3_column_count(stmt));
    for (std::size_t c = 0; c < m_columns; ++c) {
        const char *name = sqlite3_column_name(stmt, int(c));
        m_names.emplace_back(name ? name : "");
        const bool computed = sqlite3_column_origin_name(stmt, int(c)) == nullptr;
        m_aliases.push_back(computed ? "Expr" + std::to_string(1000 + c) : std::string());
    }
    m_nextGuess.assign(m_columns + 1, -1);
}

void QueryResult::shareTables(const TableRegistry &loaded)
{
    std::size_t largestTable = 0;
    for (const auto &[key, table] : loaded) {
        largestTable = std::max(largestTable, table->rowCount());
        if (m_spans.size() < maxArenas && !table->textArena().empty()) {
            m_spans.push_back({table->textArena().data(), table->textArena().size()});
            m_tables.push_back(table);
        }
    }
    // Room for as many rows as the largest table: exact for a sorted copy
    // of a table, and untouched memory costs nothing for fewer rows.
    try {
        const std::size_t cellCount = std::min<std::size_t>(largestTable, 16u << 20) * m_columns;
        m_kinds.reserve(cellCount);
        m_cells.reserve(cellCount);
    } catch (const std::bad_alloc &) {
    }
    adviseHugePages(m_kinds.data(), m_kinds.capacity());
    adviseHugePages(m_cells.data(), m_cells.capacity() * sizeof(std::uint64_t));
}

void QueryResult::takeTableRows(PlainScan scan)
{
    try {
        m_sourceRows.reserve(scan.table->rowCount());
    } catch (const std::bad_alloc &) {
        return;   // copied like any other result
    }
    m_source = std::move(scan.table);
    m_sourceColumns = std::move(scan.columns);
}

bool QueryResult::readRows(Statement &running, const std::string &sql, const std::shared_ptr<CatalogueData> &data)
{
    const std::size_t count = m_source ? m_source->rowCount() : 0;
    // The table's own rows: their values are read from the table.
    const RowsOnly rowsOnly(m_source != nullptr);
    while (nextRow(running.stmt, sql)) {
        appendRow(running.stmt, sql);
        ++m_rows;
        // The first row is in (so is the ordering of the rows).
        if (count > 1 && m_rows == 1 && readRestBehind(running, sql, count, data))
            return true;
    }
    m_ready.store(m_rows);
    return false;
}

void QueryResult::appendRow(sqlite3_stmt *stmt, const std::string &sql)
{
    if (m_source) {
        if (m_sourceRows.size() == m_source->rowCount())
            throw Failure(errors::ProviderFailure, "La consulta dio más filas de las contadas: " + sql);
        m_sourceRows.push_back(std::uint32_t(lastTableRowRead()));
        return;
    }
    for (std::size_t c = 0; c < m_columns; ++c)
        appendCell(sqlite3_column_value(stmt, int(c)), sql);
}

void QueryResult::appendCell(sqlite3_value *value, const std::string &sql)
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
    m_kinds.push_back(kind);
    m_cells.push_back(cell);
}

std::uint8_t QueryResult::textCell(const char *bytes, std::size_t size, const std::string &sql, std::uint64_t &cell)
{
    for (std::size_t a = 0; a < m_spans.size(); ++a) {
        // Plain column values come straight from the table.
        if (bytes >= m_spans[a].begin && bytes + size <= m_spans[a].begin + m_spans[a].size) {
            cell = std::uint64_t(bytes - m_spans[a].begin) << 32 | size;
            return std::uint8_t(tableText + a);
        }
    }
    if (size == 0)
        return ownText;   // an empty text needs no place of its own
    // A text of its own would grow m_text under the caller's feet: a result
    // read behind the caller has only plain column values.
    if (m_reading.load(std::memory_order_relaxed))
        throw Failure(errors::ProviderFailure, "No se puede leer el resultado de la consulta: " + sql);
    if (m_text.size() + size > 0xFFFFFFFFu)
        throw Failure(errors::OutOfMemory, "El resultado de la consulta es demasiado grande: " + sql);
    cell = std::uint64_t(m_text.size()) << 32 | size;
    m_text.append(bytes, size);
    return ownText;
}

bool QueryResult::readRestBehind(Statement &running, const std::string &sql, std::size_t count,
                                 const std::shared_ptr<CatalogueData> &data)
{
    m_rows = count;
    m_ready.store(1);
    m_reading.store(true);
    m_database = data;
    m_statement.stmt = std::exchange(running.stmt, nullptr);
    try {
        m_reader = std::thread([this, sql] { readRest(sql); });
    } catch (const std::system_error &) {
        // No thread to be had: the rest is read here.
        m_rows = 1;
        m_reading.store(false);
        m_database.reset();
        running.stmt = std::exchange(m_statement.stmt, nullptr);
        return false;
    }
    m_database->setReader([this] { finishReading(); }, this);
    return true;
}

void QueryResult::readRest(const std::string &sql)
{
    sqlite3_stmt *stmt = m_statement.stmt;
    std::size_t got = 1;
    const RowsOnly rowsOnly(m_source != nullptr);   // only such a result is read behind
    try {
        while (nextRow(stmt, sql)) {
            appendRow(stmt, sql);
            ++got;
            // Published in small batches: each publication may wake the caller.
            if (got % 64 == 0)
                publish(got, true);
            if (m_stopped.load(std::memory_order_relaxed))
                break;
        }
        if (got != m_rows && !m_stopped.load())
            throw Failure(errors::ProviderFailure, "La consulta dio menos filas de las contadas: " + sql);
    } catch (...) {
        m_readFailure = std::current_exception();
    }
    publish(got, false);
}

void QueryResult::publish(std::size_t got, bool stillReading)
{
    m_ready.store(got, std::memory_order_release);
    m_reading.store(stillReading, std::memory_order_release);
    // A caller that saw neither change is waiting by the time the lock is
    // had: it hears the notification.
    {
        const std::lock_guard lock(m_publishing);
    }
    m_published.notify_all();
}

void QueryResult::finishReading()
{
    if (m_reader.joinable())
        m_reader.join();
    if (m_database) {
        // The statement goes before the database it belongs to.
        sqlite3_finalize(std::exchange(m_statement.stmt, nullptr));
        m_database->clearReader(this);
        m_database.reset();
    }
}

void QueryResult::waitForRowSlowly(std::size_t row) const
{
    {
        std::unique_lock lock(m_publishing);
        m_published.wait(lock, [&] {
            return row < m_ready.load(std::memory_order_acquire) || !m_reading.load(std::memory_order_acquire);
        });
    }
    if (row < m_ready.load(std::memory_order_acquire))
        return;
    if (m_readFailure)
        std::rethrow_exception(m_readFailure);
    throw Failure(errors::NoCurrentRecord, "No hay registro activo.");
}

void QueryResult::shrinkToFit()
{
    if (m_kinds.capacity() > m_kinds.size() + m_kinds.size() / 4) {
        m_kinds.shrink_to_fit();
        m_cells.shrink_to_fit();
    }
    m_text.shrink_to_fit();
}

}   // namespace tolvex::provider
