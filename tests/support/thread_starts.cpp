#include "support/thread_starts.h"

#ifdef _WIN32
#include <atomic>
#include <windows.h>

namespace {

std::atomic<int> started{0};

void NTAPI countThreadStart(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_ATTACH)
        started.fetch_add(1, std::memory_order_relaxed);
}

}   // namespace

// Among the thread-local storage callbacks the C runtime's start-up code
// hands to the loader (between its .CRT$XLA and .CRT$XLZ markers).
extern "C" __attribute__((used, section(".CRT$XLF")))
const PIMAGE_TLS_CALLBACK tolvexCountThreadStart = countThreadStart;

int tolvex::test::threadsStarted()
{
    return started.load(std::memory_order_relaxed);
}
#endif
