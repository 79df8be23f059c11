#pragma once

#include "jet/pipe_stream.h"

#include <functional>
#include <string>
#include <vector>

// The reader program: program.cpp reads the table and writes the stream;
// each platform has a file of its own (program_win.cpp, program_posix.cpp)
// with the entry point, which hands over the command line in UTF-8, and
// with the handling of the standard output.

namespace tolvex::jet {

// The stream goes to a copy of the standard output, returned (negative
// when none can be made); the standard output itself is pointed at the
// null device, because the library prints diagnostics (even hex dumps)
// there.
int takeStandardOutput();

// Runs the program on its command line (the program's name first) and
// returns its exit code. The stream goes to what `through` makes of the
// copy of the standard output, or, when `through` is empty, to that copy.
int runReader(const std::vector<std::string> &arguments,
              const std::function<stream::Writer::Output(int out)> &through = {});

}   // namespace tolvex::jet
