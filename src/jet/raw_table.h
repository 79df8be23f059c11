#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::jet {

// How a column of a Jet table stores its values.
enum class ColumnType { Boolean, Integer, Real, Text, Binary };

struct ColumnInfo
{
    std::string name;   // UTF-8, as stored in the file
    ColumnType type;
};

// What a value holds: the same four kinds in a row read from the file and in
// a row of a query's result (the provider's Value).
enum class ValueKind : std::uint8_t { Null, Integer, Real, Text };

// One value of a row as read from the file. Text is UTF-8 and stays valid only
// during the RowSink::row() call that received it. Yes/No values come as
// Integer -1 (set) or 0.
struct RawValue
{
    using Kind = ValueKind;
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string_view text;
};

// Receives a table's rows in stored order.
class RowSink
{
public:
    virtual ~RowSink() = default;
    virtual void columns(const std::vector<ColumnInfo> &columns) = 0;
    // How many rows the table says it holds (a hint, given before the rows).
    virtual void expectRows(std::size_t /*count*/) {}
    virtual void row(const std::vector<RawValue> &values) = 0;
};

}   // namespace tolvex::jet
