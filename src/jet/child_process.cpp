#include "jet/child_process.h"

// What the two platforms share; each has a file of its own:
// child_process_win.cpp and child_process_posix.cpp.

namespace tolvex::jet {

ChildProcess::Exit ChildProcess::wait()
{
    Exit exit;
    waitFor(-1, exit);
    return exit;
}

}   // namespace tolvex::jet
