/*
 * Starts the app as a separate process on Qt's offscreen platform and judges it from outside: by
 * lines on its standard error, its exit status and the files under its home. Each test waits for
 * the "window shown" line before it sends a signal or starts another process, because only then is
 * start-up known to have got that far. A later start is expected to hand its request to the app
 * already running and exit with 0, so the first process is kept alive meanwhile and ended with
 * SIGTERM.
 */
#include "tests/quillo/app/ChildProcess.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace quillo::test {
namespace {

using namespace std::chrono_literals;

// Generous: the window shows in well under a second; this only ends a hang.
constexpr auto kStartTimeout = 120s;

class AppProcessTest : public HomeTest { };

TEST_F(AppProcessTest, ShowsItsWindowOffscreenAndQuitsCleanlyWhenAsked)
{
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {
        {"SIGTERM, as from kill or a session ending", SIGTERM},
        {"SIGINT, as from Ctrl-C in a terminal", SIGINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each signal gets a process of its own. It is local to the round, so an assertion that
        // leaves the test early still kills and reaps it.
        ChildProcess app({QUILLO_APP_EXECUTABLE, "-platform", "offscreen"});
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(app.waitForLine("quillo: window shown", kStartTimeout)) << app.errorOutput();

        app.sendSignal(c.signal);
        const int status = app.wait();
        // The exit code has a meaning only after a normal exit, so death by the signal itself is
        // ruled out first. An app without a SIGTERM handler would fail here.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << app.errorOutput();
        EXPECT_EQ(WEXITSTATUS(status), 0) << app.errorOutput();
    }
}

TEST_F(AppProcessTest, ClearsTheWorkspaceAtLaunch)
{
    // What a crashed run leaves: an output, a vault page in a folder of its own.
    const auto workspace = home() / "tmp" / "workspace";
    std::filesystem::create_directories(workspace / "vault");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the app starts.
    std::ofstream(workspace / "Compressed.pdf") << "%PDF-1.7 left over";
    std::ofstream(workspace / "vault" / "page-1.jpg") << "left over";

    ChildProcess app({QUILLO_APP_EXECUTABLE, "-platform", "offscreen"});
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.waitForLine("quillo: window shown", kStartTimeout)) << app.errorOutput();
    EXPECT_FALSE(std::filesystem::exists(workspace / "Compressed.pdf"));
    EXPECT_FALSE(std::filesystem::exists(workspace / "vault"));

    // A second start only hands over its request: the running app's
    // workspace stays as it is.
    std::filesystem::create_directories(workspace);
    std::ofstream(workspace / "In use.pdf") << "%PDF-1.7 in use";
    ChildProcess second({QUILLO_APP_EXECUTABLE, "-platform", "offscreen"});
    ASSERT_TRUE(second.started());
    // Waiting for the second process to end gives it its whole run in which to touch the
    // workspace; only after that does the file's survival prove anything.
    EXPECT_EQ(WEXITSTATUS(second.wait()), 0) << second.errorOutput();
    EXPECT_TRUE(std::filesystem::exists(workspace / "In use.pdf"));

    app.sendSignal(SIGTERM);
    EXPECT_EQ(WEXITSTATUS(app.wait()), 0) << app.errorOutput();
}

}  // namespace
}  // namespace quillo::test

namespace quillo::test {
namespace {

using namespace std::chrono_literals;

class ShellProcessTest : public HomeTest { };

TEST_F(ShellProcessTest, ASecondStartHandsItsLinkToTheRunningApp)
{
    ChildProcess app({QUILLO_APP_EXECUTABLE, "-platform", "offscreen"});
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.waitForLine("quillo: window shown", 120s)) << app.errorOutput();
    // waitForLine goes on after the last line it matched, so successive waits also fix an order:
    // this line must come after the window line, and the flow line further down after this one.
    ASSERT_TRUE(app.waitForLine("quillo[RootTabView] info: showing the introduction", 10s)) << app.errorOutput();

    ChildProcess second({QUILLO_APP_EXECUTABLE, "-platform", "offscreen", "quillo://flow?name=compress"});
    ASSERT_TRUE(second.started());
    const int secondStatus = second.wait();
    ASSERT_TRUE(WIFEXITED(secondStatus)) << second.errorOutput();
    EXPECT_EQ(WEXITSTATUS(secondStatus), 0) << second.errorOutput();
    EXPECT_EQ(second.errorOutput().find("window shown"), std::string::npos) << "the second start shows no window";

    EXPECT_TRUE(app.waitForLine("quillo[ToolRoutes] info: presenting flow compress", 30s)) << app.errorOutput();

    // A link that is not one of the app's reaches it and changes nothing.
    ChildProcess third({QUILLO_APP_EXECUTABLE, "-platform", "offscreen", "quillo://flow?name=shred"});
    // A failed start is caught here too: wait() then returns -1, whose exit status reads as 255.
    EXPECT_EQ(WEXITSTATUS(third.wait()), 0);

    app.sendSignal(SIGTERM);
    const int status = app.wait();
    ASSERT_TRUE(WIFEXITED(status)) << app.errorOutput();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Looked for only after wait() has read the stream to its end; earlier, the line might merely
    // not have arrived yet.
    EXPECT_EQ(app.errorOutput().find("presenting flow shred"), std::string::npos);
}

TEST_F(ShellProcessTest, TheIntroductionShowsOnlyUntilItWasSeen)
{
    {
        std::filesystem::create_directories(home() / "Preferences");
        // The setting has to be on disk before the process starts, as the test expects the very
        // first screen to obey it.
        std::ofstream(home() / "Preferences" / "defaults.json") << R"({"onboarding.seen": true})";
    }
    ChildProcess app({QUILLO_APP_EXECUTABLE, "-platform", "offscreen", "quillo://files"});
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.waitForLine("quillo: window shown", 120s)) << app.errorOutput();
    ASSERT_TRUE(app.waitForLine("quillo[RootTabView] info: following files", 10s)) << app.errorOutput();
    app.sendSignal(SIGTERM);
    EXPECT_EQ(WEXITSTATUS(app.wait()), 0);
    EXPECT_EQ(app.errorOutput().find("showing the introduction"), std::string::npos) << app.errorOutput();
}

}  // namespace
}  // namespace quillo::test
