/*
 * Builds the Windows output that writes each stream block at the file's end, then sends the new
 * end offset through the pipe as an 8-byte little-endian notice; after the first failed write,
 * every block goes through the pipe instead.
 */
#include "reader/output_file.h"

#include "jet/child_process.h"
#include "jet/little_endian.h"

#include <algorithm>
#include <cstdint>
#include <windows.h>

namespace tolvex::jet {

namespace {

bool tell(int notices, std::uint64_t value)
{
    unsigned char notice[8];
    putLittleEndian<8>(notice, value);
    return stream::writeAll(notices, reinterpret_cast<const char *>(notice), sizeof notice);
}

}   // namespace

stream::Writer::Output outputThroughFile(void *file, int notices)
{
    // end and piped are kept in the mutable lambda, so they carry over from one block to the next.
    return [file, notices, end = std::uint64_t(0), piped = false](const char *bytes, std::size_t size) mutable {
        if (piped)
            return stream::writeAll(notices, bytes, size);
        std::uint64_t at = end;
        for (std::size_t done = 0; done < size;) {
            OVERLAPPED where{};
            where.Offset = DWORD(at);
            where.OffsetHigh = DWORD(at >> 32);
            DWORD written = 0;
            // WriteFile takes a DWORD count, so pieces are capped at 1 GiB: a 3 GiB block goes as
            // three writes.
            const DWORD piece = DWORD(std::min<std::size_t>(size - done, 1u << 30));
            if (!WriteFile(file, bytes + done, piece, &written, &where) || written == 0) {
                piped = true;   // the block goes whole through the pipe
                // The whole block goes through the pipe, even a part already in the file, because
                // end was not advanced; the notice comes first.
                return tell(notices, ChildProcess::PipeFromHere) && stream::writeAll(notices, bytes, size);
            }
            at += written;
            done += written;
        }
        end = at;
        return tell(notices, end);
    };
}

}   // namespace tolvex::jet
