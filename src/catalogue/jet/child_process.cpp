#include "catalogue/jet/child_process.h"

#include <algorithm>
#include <memory>
#include <chrono>
#include <system_error>

#ifdef _WIN32
#include "catalogue/jet/little_endian.h"
#include "common/wide_text.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

namespace tolvex::jet {

#ifdef _WIN32

namespace {

// One argument quoted the way the C runtime splits a command line.
void appendQuoted(std::wstring &line, const std::wstring &argument)
{
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

[[noreturn]] void throwLastError(const char *what)
{
    throw std::system_error(int(GetLastError()), std::system_category(), what);
}

// A pipe whose read end can be waited on with a time limit: anonymous pipes
// cannot be read overlapped, so this is a named pipe of this process's own,
// with a random name nobody else can know in advance and a single instance
// (a pipe someone made first under that name makes the creation fail).
void createPipe(HANDLE &readEnd, HANDLE &writeEnd, SECURITY_ATTRIBUTES &inheritable)
{
    static std::atomic<unsigned long> serial = 0;
    std::random_device random;   // the system's generator
    const std::wstring name = L"\\\\.\\pipe\\tolvex-jet-reader-" + std::to_wstring(GetCurrentProcessId()) + L"-"
                              + std::to_wstring(++serial) + L"-" + std::to_wstring(random()) + L"-"
                              + std::to_wstring(random());
    readEnd = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                               1 << 20, 0, nullptr);
    if (readEnd == INVALID_HANDLE_VALUE)
        throwLastError("CreateNamedPipe");
    writeEnd = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writeEnd == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(readEnd);
        throw std::system_error(int(error), std::system_category(), "CreateFile (pipe)");
    }
}

// An output file for the program, which it inherits: in the temporary
// folder, under a name nobody can know in advance, opened by this process
// alone (a file of that name made first makes the creation fail) and gone
// once both processes close it. INVALID_HANDLE_VALUE when none can be made.
HANDLE createOutputFile(SECURITY_ATTRIBUTES &inheritable)
{
    static std::atomic<unsigned long> serial = 0;
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return INVALID_HANDLE_VALUE;
    std::random_device random;
    const std::wstring name = std::wstring(folder, length) + L"tolvex-jet-reader-"
                              + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial) + L"-"
                              + std::to_wstring(random()) + std::to_wstring(random()) + L".tmp";
    return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inheritable, CREATE_NEW,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

}   // namespace

// The read in flight: it goes on into its own buffer when a wait times out,
// and what it brought that the caller had no room for is handed out next.
struct ChildProcess::PendingRead
{
    OVERLAPPED overlapped{};
    static constexpr std::size_t Size = 1 << 20;
    // Not cleared: only the pages a read fills are touched.
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(Size);
    bool inFlight = false;
    std::size_t from = 0;   // bytes read but not yet handed out: [from, to)
    std::size_t to = 0;
};

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &arguments, Output output)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    createPipe(readEnd, writeEnd, inherit);
    HANDLE readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (readDone == nullptr) {
        const DWORD error = GetLastError();
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        throw std::system_error(int(error), std::system_category(), "CreateEvent");
    }
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    HANDLE file = output == Output::ThroughFile ? createOutputFile(inherit) : INVALID_HANDLE_VALUE;

    std::wstring line;
    appendQuoted(line, widen(program));
    if (file != INVALID_HANDLE_VALUE) {
        line += L' ';
        appendQuoted(line, widen(OutputFileOption + std::to_string(reinterpret_cast<std::uintptr_t>(file))));
    }
    for (const std::string &argument : arguments) {
        line += L' ';
        appendQuoted(line, widen(argument));
    }

    // The program inherits its pipe and the null device, and nothing else
    // of this process's inheritable handles.
    HANDLE inherited[3] = {writeEnd};
    DWORD inheritedCount = 1;
    for (HANDLE h : {nul, file})
        if (h != INVALID_HANDLE_VALUE)
            inherited[inheritedCount++] = h;
    SIZE_T attributesSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributesSize);
    std::vector<char> attributes(attributesSize);
    auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    const bool listed = InitializeProcThreadAttributeList(list, 1, 0, &attributesSize)
                        && UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                     inheritedCount * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul;
    startup.StartupInfo.hStdOutput = writeEnd;
    startup.StartupInfo.hStdError = nul;
    startup.lpAttributeList = listed ? list : nullptr;
    PROCESS_INFORMATION info{};
    const std::wstring path = widen(program);
    // A console program, which needs no console: its standard handles are
    // given. DETACHED_PROCESS spares the start (and end) of a console host
    // for it, which CREATE_NO_WINDOW would start, hidden.
    const BOOL started = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        DETACHED_PROCESS | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
                                        nullptr, &startup.StartupInfo, &info);
    const DWORD error = GetLastError();
    if (listed)
        DeleteProcThreadAttributeList(list);
    CloseHandle(writeEnd);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!started) {
        CloseHandle(readEnd);
        CloseHandle(readDone);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        throw std::system_error(int(error), std::system_category(), "CreateProcess");
    }
    CloseHandle(info.hThread);
    if (file != INVALID_HANDLE_VALUE)
        m_file = file;
    m_process = info.hProcess;
    m_output = readEnd;
    m_readDone = readDone;
    m_read = new PendingRead;
    m_read->overlapped.hEvent = readDone;
}

