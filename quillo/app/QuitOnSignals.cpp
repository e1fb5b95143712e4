#include "quillo/app/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace quillo::app {

namespace {

constexpr std::array kSignals{SIGINT, SIGTERM};

// The write end the handler uses; -1 when no instance is installed.
volatile sig_atomic_t gWriteEnd = -1;

extern "C" void onQuitSignal(int signal)
{
    const int saved = errno;
    const int fd = gWriteEnd;
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        // Non-blocking: when the pipe is full a quit is already pending.
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

struct QuitOnSignals::Saved {
    int pipe[2] = {-1, -1};
    std::array<struct sigaction, kSignals.size()> previous{};
};

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent), m_saved(std::make_unique<Saved>())
{
    if (gWriteEnd >= 0)
        throw std::logic_error("QuitOnSignals is already installed");
    if (::pipe2(m_saved->pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    gWriteEnd = m_saved->pipe[1];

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
    gWriteEnd = -1;
    delete m_notifier;
    ::close(m_saved->pipe[0]);
    ::close(m_saved->pipe[1]);
}

void QuitOnSignals::drain()
{
    unsigned char buffer[64];
    bool quit = false;
    while (::read(m_saved->pipe[0], buffer, sizeof buffer) > 0)
        quit = true;
    if (quit)
        QCoreApplication::quit();
}

}  // namespace quillo::app
