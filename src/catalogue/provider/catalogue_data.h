#pragma once

#include "catalogue/provider/jet_collation.h"
#include "catalogue/provider/sql_tables.h"

#include <cstddef>
#include <functional>
#include <string>

struct sqlite3;

namespace tolvex::provider {

// The SQL engine of one open connection and the tables loaded into it.
class CatalogueData
{
public:
    explicit CatalogueData(std::string path);
    ~CatalogueData();
    CatalogueData(const CatalogueData &) = delete;
    CatalogueData &operator=(const CatalogueData &) = delete;

    // Created on first use, with the collation JET and the table module.
    sqlite3 *database();
    // Reads the table from the file (once) and makes it a table of database().
    void loadTable(const std::string &name);
    const TableRegistry &tables() const { return m_tables; }

    // A result that goes on reading a statement's rows on a thread of its
    // own has the database to itself until it is done: database() and
    // loadTable() call `finish` first. `owner` clears it when it is done.
    void setReader(std::function<void()> finish, const void *owner);
    void clearReader(const void *owner);

private:
    void waitForReader();

    // Queries compare texts: the comparison is made ready while the file is
    // read.
    JetCollationWarmUp m_collation;
    std::string m_path;
    TableRegistry m_tables;   // outlives m_db, which the destructor body closes
    sqlite3 *m_db = nullptr;
    std::function<void()> m_finishReader;
    const void *m_reader = nullptr;
};

// A connection reads a table from its file once; a later connection to the
// same, unchanged file (same path, size, times and file) takes the rows read
// by the one before instead of reading them again. Only the file read last
// is kept, and only once it has settled: a file changed in the last seconds
// is read every time, as a change made within the same tick of the file
// system's clock would not show in its stamp.
//
// Drops every table kept from earlier connections: the next connection reads
// its file again, as in a fresh process.
void forgetDecodedFiles();
// How many times a table was read from a file, in this process.
std::size_t tableReads();

}   // namespace tolvex::provider
