/*
 * Gives a Value's text form and its reading as a flag, each by switching on the kind that the
 * factory functions set. A Text value is read through the view it holds, so the viewed characters
 * must still be alive when either method is called.
 */
#include "catalogue/provider/value.h"

#include "common/failure.h"

#include <charconv>
#include <system_error>

namespace tolvex::provider {

std::string Value::toText() const
{
    // 32 bytes hold any int64 (at most 20 characters) and the shortest round-trip form of any
    // double.
    char buffer[32];
    switch (m_kind) {
    case Kind::Null:
        return {};
    case Kind::Integer: {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, m_integer).ptr;
        return std::string(buffer, end);
    }
    case Kind::Real: {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, m_real).ptr;
        return std::string(buffer, end);
    }
    case Kind::Text:
        return std::string(m_text);
    }
    return {};
}

bool Value::isSet() const
{
    switch (m_kind) {
    case Kind::Null:
        return false;
    case Kind::Integer:
        return m_integer != 0;
    case Kind::Real:
        return m_real != 0.0;
    case Kind::Text: {
        std::string_view text = m_text;
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        // from_chars does not accept a leading '+', so one is dropped here; a second '+' still
        // fails the parse.
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        double number = 0.0;
        const char *end = text.data() + text.size();
        const auto parsed = std::from_chars(text.data(), end, number);
        // The text must be a number as a whole once outer blanks are trimmed: " +0.0 " gives
        // false, while "1x" and an empty text throw.
        if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end)
            throw Failure(errors::TypeMismatch, "No coinciden los tipos: «" + std::string(m_text)
                                                    + "» no es un número y no puede leerse como Sí/No.");
        return number != 0.0;
    }
    }
    return false;
}

}   // namespace tolvex::provider
