/*
 * Checks the service clients that write to the log: a configuration file is noticed on disk,
 * configuring is a separate step, and events and errors are logged while collection is on. The
 * fixture routes log messages into a list of strings, which the last test compares whole with the
 * lines it expects.
 */
#include "platform/analytics/Analytics.h"

#include "platform/foundation/Log.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace quillo::analytics {
namespace {

class LocalServiceClientsTest : public test::HomeTest {
protected:
    void SetUp() override
    {
        // The sink keeps a pointer to this fixture, so TearDown has to replace it before the
        // fixture is destroyed.
        foundation::setLogSink([this](foundation::LogLevel, std::string_view category, std::string_view message) {
            lines.push_back(std::string(category) + ": " + std::string(message));
        });
    }
    void TearDown() override { foundation::setLogSink({}); }

    std::vector<std::string> lines;
};

TEST_F(LocalServiceClientsTest, TheConfigurationFileDecidesWhetherThereIsOne)
{
    const auto file = home() / std::string(kServiceConfigurationFileName);
    LocalServiceClients clients(file);
    EXPECT_FALSE(clients.hasConfigurationFile());
    // The same clients object is asked after each change, so its answer must follow the disk and
    // not what was there at construction.
    std::filesystem::create_directory(file);
    EXPECT_FALSE(clients.hasConfigurationFile()) << "a folder is not a configuration file";
    std::filesystem::remove(file);
    std::ofstream(file) << "{}";
    EXPECT_TRUE(clients.hasConfigurationFile());
    // The file's presence alone configures nothing; that takes the call to configure().
    EXPECT_FALSE(clients.isConfigured());
    clients.configure();
    EXPECT_TRUE(clients.isConfigured());
}

TEST_F(LocalServiceClientsTest, TheSystemClientsLookBesideTheProgram)
{
    // The test program ships no configuration file, so the app's clients
    // stay unconfigured here, as in a build without one.
    EXPECT_EQ(LocalServiceClients::defaultConfigurationFile().filename(), kServiceConfigurationFileName);
    EXPECT_FALSE(ServiceClients::system().hasConfigurationFile());
    EXPECT_FALSE(ServiceClients::system().isConfigured());
}

TEST_F(LocalServiceClientsTest, ConfiguredClientsWriteToTheLogWhileCollecting)
{
    LocalServiceClients clients(home() / "none.json");
    clients.configure();
    // Drops whatever was logged up to here, so the comparison below covers only the calls that
    // follow.
    lines.clear();
    clients.analytics().logEvent("made_document", {{"pages", std::int64_t{3}}, {"tool", std::string("document")}});
    clients.crashReporter().recordError({"com.orvik.quillo.storage", 42, "disk full"});
    clients.analytics().setCollectionEnabled(false);
    clients.crashReporter().setCollectionEnabled(false);
    clients.analytics().logEvent("opened_tool", {{"tool", std::string("scan")}});
    clients.crashReporter().appendLog("APNs registration failed");

    const std::vector<std::string> want = {
        "Analytics: made_document pages=3 tool=document",
        "CrashReporter: com.orvik.quillo.storage 42: disk full",
    };
    EXPECT_EQ(lines, want);
}

}  // namespace
}  // namespace quillo::analytics
