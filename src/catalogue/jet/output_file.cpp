/*
 * Builds, for Windows, a writer output that puts each block into `file` at successive offsets,
 * then reports the new end to the `notices` descriptor as an 8-byte little-endian number. The
 * first file write that fails or writes nothing switches the output for good. It sends the
 * ChildProcess::PipeFromHere notice, and then that block and every later one go whole through
 * `notices`.
 */
#include "catalogue/jet/output_file.h"

#ifdef _WIN32
#include "catalogue/jet/child_process.h"

#include <algorithm>
#include <cstdint>
#include <io.h>
#include <windows.h>

namespace tolvex::jet {

namespace {

bool writeAll(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        // Each piece is capped at 1 GiB so the count fits _write's unsigned size and its int
        // result.
        const int n = _write(fd, bytes, unsigned(std::min<std::size_t>(size, 1u << 30)));
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

bool tell(int notices, std::uint64_t value)
{
    char notice[8];
    for (int i = 0; i < 8; ++i)
        notice[i] = char((value >> (8 * i)) & 0xff);
    return writeAll(notices, notice, sizeof notice);
}

}   // namespace

stream::Writer::Output outputThroughFile(void *file, int notices)
{
    return [file, notices, end = std::uint64_t(0), piped = false](const char *bytes, std::size_t size) mutable {
        if (piped)
            return writeAll(notices, bytes, size);
        // Writing starts from the end of the last fully written block, so a block that fails
        // partway is resent whole through the pipe rather than resumed.
        std::uint64_t at = end;
        for (std::size_t done = 0; done < size;) {
            OVERLAPPED where{};
            where.Offset = DWORD(at);
            where.OffsetHigh = DWORD(at >> 32);
            DWORD written = 0;
            const DWORD piece = DWORD(std::min<std::size_t>(size - done, 1u << 30));
            if (!WriteFile(file, bytes + done, piece, &written, &where) || written == 0) {
                piped = true;   // the block goes whole through the pipe
                return tell(notices, ChildProcess::PipeFromHere) && writeAll(notices, bytes, size);
            }
            at += written;
            done += written;
        }
        end = at;
        return tell(notices, end);
    };
}

}   // namespace tolvex::jet

#endif
