#pragma once

#include "jet/raw_table.h"

#include <string>

namespace tolvex::jet {

// The Jet file engine's entry point, and the viewer's end of the pipe to the
// reader program.

// Reads every row of one user table of a Jet/ACE file, in stored order, with
// the failures of readTableInProcess (in_process_read.h).
//
// The database library is not safe on damaged files (it can crash or loop),
// so when a reader program is set the rows are read by that program, in a
// process of its own and under a time limit; a crash, a hang or a garbled
// answer becomes a Failure naming the file. Without one the read runs here.
void readTable(const std::string &path, const std::string &table, RowSink &sink);

// The reader program readTable starts; empty (the default) reads in process.
void setReaderProgram(const std::string &program);
// The reader program's file name in `folder` (the program's own folder).
std::string readerProgramIn(const std::string &folder);

// How long the reader program may go without sending anything, and how long
// a whole read may take (a big file keeps sending rows, a stuck one does not).
struct ReaderLimits
{
    int silenceMs = 5000;
    int totalMs = 300000;
};
void setReaderLimits(const ReaderLimits &limits);

}   // namespace tolvex::jet
