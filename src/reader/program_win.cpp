// The reader program's Windows part (see program.h).

#include "reader/program.h"

#include "jet/child_process.h"
#include "reader/output_file.h"
#include "common/wide_text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tolvex::jet {

namespace {

// The arguments as UTF-8. The C runtime hands main() the ANSI code page,
// which cannot hold every path: the program starts at wmain() instead,
// which gets them as the system has them.
std::vector<std::string> utf8Arguments(int argc, wchar_t **argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(narrow(argv[i]));
    return arguments;
}

// The output file's handle given as --output-file=HANDLE, or null. The
// handle must be a file on disk.
HANDLE outputFile(std::vector<std::string> &arguments)
{
    const std::string option = ChildProcess::OutputFileOption;
    if (arguments.size() < 2 || arguments[1].compare(0, option.size(), option) != 0)
        return nullptr;
    char *end = nullptr;
    const std::string number = arguments[1].substr(option.size());
    const unsigned long long value = std::strtoull(number.c_str(), &end, 10);
    arguments.erase(arguments.begin() + 1);
    const HANDLE file = reinterpret_cast<HANDLE>(std::uintptr_t(value));
    if (number.empty() || *end != '\0' || GetFileType(file) != FILE_TYPE_DISK)
        return INVALID_HANDLE_VALUE;
    return file;
}

int run(int argc, wchar_t **argv)
{
    std::vector<std::string> arguments = utf8Arguments(argc, argv);
    const HANDLE file = outputFile(arguments);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "%s: no es un archivo de salida\n", ChildProcess::OutputFileOption);
        return 2;
    }
    if (file == nullptr)
        return runReader(arguments);
    return runReader(arguments, [file](int out) { return outputThroughFile(file, out); });
}

}   // namespace

int takeStandardOutput()
{
    std::fflush(stdout);
    _setmode(1, _O_BINARY);
    const int out = _dup(1);
    const int null = _open("NUL", _O_WRONLY);
    if (null >= 0) {
        _dup2(null, 1);
        _close(null);
    }
    return out;
}

}   // namespace tolvex::jet

int wmain(int argc, wchar_t **argv)
{
    return tolvex::jet::run(argc, argv);
}
