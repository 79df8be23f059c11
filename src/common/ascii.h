#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Names of tables, columns, providers and connection keys compare without
// regard to ASCII letter case; other characters compare as they are.
namespace tolvex {

constexpr char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = lowerAscii(c);
    return out;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Space, tab, and the line and page breaks.
inline constexpr std::string_view AsciiBlanks = " \t\r\n\f\v";

constexpr bool isAsciiBlank(char c)
{
    return AsciiBlanks.find(c) != std::string_view::npos;
}

// `text` without the leading and trailing characters found in `blanks`.
constexpr std::string_view trimAscii(std::string_view text, std::string_view blanks = AsciiBlanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}   // namespace tolvex
