#pragma once

#include <string>

// How the reader of Jet files words its failures (in Spanish, as the program
// shows them): the file-level reader (jet_reader.cpp), the table-level one
// (table_reader.cpp) and the read through the reader program all name a file
// or a table the same way.
namespace tolvex::jet {

// "«text»": how messages quote a file or table name.
std::string quoted(const std::string &text);

// Throws tolvex::Failure (errors::ProviderFailure) saying that the file (and
// the table, when not empty) is damaged, and how.
[[noreturn]] void damaged(const std::string &path, const std::string &table, const std::string &detail);

}   // namespace tolvex::jet
