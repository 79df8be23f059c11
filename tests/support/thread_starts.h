#pragma once

#ifdef _WIN32
namespace tolvex::test {

// Threads this process has started since it began (Windows only: every new
// thread runs the program's thread-start callbacks, counted here).
int threadsStarted();

}   // namespace tolvex::test
#endif
