#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

// Files named by UTF-8 paths, the same on every system: on Windows through
// the wide-character functions (a folder such as "C:\Datos\Año 2024" opens
// whatever the ANSI code page), elsewhere as the bytes they are.
namespace tolvex::jet {

std::filesystem::path nativePath(const std::string &utf8);

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens for reading in binary mode; null with errno set when it cannot.
FilePtr openForReading(const std::string &utf8);

// What tells one state of a file from another: a file written again, or
// another file put in its place, differs in one of these.
struct FileStamp
{
    std::uint64_t volume = 0;   // device, or the volume's serial number
    std::uint64_t file = 0;     // inode, or the file index
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;   // since 1970, in nanoseconds
    std::int64_t changedNs = 0;    // the file's own data or attributes

    bool operator==(const FileStamp &) const = default;
};

// The file's stamp, taken through an open file (which makes a network file
// system look at the file again rather than answer from what it remembers).
bool stampOf(const std::string &utf8, FileStamp &stamp);

}   // namespace tolvex::jet
