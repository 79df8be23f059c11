#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tolvex {

// Asks the system to back a big buffer with huge pages where it can (Linux
// with transparent huge pages in "madvise" mode): filling a fresh buffer of
// tens of megabytes otherwise takes one page fault per 4 KB, and on a
// virtual machine those faults cost more than the copying itself. Only the
// whole 2 MB pages inside [data, data + bytes) are concerned; elsewhere, or
// for a small buffer, nothing happens. It changes no content.
inline void adviseHugePages(const void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t Huge = std::uintptr_t(2) << 20;
    if (data == nullptr || bytes < 2 * Huge)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + Huge - 1) & ~(Huge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(Huge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}   // namespace tolvex
