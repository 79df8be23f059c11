#pragma once

#include "jet/raw_table.h"

#include <string>

// The read of a Jet file in this process: what the reader program runs (and
// the fuzz target, and the viewer when no reader program is set).
namespace tolvex::jet {

// Checks cheaply, without the database library, that `path` names a readable
// regular file that starts like a Jet or ACE database (page 0 header).
// Throws tolvex::Failure (errors::ProviderFailure) naming the file.
void checkJetFile(const std::string &path);

// Reads every row of one user table of a Jet/ACE file, in stored order.
// Throws tolvex::Failure, with the file (and the table) named in a Spanish
// description, when the file cannot be read, the table does not exist
// (errors::NoSuchTable) or fewer rows arrive than the table declares.
void readTableInProcess(const std::string &path, const std::string &table, RowSink &sink);

}   // namespace tolvex::jet
