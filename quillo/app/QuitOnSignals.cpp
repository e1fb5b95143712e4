/*
 * Turns SIGINT and SIGTERM into a byte on each of two pipes, one read by the Qt event loop and one
 * by a watchdog thread. The handler finds the pipes through file-level globals, so the constructor
 * opens them before installing it and the destructor closes them only after the old handlers are
 * back. The loop side calls quit(), while the watchdog side runs the callback and then waits on a
 * condition variable for the destructor.
 */
#include "quillo/app/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace quillo::app {

namespace {

constexpr std::array kSignals{SIGINT, SIGTERM};

// The write ends the handler uses; -1 when no instance is installed.
volatile sig_atomic_t gWriteEnd = -1;
volatile sig_atomic_t gWatchdogEnd = -1;
volatile sig_atomic_t gReceived = 0;

extern "C" void onQuitSignal(int signal)
{
    // write() may change errno, and the interrupted code may be about to read its own value.
    const int saved = errno;
    gReceived = 1;
    const auto byte = static_cast<unsigned char>(signal);
    // Non-blocking: when a pipe is full a quit is already pending.
    for (const int fd : {static_cast<int>(gWriteEnd), static_cast<int>(gWatchdogEnd)}) {
        if (fd >= 0)
            [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

// Stays at one heap address, because the watchdog uses a raw pointer to it until the destructor
// has joined the thread.
struct QuitOnSignals::Saved {
    int pipe[2] = {-1, -1};
    std::array<struct sigaction, kSignals.size()> previous{};
    // The watchdog: woken by the first signal, it waits out the deadline
    // unless the instance goes first.
    int watchdogPipe[2] = {-1, -1};
    std::mutex mutex;
    std::condition_variable ended;
    bool destroyed = false;
    std::thread watchdog;
};

QuitOnSignals::QuitOnSignals(std::chrono::milliseconds deadline, std::function<void()> onQuit, QObject* parent)
    : QObject(parent), m_saved(std::make_unique<Saved>())
{
    if (gWriteEnd >= 0)
        throw std::logic_error("QuitOnSignals is already installed");
    if (::pipe2(m_saved->pipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(m_saved->watchdogPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    ::fcntl(m_saved->watchdogPipe[1], F_SETFL, O_NONBLOCK);
    gReceived = 0;
    gWriteEnd = m_saved->pipe[1];
    gWatchdogEnd = m_saved->watchdogPipe[1];
    m_saved->watchdog = std::thread([saved = m_saved.get(), deadline, onQuit = std::move(onQuit)] {
        unsigned char byte = 0;
        ssize_t got = 0;
        // One byte means a signal came. A result of 0 means the destructor closed the write end,
        // and then onQuit does not run.
        do {
            got = ::read(saved->watchdogPipe[0], &byte, 1);
        } while (got < 0 && errno == EINTR);
        if (got == 1 && onQuit)
            onQuit();
        std::unique_lock lock(saved->mutex);
        if (saved->destroyed)
            return;
        // The predicate is checked under the mutex, so a spurious wakeup does not end the wait and
        // an earlier notification is not missed.
        if (!saved->ended.wait_for(lock, deadline, [saved] { return saved->destroyed; }))
            ::_exit(kForcedExitCode);
    });

    m_notifier = new QSocketNotifier(m_saved->pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &m_saved->previous[i]);
}

QuitOnSignals::~QuitOnSignals()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &m_saved->previous[i], nullptr);
    // Cleared before the pipes close, since their descriptor numbers can be reused for other files
    // afterwards.
    gWriteEnd = -1;
    gWatchdogEnd = -1;
    {
        std::lock_guard lock(m_saved->mutex);
        m_saved->destroyed = true;
    }
    m_saved->ended.notify_all();
    ::close(m_saved->watchdogPipe[1]);  // wakes a watchdog still waiting for a signal
    m_saved->watchdog.join();
    ::close(m_saved->watchdogPipe[0]);
    delete m_notifier;
    ::close(m_saved->pipe[0]);
    ::close(m_saved->pipe[1]);
}

bool QuitOnSignals::received() const { return gReceived != 0; }

void QuitOnSignals::drain()
{
    unsigned char buffer[64];
    bool quit = false;
    // Emptied completely, because the notifier fires again while bytes remain. The pipe is
    // non-blocking, so the last read fails instead of hanging the loop.
    while (::read(m_saved->pipe[0], buffer, sizeof buffer) > 0)
        quit = true;
    if (quit)
        QCoreApplication::quit();
}

}  // namespace quillo::app
