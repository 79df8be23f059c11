#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tolvex::provider {

// Connection strings of the form  Key=Value;Key=Value. A value that holds
// ';', '=', quotes or outer blanks is written in double quotes, inner double
// quotes doubled, so no text can add or change an attribute.
std::string quoteConnectionValue(std::string_view value);
std::string buildConnectionString(std::string_view provider, std::string_view dataSource);

// The one provider a Connection opens.
inline constexpr std::string_view jetProviderName = "Microsoft.Jet.OLEDB.4.0";
// The connection string of that provider for the file at `path`; the path is
// quoted as a value, so no character of it can add an attribute.
std::string connectionString(std::string_view path);

// Keys are returned lower-cased and trimmed. Throws tolvex::Failure on a
// malformed string (an unterminated quote, say).
std::map<std::string, std::string> parseConnectionString(std::string_view text);

}   // namespace tolvex::provider
