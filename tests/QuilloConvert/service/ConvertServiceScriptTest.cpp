// scripts/convert-service, as scripts/run starts it beside the app: the
// service in the background on 127.0.0.1, its address and key in the app's
// settings, its process id printed.

#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace quillo::test {
namespace {

std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The script's shell reads the service's log for its address while the
// service's own shell is still making that log: on a loaded machine it may
// come first and find no log at all. Here the log is made half a second
// late every time (a preloaded open that waits), and the script still
// starts the service and says where it is.
TEST(ConvertServiceScript, StartsTheServiceWhenItsLogIsMadeLate)
{
    // The service the script leaves running becomes this process's child,
    // so that it is stopped and reaped here.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const TestHome home;
    const auto output = home.path() / "convert-service.start";
    // A sanitized service finds the preloaded module ahead of its runtime,
    // which it is told to allow.
    const char* const sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (sanitizer ? std::string(sanitizer) + ":" : "") + "verify_asan_link_order=0";
    const int script = startProcess({"env", "LD_PRELOAD=" QUILLO_SLOW_LOG_START, asanOptions,
                                     "QUILLO_HOME=" + home.path().string(),
                                     std::string(QUILLO_SOURCE_TREE) + "/scripts/convert-service",
                                     QUILLO_CONVERT_SERVICE_EXECUTABLE},
                                    output);
    ASSERT_GT(script, 0);
    const int status = waitForExit(script);
    const std::string said = readAll(output);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << ":\n" << said;
    std::istringstream lines(said);
    int service = 0;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            service = std::stoi(line);
    ASSERT_GT(service, 0) << said;
    EXPECT_EQ(::kill(service, 0), 0) << "the service runs";
    const std::string log = readAll(home.path() / "Caches" / "convert-service.log");
    EXPECT_NE(log.find("listening on http://127.0.0.1:"), std::string::npos) << log;
    const std::string settings = readAll(home.path() / "Preferences" / "defaults.json");
    EXPECT_NE(settings.find("\"QuilloConvertBaseURL\": \"http://127.0.0.1:"), std::string::npos) << settings;
    stopProcess(service);
}

}  // namespace
}  // namespace quillo::test
