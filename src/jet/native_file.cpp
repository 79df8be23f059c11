/*
 * Names, opens and stamps files given as UTF-8 paths, with one version of each function for
 * Windows and one for other systems. Each version offers a path for std::filesystem, a binary
 * read-only FILE owned by FilePtr, and stampOf, which opens the file, takes its device, file
 * number, size and two times, then closes it again.
 */
#include "jet/native_file.h"

#ifdef _WIN32
#include "common/wide_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tolvex::jet {

#ifdef _WIN32

std::filesystem::path nativePath(const std::string &utf8)
{
    return std::filesystem::path(widen(utf8));
}

FilePtr openForReading(const std::string &utf8)
{
    return FilePtr(_wfopen(widen(utf8).c_str(), L"rb"));
}

namespace {

// FILETIME counts 100 ns from 1601; the stamp counts from 1970.
std::int64_t unixNs(LARGE_INTEGER time)
{
    constexpr std::int64_t from1601To1970 = 116444736000000000LL;
    // The constant is the count of 100 ns ticks between 1601 and 1970. Subtracting it counts from
    // 1970, and multiplying by 100 gives nanoseconds, so a time equal to the constant becomes 0.
    return (time.QuadPart - from1601To1970) * 100;
}

}   // namespace

bool stampOf(const std::string &utf8, FileStamp &stamp)
{
    // Only attributes are asked for, and every share mode is allowed, so a file that another
    // program holds open for writing or deleting can still be stamped.
    const HANDLE file = CreateFileW(widen(utf8).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    // Both queries must succeed. On failure `stamp` keeps its old contents, and the handle is
    // closed either way.
    const bool ok = GetFileInformationByHandle(file, &info)
                    && GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times);
    CloseHandle(file);
    if (ok) {
        stamp.volume = info.dwVolumeSerialNumber;
        stamp.file = std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
        stamp.size = std::int64_t(std::uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
        stamp.modifiedNs = unixNs(times.LastWriteTime);
        stamp.changedNs = unixNs(times.ChangeTime);
    }
    return ok;
}

#else

std::filesystem::path nativePath(const std::string &utf8)
{
    return std::filesystem::path(utf8);
}

FilePtr openForReading(const std::string &utf8)
{
    return FilePtr(std::fopen(utf8.c_str(), "rbe"));   // e: close on exec
}

bool stampOf(const std::string &utf8, FileStamp &stamp)
{
    // O_CLOEXEC keeps the descriptor out of any program started while it is open.
    const int fd = ::open(utf8.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    const bool ok = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (ok) {
        // Seconds times 10^9 plus nanoseconds: 2 s and 5 ns give 2000000005.
        const auto ns = [](const timespec &t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
        // The order follows FileStamp's fields: volume, file, size, modifiedNs, changedNs.
        stamp = {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size), ns(info.st_mtim),
                 ns(info.st_ctim)};
    }
    return ok;
}

#endif

}   // namespace tolvex::jet
