#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillo::test {

// A program started without a shell, its standard error read line by line,
// for tests that talk to a running program (wait for a line, send a signal,
// collect the exit status). Killed and reaped when dropped before `wait()`.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }

    // Reads standard error until a line equal to `line` arrives (true), the
    // stream ends or `timeout` passes (false). Everything read is kept.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);

    void sendSignal(int signal) const;

    // Waits for the exit and returns the raw wait status; -1 when it cannot.
    int wait();

    const std::string& errorOutput() const { return m_error; }

private:
    pid_t m_pid = -1;
    int m_errorFd = -1;
    std::string m_error;
    std::size_t m_scanned = 0;
};

}  // namespace quillo::test
