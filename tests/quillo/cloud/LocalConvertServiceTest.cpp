/*
 * Checks the conversion service that the app runs as a child process of its own, and the choice
 * between it and a service named by the settings or the build. The tests start real processes and
 * judge them by their pid, their files and whether their address answers. A pid of 0 means that no
 * service is running. Files lie under the test's home, and one key file serves successive starts.
 */
#include "quillo/cloud/LocalConvertService.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>

namespace quillo::cloud {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file)
{
    // A file that cannot be opened gives an empty string and no error, so this can also be used to
    // show a log that was perhaps never written.
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LocalConvertServiceTest : public test::HomeTest {
protected:
    // Builds the same paths on each call, so a test can ask again for the key file or the log that
    // its service was given, or change a field in its own copy.
    LocalConvertService::Settings settings() const
    {
        return {QUILLO_CONVERT_SERVICE_EXECUTABLE, home() / "Preferences" / "convert-service.key",
                home() / "Caches" / "convert-service", home() / "Caches" / "convert-service.log"};
    }
};

TEST_F(LocalConvertServiceTest, StartsOnDemandWithAnOwnerOnlyKeyAndStartsAgainOnceItEnded)
{
    LocalConvertService service(settings());
    EXPECT_EQ(service.pid(), 0) << "nothing starts before it is asked for";
    const auto first = service.ensureRunning();
    ASSERT_TRUE(first) << readAll(settings().log);
    ASSERT_TRUE(first->isConfigured());
    EXPECT_TRUE(first->baseURL->starts_with("http://127.0.0.1:")) << *first->baseURL;
    EXPECT_TRUE(localServiceAnswers(*first->baseURL));
    struct stat mode{};
    ASSERT_EQ(::stat(settings().keyFile.c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
    // The file ends in a newline that is not part of the key: 65 bytes on disk for a key of 64
    // characters.
    EXPECT_EQ(readAll(settings().keyFile), first->apiKey + "\n");
    EXPECT_EQ(first->apiKey.size(), 64u);

    // Asked again while it runs: the same service.
    const int pid = service.pid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(service.ensureRunning()->baseURL, first->baseURL);
    EXPECT_EQ(service.pid(), pid);

    // Gone (killed, crashed): the next conversion starts it again, same key.
    ::kill(pid, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The end of a killed process is noticed with a delay, so the pid is asked for every 10 ms
    // until it changes, for at most 10 seconds. The poll call watches no descriptors and serves
    // only as a pause.
    while (service.pid() == pid && std::chrono::steady_clock::now() < deadline)
        ::poll(nullptr, 0, 10);
    ASSERT_EQ(service.pid(), 0) << "the killed service still counts as running";
    const auto again = service.ensureRunning();
    ASSERT_TRUE(again);
    EXPECT_NE(service.pid(), pid);
    EXPECT_EQ(again->apiKey, first->apiKey);
    EXPECT_TRUE(localServiceAnswers(*again->baseURL));

    const int second = service.pid();
    service.stop();
    EXPECT_EQ(service.pid(), 0);
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that has
    // not been waited for still exists, so a failure here means stop has collected it as well.
    EXPECT_NE(::kill(second, 0), 0) << "the service ends when stopped";
    EXPECT_FALSE(localServiceAnswers(*again->baseURL));
}

TEST_F(LocalConvertServiceTest, AProgramThatDoesNotListenIsNoService)
{
    struct Case {
        const char* name;
        fs::path program;
    };
    // Three ways not to become a service: no program at all, one that exits without a word, and
    // one that prints something other than what is expected. Each has to give a reason and leave
    // no pid behind.
    const Case cases[] = {{"missing", fs::path()}, {"ends at once", "/bin/true"}, {"says something else", "/bin/echo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = settings();
        s.program = c.program;
        LocalConvertService service(s);
        std::string why;
        EXPECT_FALSE(service.ensureRunning(&why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(service.pid(), 0);
    }
}

// Which service a conversion uses, from the settings on disk and the build's.
TEST_F(LocalConvertServiceTest, TheSettingsAndTheBuildNameTheServiceBeforeTheAppsOwn)
{
    // Stays alive for the whole test, because one case stores its address as the user's and needs
    // it to answer.
    LocalConvertService running(settings());
    const auto live = running.ensureRunning();
    ASSERT_TRUE(live);
    const std::string dead = "http://127.0.0.1:1";
    struct Case {
        const char* name;
        std::optional<std::string> storedURL;
        std::string builtURL;
        std::optional<std::string> expected;  // nullopt: the app's own service
        bool configured;
    };
    // A remote address is used as named, whereas a loopback one has to answer: the dead port falls
    // back to the app's own service. A user address that is refused gives no configuration at all,
    // and the app's own service does not step in for it.
    const Case cases[] = {
        {"nothing named", std::nullopt, "", std::nullopt, true},
        {"a remote service of the user's", "https://convert.example.org", "", "https://convert.example.org", true},
        {"a remote service of the build", std::nullopt, "https://build.example.org", "https://build.example.org", true},
        {"the user's rejected address", "http://convert.example.org", "", std::nullopt, false},
        {"a local service that answers", *live->baseURL, "", *live->baseURL, true},
        {"a local service that is gone", dead, "", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A settings file for each case keeps the address stored by one from reaching the next.
        const auto file = home() / (std::string(c.name) + ".json");
        foundation::UserDefaults defaults(file);
        if (c.storedURL) {
            defaults.set(CloudConvert::kBaseURLKey, *c.storedURL);
            // The live service gets its real key and other addresses a made-up one.
            defaults.set(CloudConvert::kAPIKeyKey, c.storedURL == live->baseURL ? live->apiKey : "user-key");
        }
        auto own = settings();
        // Keeps the state of this service apart from that of the one already running; the key file
        // and the log stay the same.
        own.stateDir = home() / "own";
        LocalConvertService local(own);
        const auto chosen = currentConvertConfiguration(defaults, c.builtURL, c.builtURL.empty() ? "" : "built-key", &local);
        EXPECT_EQ(chosen.isConfigured(), c.configured);
        // A refused configuration has no address, so the checks below would have nothing to read.
        if (!c.configured)
            continue;
        if (c.expected) {
            EXPECT_EQ(chosen.baseURL, c.expected);
            EXPECT_EQ(local.pid(), 0) << "no service of the app's own starts";
        } else {
            EXPECT_GT(local.pid(), 0);
            // A different address shows that a second service was started and that the running one
            // was not simply picked up.
            EXPECT_NE(chosen.baseURL, live->baseURL);
            EXPECT_TRUE(localServiceAnswers(*chosen.baseURL));
        }
    }
}

}  // namespace
}  // namespace quillo::cloud
