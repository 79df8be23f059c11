#pragma once

#include "jet/pipe_stream.h"

namespace tolvex::jet {

#ifdef _WIN32
// The reader program's side of ChildProcess::Output::ThroughFile: an output
// for stream::Writer that writes each block into `file` (a handle) after
// the last, then tells `notices` (a C runtime descriptor, the pipe) where
// the file ends now. Once the file takes no more (a full disk), the block
// and all later ones go through `notices` itself, after
// ChildProcess::PipeFromHere.
stream::Writer::Output outputThroughFile(void *file, int notices);
#endif

}   // namespace tolvex::jet