ChildProcess::~ChildProcess()
{
    if (!m_waited) {
        kill();
        wait();
    }
    if (m_read->inFlight) {
        // Its buffer goes with it: the read has to be over first.
        DWORD n = 0;
        CancelIoEx(m_output, &m_read->overlapped);
        GetOverlappedResult(m_output, &m_read->overlapped, &n, TRUE);
    }
    delete m_read;
    if (m_file != nullptr)
        CloseHandle(m_file);
    CloseHandle(m_readDone);
    CloseHandle(m_output);
    CloseHandle(m_process);
}

ChildProcess::Read ChildProcess::read(char *buffer, std::size_t size, int timeoutMs, std::size_t &got)
{
    if (m_file == nullptr)
        return readPipe(buffer, size, timeoutMs, got);
    got = 0;
    for (;;) {
        if (m_handedOut < m_announced) {
            // Read at an offset: the file's own position is shared with the
            // program's handle.
            OVERLAPPED at{};
            at.Offset = DWORD(m_handedOut);
            at.OffsetHigh = DWORD(m_handedOut >> 32);
            const std::uint64_t wanted = std::min<std::uint64_t>({size, m_announced - m_handedOut, 1u << 30});
            DWORD n = 0;
            if (!ReadFile(static_cast<HANDLE>(m_file), buffer, DWORD(wanted), &n, &at) || n == 0)
                return Read::End;   // the file holds less than the program said
            m_handedOut += n;
            got = n;
            return Read::Data;
        }
        if (m_piped) {
            if (m_pipedAhead.empty())
                return readPipe(buffer, size, timeoutMs, got);
            got = std::min(size, m_pipedAhead.size());
            std::memcpy(buffer, m_pipedAhead.data(), got);
            m_pipedAhead.erase(0, got);
            return Read::Data;
        }
        char notices[512];
        std::size_t noticed = 0;
        const Read outcome = readPipe(notices, sizeof notices, timeoutMs, noticed);
        if (outcome != Read::Data)
            return outcome;
        takeNotices(notices, noticed);
    }
}

void ChildProcess::takeNotices(const char *bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        m_notice[m_noticeBytes++] = static_cast<unsigned char>(bytes[i]);
        if (m_noticeBytes < sizeof m_notice)
            continue;
        const std::uint64_t end = le64(m_notice);
        m_noticeBytes = 0;
        if (end == PipeFromHere) {
            m_piped = true;
            m_pipedAhead.assign(bytes + i + 1, size - i - 1);
            return;
        }
        m_announced = std::max(m_announced, end);
    }
}

