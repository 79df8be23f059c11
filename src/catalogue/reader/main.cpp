// tolvex-jet-reader [--output-file=HANDLE] FILE TABLE
//
// Reads one table of a Jet/ACE file and writes its columns and rows to the
// standard output in the format of reader_stream.h (on Windows, with
// --output-file, to the inherited file of that handle instead, telling the
// standard output where it got to: see ChildProcess::Output). The viewer runs it so
// that a damaged file that crashes or hangs the database library takes this
// process down, not the viewer. A file that can be judged damaged gives a
// Failure frame and exit code 0; exit code 2 is a wrong command line.

#include "catalogue/jet/child_process.h"
#include "catalogue/jet/jet_reader.h"
#include "catalogue/jet/output_file.h"
#include "catalogue/jet/read_failures.h"
#include "catalogue/jet/reader_stream.h"
#include "common/failure.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include "common/wide_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The stream goes to a copy of the standard output; the standard output
// itself is pointed at the null device, because the library prints
// diagnostics (even hex dumps) there.
int takeStandardOutput()
{
    std::fflush(stdout);
#ifdef _WIN32
    _setmode(1, _O_BINARY);
    const int out = _dup(1);
    const int null = _open("NUL", _O_WRONLY);
    if (null >= 0) {
        _dup2(null, 1);
        _close(null);
    }
#else
    const int out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, 1);
        ::close(null);
    }
#endif
    return out;
}

// The arguments as UTF-8. On Windows the C runtime hands main() the ANSI
// code page, which cannot hold every path: the program starts at wmain()
// instead, which gets them as the system has them.
#ifdef _WIN32
std::vector<std::string> utf8Arguments(int argc, wchar_t **argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(tolvex::narrow(argv[i]));
    return arguments;
}
#else
std::vector<std::string> utf8Arguments(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}
#endif

#ifdef _WIN32
// The output file's handle given as --output-file=HANDLE, or null. The
// handle must be a file on disk.
HANDLE outputFile(std::vector<std::string> &arguments)
{
    const std::string option = tolvex::jet::ChildProcess::OutputFileOption;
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
#endif

}   // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t **argv)
#else
int main(int argc, char **argv)
#endif
{
    std::vector<std::string> arguments = utf8Arguments(argc, argv);
#ifdef _WIN32
    const HANDLE file = outputFile(arguments);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "%s: no es un archivo de salida\n", tolvex::jet::ChildProcess::OutputFileOption);
        return 2;
    }
#endif
    if (arguments.size() != 3) {
        std::fprintf(stderr, "uso: %s ARCHIVO TABLA\n", arguments.empty() ? "tolvex-jet-reader" : arguments[0].c_str());
        return 2;
    }
    const std::string &path = arguments[1];
    const int out = takeStandardOutput();
    if (out < 0)
        return 3;
#ifdef _WIN32
    tolvex::jet::stream::Writer writer = file != nullptr
                                             ? tolvex::jet::stream::Writer(tolvex::jet::outputThroughFile(file, out))
                                             : tolvex::jet::stream::Writer(out);
#else
    tolvex::jet::stream::Writer writer(out);
#endif
    try {
        tolvex::jet::readTableInProcess(path, arguments[2], writer);
        writer.end();
    } catch (const tolvex::Failure &failure) {
        writer.failure(failure.number(), failure.description());
    } catch (const std::bad_alloc &) {
        writer.failure(tolvex::errors::OutOfMemory,
                       "No hay memoria suficiente para leer el archivo " + tolvex::jet::quoted(path) + ".");
    } catch (const std::exception &error) {
        writer.failure(tolvex::errors::ProviderFailure,
                       "No se puede leer el archivo " + tolvex::jet::quoted(path) + ": " + error.what());
    }
    return writer.flush() ? 0 : 4;
}
