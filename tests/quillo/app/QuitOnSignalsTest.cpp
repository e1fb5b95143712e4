#include "quillo/app/QuitOnSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

namespace quillo::app {
namespace {

using namespace std::chrono_literals;

struct Case {
    const char* name;
    int signal;
};
constexpr Case kSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};

TEST(QuitOnSignalsTest, SignalEndsTheLoopWithExitCodeZero)
{
    for (const auto& c : kSignals) {
        SCOPED_TRACE(c.name);
        QuitOnSignals quitOnSignals;
        QTimer::singleShot(0, [&] { ::raise(c.signal); });
        // Ends a loop that never quits, so that the failure shows as 7.
        QTimer::singleShot(60s, [] { QCoreApplication::exit(7); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
}

// Catches a handler left behind: after the app's loop is gone the signal must
// do again what it did before.
TEST(QuitOnSignalsTest, RestoresThePreviousHandlers)
{
    for (const auto& c : kSignals) {
        SCOPED_TRACE(c.name);
        struct sigaction before {};
        ::sigaction(c.signal, nullptr, &before);
        {
            QuitOnSignals quitOnSignals;
            struct sigaction during {};
            ::sigaction(c.signal, nullptr, &during);
            EXPECT_NE(during.sa_handler, before.sa_handler);
        }
        struct sigaction after {};
        ::sigaction(c.signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

TEST(QuitOnSignalsTest, OnlyOneInstanceAtATime)
{
    QuitOnSignals first;
    EXPECT_THROW(QuitOnSignals second, std::logic_error);
}

}  // namespace
}  // namespace quillo::app
