#pragma once

#include <string>

// How the Jet file engine words its failures (in Spanish, as the program
// shows them): the read in process, at the file level (in_process_read.cpp)
// and the table level (table_decoder.cpp), and the read through the reader
// program all name a file or a table the same way.
namespace tolvex::jet {

// "«text»": how messages quote a file or table name.
std::string quoted(const std::string &text);

// Throws tolvex::Failure (errors::ProviderFailure) saying that the file (and
// the table, when not empty) is damaged, and how.
[[noreturn]] void damaged(const std::string &path, const std::string &table, const std::string &detail);

}   // namespace tolvex::jet
