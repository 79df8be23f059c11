/*
 * Starts the program with posix_spawn, its standard input and error on /dev/null and its output on
 * a pipe whose read end this object keeps; the Output choice is not used here, so output always
 * comes through the pipe. read polls that end with a time limit and then reads once. waitFor reaps
 * the child with waitpid, blocking or polling until a deadline, and records the exit once in
 * m_exit for later calls and the destructor.
 */
#include "jet/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>

extern char **environ;

namespace tolvex::jet {

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &arguments, Output)
{
    int fds[2];
    // Both ends close on exec, so the child keeps only the copy that dup2 puts on descriptor 1,
    // and programs spawned later inherit neither end.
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
    // Without the "p" variant the program must be a path; it is not searched for in PATH. The
    // error comes back as the result, not in errno.
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's copy of the write end is closed next; while it stays open, read would never see
    // the end of the output.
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
    // An unwaited child is killed and reaped first, so no zombie is left behind.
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
        // A negative timeout waits without limit; after EINTR the whole timeout starts over.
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
        // Zero bytes means the program closed its end; a failed read also counts as End.
        if (n <= 0)
            return Read::End;
        // A single read may bring fewer bytes than size.
        got = std::size_t(n);
        return Read::Data;
    }
}

bool ChildProcess::waitFor(int timeoutMs, Exit &exit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_waited) {
        int status = 0;
        // A negative timeout blocks until the child ends; otherwise WNOHANG returns 0 while it
        // still runs.
        const pid_t done = ::waitpid(m_pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (done < 0 && errno == EINTR)
            continue;
        // A waitpid failure other than EINTR also ends the wait; status is then 0, so the exit
        // reads as code 0, not crashed.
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
        // The rest is rounded up: with 0.3 ms left, the sleep is 1 ms, not 0, so the loop does not
        // spin.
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
    // Once the child is reaped its pid may belong to another process, so the signal goes only
    // before that.
    if (!m_waited)
        ::kill(m_pid, SIGKILL);
}

}   // namespace tolvex::jet
