#include "tests/quillo/app/ChildProcess.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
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
        ChildProcess app({QUILLO_APP_EXECUTABLE, "-platform", "offscreen"});
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(app.waitForLine("quillo: window shown", kStartTimeout)) << app.errorOutput();

        app.sendSignal(c.signal);
        const int status = app.wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << app.errorOutput();
        EXPECT_EQ(WEXITSTATUS(status), 0) << app.errorOutput();
    }
}

}  // namespace
}  // namespace quillo::test
