#pragma once

#include "catalogue/jet/raw_table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::provider {

class Connection;

// One field value of the current row. text() is the value's own text form: a
// number gives its decimal digits, independent of the process locale.
class Value
{
public:
    using Kind = jet::ValueKind;

    Value() = default;
    static Value integer(std::int64_t v);
    static Value real(double v);
    static Value text(std::string_view v);   // view must outlive the Value

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    // Text form; Null gives the empty text.
    std::string toText() const;
    // The value as stored, for its kind only.
    std::int64_t integerValue() const { return m_integer; }
    std::string_view textValue() const { return m_text; }
    // A flag: set when not equal to 0. Null is not set. A text that is not a
    // number throws errors::TypeMismatch.
    bool isSet() const;

private:
    Kind m_kind = Kind::Null;
    std::int64_t m_integer = 0;
    double m_real = 0.0;
    std::string_view m_text;
};

// A static, read-only recordset over the result of one SQL text.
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
    struct Result;
    std::unique_ptr<Result> m_result;
    std::int64_t m_row = 0;
};

}   // namespace tolvex::provider
