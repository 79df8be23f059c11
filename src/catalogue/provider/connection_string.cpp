#include "catalogue/provider/connection_string.h"
#include "catalogue/jet/jet_text.h"

#include "common/failure.h"

namespace tolvex::jet {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void malformed(std::string_view text, const std::string &why)
{
    throw Failure(errors::ProviderFailure,
                  "La cadena de conexión no es válida (" + why + "): " + std::string(text));
}

} // namespace

std::string quoteConnectionValue(std::string_view value)
{
    bool needsQuotes = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    for (char c : value)
        if (c == ';' || c == '=' || c == '"' || c == '\'')
            needsQuotes = true;
    if (!needsQuotes)
        return std::string(value);
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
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
        if (i == n || text[i] == ';') {
            if (!trimmed(rawKey).empty())
                malformed(text, "falta «=» tras «" + std::string(trimmed(rawKey)) + "»");
            ++i;
            continue;
        }
        const std::string key = lowerAscii(trimmed(rawKey));
        if (key.empty())
            malformed(text, "hay un valor sin nombre");
        ++i;   // '='

        while (i < n && isBlank(text[i]))
            ++i;
        std::string value;
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            // Quoted: everything up to the closing quote, a doubled quote
            // standing for one.
            const char quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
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
            while (i < n && isBlank(text[i]))
                ++i;
            if (i < n && text[i] != ';')
                malformed(text, "hay texto tras las comillas de «" + key + "»");
        } else {
            const std::size_t valueStart = i;
            while (i < n && text[i] != ';')
                ++i;
            value = std::string(trimmed(text.substr(valueStart, i - valueStart)));
        }
        if (i < n)
            ++i;   // ';'
        attributes[key] = std::move(value);   // a repeated key: the last one counts
    }
    return attributes;
}

} // namespace tolvex::jet
