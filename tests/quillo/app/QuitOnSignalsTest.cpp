#include "quillo/app/QuitOnSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <thread>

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

// A quit that does not finish (the loop or a teardown stuck behind a render
// that never ends) still ends the process soon after the signal.
TEST(QuitOnSignalsDeathTest, AQuitThatHangsEndsTheProcessAtTheDeadline)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            QuitOnSignals quitOnSignals(500ms);
            ::raise(SIGTERM);
            // Stuck: the loop never runs again and the instance is never destroyed.
            std::this_thread::sleep_for(60s);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(QuitOnSignals::kForcedExitCode), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// The quit's own work runs at the signal, also while the loop is stuck: here
// it ends the process cleanly before the watchdog would.
TEST(QuitOnSignalsDeathTest, TheQuitWorkRunsAtTheSignalWhileTheLoopIsStuck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QuitOnSignals quitOnSignals(60s, [] { std::_Exit(3); });
            ::raise(SIGTERM);
            std::this_thread::sleep_for(60s);  // stuck: only the quit's work can end this
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(QuitOnSignalsTest, TellsWhetherAQuitSignalArrived)
{
    QuitOnSignals quitOnSignals;
    EXPECT_FALSE(quitOnSignals.received());
    QTimer::singleShot(0, [&] { ::raise(SIGINT); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(quitOnSignals.received());
}

TEST(QuitOnSignalsTest, OnlyOneInstanceAtATime)
{
    QuitOnSignals first;
    EXPECT_THROW(QuitOnSignals second, std::logic_error);
}

}  // namespace
}  // namespace quillo::app
