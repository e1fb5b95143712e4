/*
 * Runs one child through posix_spawn, its standard error on a pipe, its input and output on
 * /dev/null. The object owns the process id and the pipe's read end; -1 in either means there is
 * none, and the methods test for that before they use it. waitForLine and wait append to the same
 * text, so nothing read by one is lost to the other.
 */
#include "tests/quillo/app/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillo::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return;
    int fds[2];
    // Close-on-exec keeps the pipe out of other children, which could otherwise hold its write end
    // open. The copy that dup2 makes for standard error does not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);

    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's write end has to close as well, or read would never report the end of the
    // stream.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return;
    }
    m_pid = pid;
    m_errorFd = fds[0];
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    if (m_errorFd >= 0)
        ::close(m_errorFd);
}

bool ChildProcess::waitForLine(const std::string& line, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Compares whole lines only. With "a\nwin" unscanned, "a" is compared, m_scanned moves
        // past its newline, and "win" stays until the rest arrives.
        for (std::size_t end; (end = m_error.find('\n', m_scanned)) != std::string::npos;) {
            const bool found = m_error.compare(m_scanned, end - m_scanned, line) == 0;
            m_scanned = end + 1;
            if (found)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (m_errorFd < 0 || left.count() <= 0)
            return false;
        pollfd fd{m_errorFd, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline check above decides.
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(m_errorFd, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(m_errorFd);
            m_errorFd = -1;
            return false;
        }
        m_error.append(buffer, static_cast<std::size_t>(n));
    }
}

void ChildProcess::sendSignal(int signal) const
{
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

int ChildProcess::wait()
{
    if (m_pid <= 0)
        return -1;
    // Keep reading so that a chatty child never blocks on a full pipe.
    if (m_errorFd >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(m_errorFd, buffer, sizeof buffer)) > 0;)
            m_error.append(buffer, static_cast<std::size_t>(n));
        ::close(m_errorFd);
        m_errorFd = -1;
    }
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, 0);
    // Once reaped, the id may be given to another process, so it is forgotten before anything can
    // signal it.
    m_pid = -1;
    return done > 0 ? status : -1;
}

}  // namespace quillo::test
