#pragma once

#include "catalogue/provider/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tolvex::provider {

class Connection;
class QueryResult;

// A static, read-only recordset over the result of one SQL text: the
// face of a QueryResult.
class Recordset
{
public:
    static constexpr int adOpenStatic = 3;
    static constexpr int adLockReadOnly = 1;
    static constexpr int adCmdText = 1;

    Recordset();
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // Runs the SQL text over the connection's file and keeps the whole
    // result. Throws tolvex::Failure (unknown table or column, syntax,
    // unreadable file).
    void open(const std::string &sql, Connection &connection, int cursorType = adOpenStatic,
              int lockType = adLockReadOnly, int options = adCmdText);
    void close();
    bool isOpen() const;

    std::int64_t recordCount() const;
    void moveFirst();
    void moveNext();   // throws errors::NoCurrentRecord past the end
    bool eof() const;

    // Value of the named column (case-insensitive) in the current row.
    // Throws errors::ItemNotFound for an unknown name, errors::NoCurrentRecord
    // at EOF. The value stays valid until the recordset is closed.
    Value field(std::string_view name) const;
    int fieldIndex(std::string_view name) const;   // -1 when absent
    Value field(int index) const;
    // Keeps the texts field() hands out valid, for as long as it is held,
    // after the recordset is closed; empty when they cannot outlive it.
    std::shared_ptr<const void> textOwner() const;

private:
    std::unique_ptr<QueryResult> m_result;
    std::int64_t m_row = 0;
};

}   // namespace tolvex::provider
