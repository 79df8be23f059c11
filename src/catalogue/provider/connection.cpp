/*
 * Opens a read-only connection by parsing an ADO-style connection string, then checks the file
 * header and creates the CatalogueData that later loads tables. Only the Jet provider name is
 * accepted, compared trimmed and ignoring ASCII case, along with a non-empty Data Source. open
 * refuses a connection that is already open. catalogue and loadTable throw ObjectClosed before
 * open and after close.
 */
#include "catalogue/provider/connection.h"

#include "jet/in_process_read.h"
#include "catalogue/provider/catalogue_data.h"
#include "catalogue/provider/connection_string.h"
#include "common/ascii.h"
#include "common/failure.h"

namespace tolvex::provider {

namespace {

std::string_view trimmed(std::string_view text)
{
    return trimAscii(text, " \t");
}

}   // namespace

Connection::Connection() = default;

Connection::~Connection() = default;

// The user, password and options are accepted and ignored.
void Connection::open(const std::string &connectionString, const std::string &, const std::string &, int)
{
    if (m_open)
        throw Failure(errors::ProviderFailure, "La conexión ya está abierta.");

    const auto attributes = parseConnectionString(connectionString);
    const auto provider = attributes.find("provider");
    if (provider == attributes.end() || trimmed(provider->second).empty())
        throw Failure(errors::ProviderFailure, "La cadena de conexión no indica el proveedor (Provider).");
    if (!equalsIgnoringAsciiCase(trimmed(provider->second), jetProviderName))
        throw Failure(errors::ProviderFailure, "No se encuentra el proveedor «" + provider->second
                                                   + "»: solo se admite Microsoft.Jet.OLEDB.4.0.");
    const auto source = attributes.find("data source");
    // Unquoted values arrive already trimmed, and a quoted Data Source keeps its blanks. Only
    // emptiness is checked here.
    if (source == attributes.end() || source->second.empty())
        throw Failure(errors::ProviderFailure, "La cadena de conexión no indica el archivo de datos (Data Source).");

    // The file is checked before any member changes, so a failed open leaves the connection closed
    // with its earlier path.
    jet::checkJetFile(source->second);

    m_path = source->second;
    m_data = std::make_shared<CatalogueData>(m_path);
    m_open = true;
}

void Connection::close()
{
    // Dropping this pointer destroys the CatalogueData only if no result still shares it.
    m_data.reset();
    m_open = false;
}

bool Connection::isOpen() const
{
    return m_open;
}

const std::string &Connection::path() const
{
    return m_path;
}

const std::shared_ptr<CatalogueData> &Connection::catalogue() const
{
    if (!m_open)
        throw Failure(errors::ObjectClosed, "La conexión está cerrada.");
    return m_data;
}

void Connection::loadTable(const std::string &table)
{
    if (!m_open)
        throw Failure(errors::ObjectClosed, "La conexión está cerrada.");
    m_data->loadTable(table);
}

}   // namespace tolvex::provider
