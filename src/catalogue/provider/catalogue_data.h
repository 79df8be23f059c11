#pragma once

#include "catalogue/provider/sql_tables.h"

#include <string>

struct sqlite3;

namespace tolvex::jet {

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

private:
    std::string m_path;
    TableRegistry m_tables;   // outlives m_db, which the destructor body closes
    sqlite3 *m_db = nullptr;
};

} // namespace tolvex::jet
