// tolvex-jet-reader [--output-file=HANDLE] FILE TABLE
//
// Reads one table of a Jet/ACE file and writes its columns and rows to the
// standard output in the format of pipe_stream.h (on Windows, with
// --output-file, to the inherited file of that handle instead, telling the
// standard output where it got to: see ChildProcess::Output). The viewer runs it so
// that a damaged file that crashes or hangs the database library takes this
// process down, not the viewer. A file that can be judged damaged gives a
// Failure frame and exit code 0; exit code 2 is a wrong command line.

#include "reader/program.h"

#include "jet/in_process_read.h"
#include "jet/read_failures.h"
#include "common/failure.h"

#include <cstdio>
#include <exception>
#include <new>

namespace tolvex::jet {

int runReader(const std::vector<std::string> &arguments, const std::function<stream::Writer::Output(int out)> &through)
{
    if (arguments.size() != 3) {
        std::fprintf(stderr, "uso: %s ARCHIVO TABLA\n", arguments.empty() ? "tolvex-jet-reader" : arguments[0].c_str());
        return 2;
    }
    const std::string &path = arguments[1];
    const int out = takeStandardOutput();
    if (out < 0)
        return 3;
    stream::Writer writer = through ? stream::Writer(through(out)) : stream::Writer(out);
    try {
        readTableInProcess(path, arguments[2], writer);
        writer.end();
    } catch (const Failure &failure) {
        writer.failure(failure.number(), failure.description());
    } catch (const std::bad_alloc &) {
        writer.failure(errors::OutOfMemory, "No hay memoria suficiente para leer el archivo " + quoted(path) + ".");
    } catch (const std::exception &error) {
        writer.failure(errors::ProviderFailure, "No se puede leer el archivo " + quoted(path) + ": " + error.what());
    }
    return writer.flush() ? 0 : 4;
}

}   // namespace tolvex::jet
