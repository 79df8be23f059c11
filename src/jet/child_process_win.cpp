#include "jet/child_process.h"

#include "jet/little_endian.h"
#include "common/wide_text.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace tolvex::jet {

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

}   // namespace tolvex::jet
