#include "catalogue/provider/connection.h"

#include "catalogue/provider/catalogue_data.h"

#include "catalogue/provider/connection_string.h"
#include "catalogue/provider/jet_collation.h"
#include "catalogue/provider/raw_table.h"
#include "catalogue/provider/sql_tables.h"
#include "catalogue/provider/table_store.h"
#include "common/failure.h"

#include <sqlite3.h>

#include <sys/stat.h>

namespace tolvex::jet {

namespace {

constexpr const char *jetProvider = "microsoft.jet.oledb.4.0";

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

CatalogueData::CatalogueData(std::string path) : m_path(std::move(path)) {}

CatalogueData::~CatalogueData()
{
    if (m_db)
        sqlite3_close(m_db);
}

sqlite3 *CatalogueData::database()
{
    if (m_db)
        return m_db;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "sin memoria";
        sqlite3_close(db);
        throw Failure(errors::ProviderFailure, "No se puede crear el motor de consultas: " + message);
    }
    try {
        registerJetCollation(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    registerTableModule(db, &m_tables);
    m_db = db;
    return m_db;
}

void CatalogueData::loadTable(const std::string &name)
{
    const std::string key = tableKey(name);
    if (m_tables.count(key))
        return;
    sqlite3 *db = database();

    struct stat info {};
    const std::size_t fileSize = ::stat(m_path.c_str(), &info) == 0 ? std::size_t(info.st_size) : 0;
    auto store = std::make_shared<TableStore>(name, fileSize);
    readTable(m_path, name, *store);

    m_tables.emplace(key, store);
    const std::string create = "CREATE VIRTUAL TABLE " + quoteIdentifier(name) + " USING jet_table";
    char *error = nullptr;
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        m_tables.erase(key);
        throw Failure(errors::ProviderFailure, "No se puede preparar la tabla «" + name + "» de «" + m_path
                                                   + "» para consultarla: " + message);
    }
}

Connection::Connection() = default;

Connection::~Connection() = default;

void Connection::open(const std::string &connectionString, const std::string &, const std::string &, int)
{
    if (m_open)
        throw Failure(errors::ProviderFailure, "La conexión ya está abierta.");

    const auto attributes = parseConnectionString(connectionString);
    const auto provider = attributes.find("provider");
    if (provider == attributes.end() || trimmed(provider->second).empty())
        throw Failure(errors::ProviderFailure, "La cadena de conexión no indica el proveedor (Provider).");
    if (!equalsIgnoringAsciiCase(trimmed(provider->second), jetProvider))
        throw Failure(errors::ProviderFailure, "No se encuentra el proveedor «" + provider->second
                                                   + "»: solo se admite Microsoft.Jet.OLEDB.4.0.");
    const auto source = attributes.find("data source");
    if (source == attributes.end() || source->second.empty())
        throw Failure(errors::ProviderFailure, "La cadena de conexión no indica el archivo de datos (Data Source).");

    checkJetFile(source->second);

    m_path = source->second;
    m_data = std::make_shared<CatalogueData>(m_path);
    m_open = true;
}

void Connection::close()
{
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

sqlite3 *Connection::database()
{
    if (!m_open)
        throw Failure(errors::ObjectClosed, "La conexión está cerrada.");
    return m_data->database();
}

void Connection::loadTable(const std::string &table)
{
    if (!m_open)
        throw Failure(errors::ObjectClosed, "La conexión está cerrada.");
    m_data->loadTable(table);
}

} // namespace tolvex::jet
