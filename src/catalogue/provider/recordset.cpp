/*
 * Wraps a QueryResult as a read-only cursor that moves forward only. open prepares the SQL over
 * the connection's catalogue and has QueryResult read the result; after that the recordset only
 * moves m_row and asks the result for counts and values. Each accessor except textOwner throws
 * ObjectClosed while no result is held.
 */
#include "catalogue/provider/recordset.h"

#include "catalogue/provider/connection.h"
#include "catalogue/provider/jet_collation.h"
#include "catalogue/provider/query_result.h"
#include "catalogue/provider/statement.h"
#include "common/failure.h"

namespace tolvex::provider {

namespace {

[[noreturn]] void closedRecordset()
{
    throw Failure(errors::ObjectClosed, "La operación no se permite: el conjunto de registros está cerrado.");
}

}   // namespace

Recordset::Recordset() = default;

Recordset::~Recordset() = default;

void Recordset::open(const std::string &sql, Connection &connection, int, int, int)
{
    // The earlier result goes first, so an open that throws leaves the recordset closed rather
    // than on its old rows.
    close();
    if (!connection.isOpen())
        throw Failure(errors::ObjectClosed, "No se puede abrir la consulta: la conexión está cerrada.");
    const std::shared_ptr<CatalogueData> &data = connection.catalogue();
    Statement statement;
    prepareLoadingTables(*data, sql, connection.path(), statement);
    // The tables are in: the text comparison has to be ready before any row
    // is compared.
    requireJetCollation();
    m_result = QueryResult::read(statement, sql, data);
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

std::int64_t Recordset::recordCount() const
{
    if (!m_result)
        closedRecordset();
    // For a result whose later rows are still being read on another thread, rowCount is already
    // the counted total, so the count does not grow as the recordset moves.
    return std::int64_t(m_result->rowCount());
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
    // Moving onto rowCount itself is allowed, and that position is EOF; only a move from there
    // throws.
    if (std::size_t(m_row) >= m_result->rowCount())
        throw Failure(errors::NoCurrentRecord, "No hay registro activo: ya se ha pasado el último.");
    ++m_row;
    m_result->prefetchAfter(std::size_t(m_row));
}

bool Recordset::eof() const
{
    if (!m_result)
        closedRecordset();
    return std::size_t(m_row) >= m_result->rowCount();
}

int Recordset::fieldIndex(std::string_view name) const
{
    if (!m_result)
        closedRecordset();
    return m_result->columnOf(name);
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
    if (index < 0 || std::size_t(index) >= m_result->columnCount())
        throw Failure(errors::ItemNotFound,
                      "No se encuentra el campo número " + std::to_string(index) + " en el conjunto de registros.");
    if (std::size_t(m_row) >= m_result->rowCount())
        throw Failure(errors::NoCurrentRecord, "No hay registro activo.");
    // A row after the first may not be read yet: this blocks until it is, or rethrows the reading
    // thread's failure.
    m_result->waitForRow(std::size_t(m_row));
    return m_result->value(std::size_t(m_row), std::size_t(index));
}

std::shared_ptr<const void> Recordset::textOwner() const
{
    if (!m_result)
        return {};
    return m_result->textOwner();
}

}   // namespace tolvex::provider
