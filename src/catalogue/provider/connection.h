#pragma once

#include <memory>
#include <string>

namespace tolvex::provider {

class CatalogueData;

// A connection to one Jet file, opened from an ADO-style connection string
// ("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>"). Read only.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Checks the provider and the file (present, readable, a Jet or ACE file)
    // and keeps the path. options -1 = unspecified. Throws tolvex::Failure.
    void open(const std::string &connectionString, const std::string &user = {}, const std::string &password = {},
              int options = -1);
    void close();
    bool isOpen() const;
    const std::string &path() const;

    // The SQL engine of the file and the tables loaded into it, which a
    // result shares (to read their texts in place, or its rows behind the
    // caller). Throws errors::ObjectClosed when the connection is closed.
    const std::shared_ptr<CatalogueData> &catalogue() const;
    // Makes sure the named user table of the file is loaded into the
    // catalogue's engine. Throws errors::NoSuchTable when the file has no such
    // table.
    void loadTable(const std::string &table);

private:
    std::string m_path;
    std::shared_ptr<CatalogueData> m_data;
    bool m_open = false;
};

}   // namespace tolvex::provider
