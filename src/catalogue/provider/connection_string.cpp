/*
 * Writes and reads Key=Value;Key=Value connection strings. quoteConnectionValue wraps in double
 * quotes only the values that could be misread, doubling any inner double quotes.
 * parseConnectionString undoes that: it trims and lower-cases keys, trims unquoted values, and
 * takes quoted values verbatim with doubled quotes collapsed. Any malformed string throws a
 * ProviderFailure that quotes the whole text.
 */
#include "catalogue/provider/connection_string.h"
#include "common/ascii.h"

#include "common/failure.h"

namespace tolvex::provider {

namespace {

[[noreturn]] void malformed(std::string_view text, const std::string &why)
{
    throw Failure(errors::ProviderFailure, "La cadena de conexión no es válida (" + why + "): " + std::string(text));
}

}   // namespace

std::string quoteConnectionValue(std::string_view value)
{
    // Outer blanks force quotes because the parser trims unquoted values. Without them, " a" would
    // come back as "a".
    bool needsQuotes = !value.empty() && (isAsciiBlank(value.front()) || isAsciiBlank(value.back()));
    for (char c : value)
        if (c == ';' || c == '=' || c == '"' || c == '\'')
            needsQuotes = true;
    if (!needsQuotes)
        return std::string(value);
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        // Only double quotes are doubled, since the parser closes only on the opening quote
        // character. The value a"b is written "a""b".
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

std::string buildConnectionString(std::string_view provider, std::string_view dataSource)
{
    return "Provider=" + quoteConnectionValue(provider) + ";Data Source=" + quoteConnectionValue(dataSource);
}

std::string connectionString(std::string_view path)
{
    return buildConnectionString(jetProviderName, path);
}

std::map<std::string, std::string> parseConnectionString(std::string_view text)
{
    std::map<std::string, std::string> attributes;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Key, up to '='. Empty segments (";;") are skipped.
        const std::size_t keyStart = i;
        while (i < n && text[i] != '=' && text[i] != ';')
            ++i;
        const std::string_view rawKey = text.substr(keyStart, i - keyStart);
        // A segment with no '=' is skipped when it is blank, as with a trailing ';' or ";;". Any
        // other text without '=' is an error.
        if (i == n || text[i] == ';') {
            if (!trimAscii(rawKey).empty())
                malformed(text, "falta «=» tras «" + std::string(trimAscii(rawKey)) + "»");
            ++i;
            continue;
        }
        const std::string key = lowerAscii(trimAscii(rawKey));
        if (key.empty())
            malformed(text, "hay un valor sin nombre");
        ++i;   // '='

        while (i < n && isAsciiBlank(text[i]))
            ++i;
        std::string value;
        // Either quote character opens a quoted value, and only the same character closes it, so
        // 'a"b' gives a"b.
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            // Quoted: everything up to the closing quote, a doubled quote
            // standing for one.
            const char quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote stands for one: 'x''y' gives x'y.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                malformed(text, "falta cerrar unas comillas");
            while (i < n && isAsciiBlank(text[i]))
                ++i;
            // After the closing quote, only blanks may come before the ';' or the end of the text.
            if (i < n && text[i] != ';')
                malformed(text, "hay texto tras las comillas de «" + key + "»");
        } else {
            const std::size_t valueStart = i;
            while (i < n && text[i] != ';')
                ++i;
            // An unquoted value ends at the first ';', so it can never contain one.
            value = std::string(trimAscii(text.substr(valueStart, i - valueStart)));
        }
        if (i < n)
            ++i;                              // ';'
        attributes[key] = std::move(value);   // a repeated key: the last one counts
    }
    return attributes;
}

}   // namespace tolvex::provider