ChildProcess::Read ChildProcess::readPipe(char *buffer, std::size_t size, int timeoutMs, std::size_t &got)
{
    got = 0;
    PendingRead &r = *m_read;
    if (r.from == r.to && !r.inFlight) {
        // A new read; it may be done at once.
        ResetEvent(m_readDone);
        r.overlapped.Offset = r.overlapped.OffsetHigh = 0;
        DWORD n = 0;
        if (ReadFile(m_output, r.buffer.get(), DWORD(PendingRead::Size), &n, &r.overlapped)) {
            r.from = 0;
            r.to = n;
        } else if (GetLastError() == ERROR_IO_PENDING) {
            r.inFlight = true;
        } else {
            return Read::End;   // the program closed its end (or the pipe broke)
        }
    }
    if (r.inFlight) {
        // The system signals the event when data comes or the other end
        // closes: nothing to poll.
        const DWORD waited = WaitForSingleObject(m_readDone, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
        if (waited == WAIT_TIMEOUT)
            return Read::Timeout;
        DWORD n = 0;
        const BOOL done = GetOverlappedResult(m_output, &r.overlapped, &n, FALSE);
        r.inFlight = false;
        if (!done)
            return Read::End;
        r.from = 0;
        r.to = n;
    }
    const std::size_t count = std::min(size, r.to - r.from);
    std::memcpy(buffer, r.buffer.get() + r.from, count);
    r.from += count;
    got = count;
    return Read::Data;
}

ChildProcess::Exit ChildProcess::wait()
{
    Exit exit;
    waitFor(-1, exit);
    return exit;
}

bool ChildProcess::waitFor(int timeoutMs, Exit &exit)
{
    if (!m_waited) {
        if (WaitForSingleObject(m_process, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs)) != WAIT_OBJECT_0)
            return false;
        m_waited = true;
        DWORD code = 0;
        GetExitCodeProcess(m_process, &code);
        // Exceptions (access violations and the like) end a program with an
        // NTSTATUS error code.
        m_exit.crashed = (code & 0xC0000000u) == 0xC0000000u;
        m_exit.code = int(code);
    }
    exit = m_exit;
    return true;
}

void ChildProcess::kill()
{
    TerminateProcess(m_process, 1);
}

#else

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &arguments, Output)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
#ifdef F_SETPIPE_SZ
    // A bigger pipe lets the program write a large block at a time: fewer
    // switches between the two processes (the default is 64 KB).
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
#endif

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        throw std::system_error(error, std::generic_category(), "posix_spawn");
    }
    m_pid = pid;
    m_output = fds[0];
}

ChildProcess::~ChildProcess()
{
    if (!m_waited) {
        kill();
        wait();
    }
    ::close(m_output);
}

ChildProcess::Read ChildProcess::read(char *buffer, std::size_t size, int timeoutMs, std::size_t &got)
{
    got = 0;
    pollfd fd{m_output, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&fd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;   // (the wait starts again: a signal storm only delays the verdict)
        if (ready == 0)
            return Read::Timeout;
        break;
    }
    for (;;) {
        const ssize_t n = ::read(m_output, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Read::End;
        got = std::size_t(n);
        return Read::Data;
    }
}

ChildProcess::Exit ChildProcess::wait()
{
    Exit exit;
    waitFor(-1, exit);
    return exit;
}

bool ChildProcess::waitFor(int timeoutMs, Exit &exit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_waited) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (done < 0 && errno == EINTR)
            continue;
        if (done == m_pid || done < 0) {
            m_waited = true;
            if (WIFSIGNALED(status)) {
                m_exit.crashed = true;
                m_exit.code = WTERMSIG(status);
            } else if (WIFEXITED(status)) {
                m_exit.code = WEXITSTATUS(status);
            }
            break;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        sleepUntilExit(int(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
    }
    exit = m_exit;
    return true;
}

void ChildProcess::sleepUntilExit(int timeoutMs)
{
#ifdef SYS_pidfd_open
    // The process's own descriptor becomes readable when it exits: a wait
    // that ends at once, with no polling.
    const int pidfd = int(::syscall(SYS_pidfd_open, m_pid, 0));
    if (pidfd >= 0) {
        pollfd fd{pidfd, POLLIN, 0};
        ::poll(&fd, 1, timeoutMs);   // interrupted or not, the caller looks again
        ::close(pidfd);
        return;
    }
#endif
    // A kernel without process descriptors (before Linux 5.3).
    ::usleep(1000);
}

void ChildProcess::kill()
{
    if (!m_waited)
        ::kill(m_pid, SIGKILL);
}

#endif

}   // namespace tolvex::jet
