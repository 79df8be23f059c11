#include "catalogue/provider/catalogue_data.h"

#include "jet/read_table.h"
#include "jet/native_file.h"
#include "catalogue/provider/jet_collation.h"
#include "catalogue/provider/table_store.h"
#include "common/failure.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

namespace tolvex::provider {

namespace {

// A file system stamps a change with a coarse clock (up to two seconds on
// some): a file changed again within the same tick keeps its stamp. A file
// whose last change is that recent is read by every connection.
constexpr std::int64_t SettleSeconds = 2;

bool settled(const jet::FileStamp &stamp)
{
    using namespace std::chrono;
    const std::int64_t now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    const auto secondOf = [](std::int64_t ns) { return ns >= 0 ? ns / 1000000000 : (ns + 1) / 1000000000 - 1; };
    return secondOf(stamp.modifiedNs) + SettleSeconds < now && secondOf(stamp.changedNs) + SettleSeconds < now;
}

// The tables read from the file read last, kept for the next connection to
// it: a program reads its catalogue with a connection per load, and reading
// a big file is most of what a load costs.
struct KeptTables
{
    std::mutex mutex;
    std::string path;
    jet::FileStamp stamp;
    TableRegistry tables;
};

std::atomic<std::size_t> reads = 0;

KeptTables &kept()
{
    static KeptTables instance;
    return instance;
}

// The kept table when it was read from this very state of the file and no
// open connection uses it (a table is never shared by two connections).
std::shared_ptr<TableStore> keptTable(const std::string &path, const jet::FileStamp &stamp, const std::string &key)
{
    KeptTables &k = kept();
    const std::lock_guard lock(k.mutex);
    if (k.path != path || !(k.stamp == stamp))
        return nullptr;
    const auto found = k.tables.find(key);
    if (found == k.tables.end() || found->second.use_count() != 1)
        return nullptr;
    return found->second;
}

void keepTable(const std::string &path, const jet::FileStamp &stamp, const std::string &key,
               std::shared_ptr<TableStore> table)
{
    KeptTables &k = kept();
    const std::lock_guard lock(k.mutex);
    if (k.path != path || !(k.stamp == stamp)) {
        k.tables.clear();
        k.path = path;
        k.stamp = stamp;
    }
    k.tables[key] = std::move(table);
}

}   // namespace

std::size_t tableReads()
{
    return reads.load();
}

void forgetDecodedFiles()
{
    KeptTables &k = kept();
    const std::lock_guard lock(k.mutex);
    k.tables.clear();
    k.path.clear();
}

CatalogueData::CatalogueData(std::string path) : m_path(std::move(path)) {}

CatalogueData::~CatalogueData()
{
    if (m_db)
        sqlite3_close(m_db);
}

void CatalogueData::setReader(std::function<void()> finish, const void *owner)
{
    waitForReader();
    m_finishReader = std::move(finish);
    m_reader = owner;
}

void CatalogueData::clearReader(const void *owner)
{
    if (m_reader == owner) {
        m_finishReader = nullptr;
        m_reader = nullptr;
    }
}

void CatalogueData::waitForReader()
{
    if (m_reader != nullptr) {
        const auto finish = std::exchange(m_finishReader, nullptr);
        m_reader = nullptr;
        finish();
    }
}

sqlite3 *CatalogueData::database()
{
    waitForReader();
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
    waitForReader();
    const std::string key = tableKey(name);
    if (m_tables.count(key))
        return;
    sqlite3 *db = database();

    // A table read from the same unchanged file before is taken as it is;
    // anything else is read, and kept only when the file had settled and did
    // not change while it was being read.
    jet::FileStamp before;
    const bool stamped = jet::stampOf(m_path, before);
    const bool keep = stamped && settled(before);
    std::shared_ptr<TableStore> store = keep ? keptTable(m_path, before, key) : nullptr;
    if (!store) {
        store = std::make_shared<TableStore>(name, stamped ? std::size_t(before.size) : 0);
        ++reads;
        jet::readTable(m_path, name, *store);
        jet::FileStamp after;
        if (keep && jet::stampOf(m_path, after) && after == before)
            keepTable(m_path, before, key, store);
    }

    m_tables.emplace(key, store);
    const std::string create = "CREATE VIRTUAL TABLE " + quoteIdentifier(name) + " USING jet_table";
    char *error = nullptr;
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        m_tables.erase(key);
        throw Failure(errors::ProviderFailure,
                      "No se puede preparar la tabla «" + name + "» de «" + m_path + "» para consultarla: " + message);
    }
}

}   // namespace tolvex::provider
