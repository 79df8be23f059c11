#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvex::jet {

// A program started with arguments, whose standard output is read through a
// pipe; its standard input is empty and its standard error discarded. The
// destructor kills the program if it still runs and collects it.
class ChildProcess
{
public:
    // How the program's output comes. ThroughFile, on Windows: the program
    // is given `--output-file=HANDLE` before its arguments, an inherited
    // temporary file (deleted once both ends close it); it writes its output
    // there from offset 0 and, after each piece, the end offset of all it
    // wrote, as 8 little-endian bytes, to its standard output; read() hands
    // out the file's bytes. A program that cannot write the file any more
    // (a full disk) tells PipeFromHere and sends the rest of its output
    // through the pipe. Under Wine every byte of a pipe goes through the
    // Wine server, a file's bytes do not. Elsewhere (and when no temporary
    // file can be made) the output comes through the pipe.
    enum class Output { Pipe, ThroughFile };
    static constexpr const char *OutputFileOption = "--output-file=";
    static constexpr std::uint64_t PipeFromHere = ~std::uint64_t(0);

    // Throws std::system_error when the program cannot be started.
    ChildProcess(const std::string &program, const std::vector<std::string> &arguments, Output output = Output::Pipe);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    enum class Read { Data, End, Timeout };
    // Waits up to timeoutMs for output; `got` is how many bytes arrived.
    Read read(char *buffer, std::size_t size, int timeoutMs, std::size_t &got);

    struct Exit
    {
        bool crashed = false;   // ended by a signal (an exception on Windows)
        int code = 0;           // exit code, or the signal's number
    };
    // Waits for the program to end.
    Exit wait();
    // The same for at most timeoutMs; false when it still runs then.
    bool waitFor(int timeoutMs, Exit &exit);
    void kill();

private:
#ifdef _WIN32
    Read readPipe(char *buffer, std::size_t size, int timeoutMs, std::size_t &got);
    // Takes the end offsets the program wrote to its pipe; what follows
    // PipeFromHere is output, kept for read().
    void takeNotices(const char *bytes, std::size_t size);

    void *m_file = nullptr;          // ThroughFile: the output's file
    std::uint64_t m_announced = 0;   // bytes the program said the file holds
    std::uint64_t m_handedOut = 0;
    unsigned char m_notice[8] = {};
    std::size_t m_noticeBytes = 0;
    bool m_piped = false;       // the rest comes through the pipe
    std::string m_pipedAhead;   // output read with the notices
    void *m_process = nullptr;
    void *m_output = nullptr;     // the read end of a named pipe, read overlapped
    void *m_readDone = nullptr;   // event of the read in flight
    struct PendingRead;
    PendingRead *m_read = nullptr;
#else
    // Sleeps until the process exits or `timeoutMs` pass.
    void sleepUntilExit(int timeoutMs);

    int m_pid = -1;
    int m_output = -1;
#endif
    bool m_waited = false;
    Exit m_exit;
};

}   // namespace tolvex::jet
