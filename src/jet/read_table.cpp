// readTable: the read of a table in the reader program, under a time limit,
// or in this process when no reader program is set.

#include "jet/read_table.h"

#include "jet/child_process.h"
#include "jet/in_process_read.h"
#include "jet/read_failures.h"
#include "jet/pipe_stream.h"
#include "common/failure.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tolvex::jet {

namespace {

// Guards programSetting() and limitsSetting; readTable copies both under this lock, so a setter
// called during a read only affects later reads.
std::mutex settingsMutex;
std::string &programSetting()
{
    static std::string program;
    return program;
}
ReaderLimits limitsSetting;

std::string seconds(int ms)
{
    // Rounds up to whole seconds: 1500 ms reads "2 segundos", 1000 ms "1 segundo", 1 ms "1
    // segundo".
    const int s = (ms + 999) / 1000;
    return std::to_string(s) + (s == 1 ? " segundo" : " segundos");
}

std::string signalName(int number)
{
#ifdef _WIN32
    char hex[16];
    // On Windows a crash code is shown as 0x followed by eight hex digits; elsewhere it is the
    // signal number in decimal.
    std::snprintf(hex, sizeof hex, "0x%08X", unsigned(number));
    return std::string("excepción ") + hex;
#else
    return "señal " + std::to_string(number);
#endif
}

[[noreturn]] void cannotRead(const std::string &path, const std::string &why)
{
    throw Failure(errors::ProviderFailure, "No se puede leer el archivo " + quoted(path) + ": " + why);
}

void readIsolated(const std::string &program, const ReaderLimits &limits, const std::string &path,
                  const std::string &table, RowSink &sink)
{
    std::optional<ChildProcess> child;
    try {
        // Built inside try so that a start failure becomes a Failure carrying the system's
        // message; optional because construction can throw before any child exists.
        child.emplace(program, std::vector<std::string>{path, table}, ChildProcess::Output::ThroughFile);
    } catch (const std::system_error &error) {
        cannotRead(path, "no se puede iniciar el lector " + quoted(program) + " (" + error.code().message() + ").");
    }

    using Clock = std::chrono::steady_clock;
    // One deadline for the whole read, while the silence limit restarts with each read of the
    // pipe.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.totalMs);
    stream::Reader reader(sink);
    // Not cleared: only the pages a read fills are touched (a small
    // catalogue's answer is a few kilobytes).
    constexpr std::size_t BufferSize = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    bool garbled = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            child->kill();
            cannotRead(path, "la lectura superó el límite de " + seconds(limits.totalMs)
                                 + "; el archivo puede estar dañado.");
        }
        std::size_t got = 0;
        // Waits at most the silence limit, or less when the deadline is nearer: with 3000 ms left
        // and a 5000 ms silence limit it waits 3000 ms.
        const auto outcome = child->read(buffer.get(), BufferSize, int(std::min<long long>(left, limits.silenceMs)),
                                         got);
        if (outcome == ChildProcess::Read::Timeout) {
            // A timeout that used up all the remaining time belongs to the total limit, not to
            // silence; the next pass sees left <= 0 and reports that instead.
            if (left <= limits.silenceMs)
                continue;   // the overall limit speaks next
            child->kill();
            cannotRead(path, "no respondió en " + seconds(limits.silenceMs) + "; el archivo puede estar dañado.");
        }
        if (outcome == ChildProcess::Read::End)
            break;
        try {
            // Only Garbled is caught here; the loop is left so the child is killed and waited on
            // before the failure is raised.
            reader.feed(buffer.get(), got);
        } catch (const stream::Garbled &) {
            garbled = true;
            break;
        }
        // (The reader's own Failure, or one of the sink, goes up as it is;
        // the child is killed on the way.)
    }

    if (garbled) {
        child->kill();
        child->wait();
        cannotRead(path, "la respuesta del lector está dañada; el archivo puede estar dañado.");
    }
    // The output is closed: the program is ending, or should be.
    ChildProcess::Exit exit;
    // The end of output does not mean the process has exited, so its exit is awaited for at most
    // the silence limit.
    if (!child->waitFor(limits.silenceMs, exit)) {
        child->kill();
        cannotRead(path, "no respondió en " + seconds(limits.silenceMs) + "; el archivo puede estar dañado.");
    }
    // Checked before the exit code, because a crash's code is a signal or exception number, not a
    // status.
    if (exit.crashed)
        cannotRead(path, "el lector terminó de forma anormal (" + signalName(exit.code)
                             + "); el archivo puede estar dañado.");
    if (exit.code != 0)
        cannotRead(path, "el lector terminó con el código " + std::to_string(exit.code) + ".");
    // A clean exit with no End frame still means rows may be missing.
    if (!reader.finished())
        cannotRead(path, "la respuesta del lector está incompleta; el archivo puede estar dañado.");
}

}   // namespace

void setReaderProgram(const std::string &program)
{
    std::lock_guard lock(settingsMutex);
    programSetting() = program;
}

std::string readerProgramIn(const std::string &folder)
{
#ifdef _WIN32
    const char *name = "tolvex-jet-reader.exe";
    const char separator = '\\';
#else
    const char *name = "tolvex-jet-reader";
    const char separator = '/';
#endif
    // An empty folder gives the bare file name.
    if (folder.empty())
        return name;
    // '/' also counts as a trailing separator on Windows: "C:/bin/" gives
    // "C:/bin/tolvex-jet-reader.exe", "C:\bin" gives "C:\bin\tolvex-jet-reader.exe".
    return folder.back() == separator || folder.back() == '/' ? folder + name : folder + separator + name;
}

void setReaderLimits(const ReaderLimits &limits)
{
    std::lock_guard lock(settingsMutex);
    limitsSetting = limits;
}

void readTable(const std::string &path, const std::string &table, RowSink &sink)
{
    std::string program;
    ReaderLimits limits;
    {
        std::lock_guard lock(settingsMutex);
        program = programSetting();
        limits = limitsSetting;
    }
    // No reader program set: the library reads the table in this process, with no time limit.
    if (program.empty()) {
        readTableInProcess(path, table, sink);
        return;
    }
    // What can be told without the library is told here, without a process.
    checkJetFile(path);
    // Only reached after checkJetFile returned, so a file it rejects never starts a process.
    readIsolated(program, limits, path, table, sink);
}

}   // namespace tolvex::jet
