#pragma once

#include "jet/raw_table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex::provider {

// One field value of the current row. text() is the value's own text form: a
// number gives its decimal digits, independent of the process locale.
class Value
{
public:
    using Kind = jet::ValueKind;

    Value() = default;
    // Made for every field read: kept inline.
    static Value integer(std::int64_t v)
    {
        Value value;
        value.m_kind = Kind::Integer;
        value.m_integer = v;
        return value;
    }
    static Value real(double v)
    {
        Value value;
        value.m_kind = Kind::Real;
        value.m_real = v;
        return value;
    }
    static Value text(std::string_view v)   // view must outlive the Value
    {
        Value value;
        value.m_kind = Kind::Text;
        value.m_text = v;
        return value;
    }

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

}   // namespace tolvex::provider
