/*
 * Runs Telemetry against clients that record what they receive, with an opt-out kept in user
 * defaults. bootstrap() configures the clients once and sets their analytics and crash switches
 * from the stored opt-out. Later calls pass events, screens, issues and log lines on, and the
 * opt-out is read again for each event. Since defaults, clients and telemetry are shared within a
 * test, a test can change the stored value directly and see whether Telemetry notices.
 */
#include "quillo/telemetry/Telemetry.h"

#include "platform/analytics/RecordingClients.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace quillo::telemetry {
namespace {

using analytics::RecordingClients;
using foundation::UserDefaults;

// Configured recording clients; each test decides when to bootstrap.
class TelemetryTest : public test::HomeTest {
protected:
    // Declaration order matters: telemetry is built from defaults and clients, so both must come
    // before it and are destroyed after it.
    UserDefaults defaults{home() / "defaults.json"};
    RecordingClients clients;
    Telemetry telemetry{defaults, clients};
};

TEST_F(TelemetryTest, WithoutTheConfigurationFileNothingIsSent)
{
    // Must come before bootstrap(), which is where the missing file makes a difference. The other
    // tests leave this alone and do get configured.
    clients.setHasConfigurationFile(false);
    telemetry.bootstrap();

    telemetry.log(Telemetry::Event::openedTool("scan"));
    telemetry.screen("Home");
    telemetry.recordIssue("storage", "disk full");
    telemetry.breadcrumb("APNs registration failed");

    EXPECT_FALSE(clients.isConfigured());
    EXPECT_EQ(clients.configureCalls(), 0);
    EXPECT_TRUE(clients.events().empty());
    EXPECT_TRUE(clients.errors().empty());
    EXPECT_TRUE(clients.logLines().empty());
    // A bootstrap that configures nothing leaves the switches alone.
    EXPECT_FALSE(clients.analyticsCollection().has_value());
    EXPECT_FALSE(clients.crashCollection().has_value());
}

TEST_F(TelemetryTest, ConfiguredClientsReceiveTheExactEvent)
{
    telemetry.bootstrap();
    ASSERT_TRUE(clients.isConfigured());
    // The switch is an optional: unset differs from both true and false, so this shows that
    // bootstrap really set it.
    EXPECT_EQ(clients.analyticsCollection(), true);
    EXPECT_EQ(clients.crashCollection(), true);

    telemetry.log(Telemetry::Event::madeDocument(3, "document"));
    telemetry.log(Telemetry::Event::signedDocument());
    telemetry.screen("Home");

    // The order of the calls is kept. A screen arrives as an ordinary event, "screen_view", with
    // its name as a parameter, and an event without payload has an empty map.
    const std::vector<RecordingClients::LoggedEvent> want = {
        {"made_document", {{"pages", std::int64_t{3}}, {"tool", std::string("document")}}},
        {"signed_document", {}},
        {"screen_view", {{"screen_name", std::string("Home")}}},
    };
    EXPECT_EQ(clients.events(), want);
}

TEST_F(TelemetryTest, ASecondBootstrapDoesNothing)
{
    telemetry.bootstrap();
    // Changed behind the switches' back: a second bootstrap must not apply it.
    defaults.set(Telemetry::kDisabledKey, true);
    telemetry.bootstrap();
    EXPECT_EQ(clients.configureCalls(), 1);
    // The stored opt-out would make this false if the second call applied it.
    EXPECT_EQ(clients.analyticsCollection(), true);
}

TEST_F(TelemetryTest, BootstrapAppliesAnOptOutSetInAnEarlierRun)
{
    defaults.set(Telemetry::kDisabledKey, true);
    telemetry.bootstrap();
    // False, not unset: with an opt-out the clients are still configured and then explicitly
    // switched off.
    EXPECT_EQ(clients.analyticsCollection(), false);
    EXPECT_EQ(clients.crashCollection(), false);
}

TEST_F(TelemetryTest, TheOptOutDropsEventsScreensAndIssuesButNotLogLines)
{
    telemetry.bootstrap();
    // Written straight to the defaults, so the clients' own switches are still on. What is dropped
    // below is dropped by Telemetry itself.
    defaults.set(Telemetry::kDisabledKey, true);

    telemetry.log(Telemetry::Event::openedTool("scan"));
    telemetry.screen("Home");
    telemetry.recordIssue("storage", "disk full");
    telemetry.breadcrumb("APNs registration failed");

    EXPECT_TRUE(clients.events().empty());
    EXPECT_TRUE(clients.errors().empty());
    EXPECT_EQ(clients.logLines(), std::vector<std::string>{"APNs registration failed"});
}

TEST_F(TelemetryTest, IsEnabledIsTheNegationOfTheStoredOptOut)
{
    EXPECT_TRUE(telemetry.isEnabled()) << "absent counts as not disabled";

    defaults.set(Telemetry::kDisabledKey, "yes");
    EXPECT_TRUE(telemetry.isEnabled()) << "a text is not a Boolean";

    telemetry.setEnabled(false);
    // The stored value is the opposite of the argument, since the key means disabled. It also
    // replaces the text stored above with a real Boolean.
    EXPECT_EQ(defaults.getJson(Telemetry::kDisabledKey), foundation::Json(true));
    EXPECT_FALSE(telemetry.isEnabled());
    // No bootstrap ran in this test, so setEnabled sets both switches on its own.
    EXPECT_EQ(clients.analyticsCollection(), false);
    EXPECT_EQ(clients.crashCollection(), false);

    telemetry.setEnabled(true);
    // Enabling stores false and doesn't remove the key.
    EXPECT_EQ(defaults.getJson(Telemetry::kDisabledKey), foundation::Json(false));
    EXPECT_EQ(clients.analyticsCollection(), true);
    EXPECT_EQ(clients.crashCollection(), true);
}

TEST_F(TelemetryTest, TheOptOutIsReadAtEveryCall)
{
    telemetry.bootstrap();
    defaults.set(Telemetry::kDisabledKey, true);
    telemetry.log(Telemetry::Event::openedTool("one"));
    // Removing the key enables logging again at once, without a restart or setEnabled. Of the two
    // events only "two" may arrive.
    defaults.remove(Telemetry::kDisabledKey);
    telemetry.log(Telemetry::Event::openedTool("two"));
    // Fatal, because the next line indexes the first event.
    ASSERT_EQ(clients.events().size(), 1u);
    EXPECT_EQ(clients.events()[0].parameters.at("tool"), analytics::ParameterValue(std::string("two")));
}

TEST_F(TelemetryTest, AnIssueCarriesTheDomainASmallStableCodeAndTheMessage)
{
    telemetry.bootstrap();
    // Reported twice with the same text so that the two codes can be compared below.
    telemetry.recordIssue("storage", "The volume is out of space.");
    telemetry.recordIssue("storage", "The volume is out of space.");

    const auto errors = clients.errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].domain, "com.orvik.quillo.storage");
    EXPECT_EQ(errors[0].localizedDescription, "The volume is out of space.");
    EXPECT_GE(errors[0].code, 0);
    EXPECT_LE(errors[0].code, 999);
    // The same domain and message must give the same code, so that repeats can be grouped.
    EXPECT_EQ(errors[0].code, errors[1].code);
}

TEST_F(TelemetryTest, IssueCodesStayInRangeForManyMessages)
{
    // Codes run from 0 to 999, so 2000 messages must share some: a code is no unique key for a
    // message. The lower bound also catches a negative remainder.
    for (int i = 0; i < 2000; ++i) {
        const auto error = Telemetry::issue("x", "message " + std::to_string(i));
        ASSERT_GE(error.code, 0);
        ASSERT_LE(error.code, 999);
    }
}

}  // namespace
}  // namespace quillo::telemetry
