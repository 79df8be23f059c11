#pragma once

// The heap in use, as the GNU C library counts it, for tests that check
// that memory does not grow with repeated work. Under the sanitizers the
// figures are the sanitizer's, and its leak check at exit judges instead:
// TOLVEX_HEAP_FIGURES is defined only where the figure means something.

#include <cstddef>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TOLVEX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVEX_UNDER_ASAN 1
#endif
#endif
#if defined(__GLIBC__) && !defined(TOLVEX_UNDER_ASAN)
#define TOLVEX_HEAP_FIGURES 1
#endif

namespace fixtures {

// Bytes in use on the heap, big blocks mapped on their own included; 0
// where TOLVEX_HEAP_FIGURES is not defined.
inline std::size_t heapInUse()
{
#ifdef TOLVEX_HEAP_FIGURES
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

}   // namespace fixtures
