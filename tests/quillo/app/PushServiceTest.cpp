/*
 * Runs a PushService against a fake notification centre and a fake messaging client, and checks
 * topics, registration, the permission question and links from tapped notifications. The fakes
 * count or record the calls that reach them, and a test sets their fields to choose the answers.
 * The language comes from a callback that reads a fixture member, so a test can change it between
 * two calls. Coroutines are run to their end with syncWait, while the refresh that configure()
 * starts needs test::runMain() before its effects are checked.
 */
#include "quillo/app/PushService.h"

#include "tests/quillo/app/ShellFakes.h"
#include "tests/support/TestHome.h"

#include "platform/analytics/RecordingClients.h"
#include "platform/foundation/UserDefaults.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quillo::app {
namespace {

class FakeCenter final : public NotificationCenter {
public:
    concurrency::Task<AuthorizationStatus> authorizationStatus() override
    {
        ++reads;
        co_return status;
    }
    concurrency::Task<bool> requestAuthorization(int options) override
    {
        // Stored before the throw, so a test can still check the options of a request that failed.
        askedOptions = options;
        if (throws)
            throw std::runtime_error("no notification service");
        // A grant also changes the status that authorizationStatus() reports, so a refresh after
        // the request reads authorized. A refusal leaves the status as it was.
        if (grants)
            status = AuthorizationStatus::authorized;
        co_return grants;
    }
    void registerForRemoteNotifications() override { ++registrations; }

    AuthorizationStatus status = AuthorizationStatus::notDetermined;
    bool grants = true;
    bool throws = false;
    int askedOptions = 0;
    int reads = 0;
    int registrations = 0;
};

class FakeMessaging final : public PushMessagingClient {
public:
    void setAPNSToken(const std::vector<unsigned char>& bytes) override { token = bytes; }
    // Both kinds of call go into one list, told apart by their sign, so a comparison also checks
    // the order of subscribing and unsubscribing.
    void subscribe(const std::string& topic) override { calls.push_back("+" + topic); }
    void unsubscribe(const std::string& topic) override { calls.push_back("-" + topic); }
    std::vector<unsigned char> token;
    std::vector<std::string> calls;
};

class PushServiceTest : public quillo::test::HomeTest {
protected:
    // The body runs after the members below are built, so push receives clients that are not
    // configured yet. The service has to look at them when configure() is called, not when it is
    // constructed.
    PushServiceTest() { clients.configure(); }

    foundation::UserDefaults defaults{home() / "defaults.json"};
    analytics::RecordingClients clients;
    FakeCenter center;
    FakeMessaging messaging;
    std::string language = "en";
    // Declared last because it is given the members above; they are built before it and destroyed
    // after it.
    PushService push{center, messaging, clients, defaults, [this] { return language; }};
};

TEST_F(PushServiceTest, TopicsFollowTheLanguageOnceAllowed)
{
    struct Case {
        const char* name;
        const char* language;
        AuthorizationStatus status;
        std::vector<std::string> want;
    };
    // Languages other than Arabic fall back to English: "fr" and "" both give +lang_en and
    // -lang_ar. A provisional permission counts as allowed. The language not in use is
    // unsubscribed, so a switch does not leave both topics active.
    const Case cases[] = {
        {"Arabic", "ar", AuthorizationStatus::authorized, {"+all", "+lang_ar", "-lang_en"}},
        {"English", "en", AuthorizationStatus::authorized, {"+all", "+lang_en", "-lang_ar"}},
        {"French", "fr", AuthorizationStatus::provisional, {"+all", "+lang_en", "-lang_ar"}},
        {"no language", "", AuthorizationStatus::authorized, {"+all", "+lang_en", "-lang_ar"}},
        {"denied subscribes nothing", "ar", AuthorizationStatus::denied, {}},
        {"not determined subscribes nothing", "ar", AuthorizationStatus::notDetermined, {}},
    };
    push.configure();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messaging.calls.clear();
        language = c.language;
        center.status = c.status;
        // The refresh must come before updateTopics(), which goes by the status the service read
        // last. The exact comparison below also shows that the two calls together produce one set
        // of topic calls.
        concurrency::syncWait(push.refreshStatus());
        push.updateTopics();
        EXPECT_EQ(messaging.calls, c.want);
    }
}

TEST_F(PushServiceTest, NothingHappensWhenTheClientsAreNotConfigured)
{
    // The fixture's clients are already configured, so this test needs its own.
    analytics::RecordingClients unconfigured;
    PushService off(center, messaging, unconfigured, defaults, [] { return std::string("en"); });
    off.configure();
    test::runMain();
    EXPECT_FALSE(off.isConfigured());
    EXPECT_EQ(center.reads, 0);
    // With permission granted, the missing configuration is the one reason left for the topic list
    // to stay empty.
    center.status = AuthorizationStatus::authorized;
    concurrency::syncWait(off.refreshStatus());
    off.updateTopics();
    EXPECT_TRUE(messaging.calls.empty());
}

TEST_F(PushServiceTest, ConfiguresOnceAndRegistersWhenAllowed)
{
    center.status = AuthorizationStatus::provisional;
    push.configure();
    push.configure();
    test::runMain();
    EXPECT_TRUE(push.isConfigured());
    EXPECT_EQ(center.reads, 1) << "a second configure starts no second refresh";
    EXPECT_EQ(center.registrations, 1);
    EXPECT_EQ(push.status(), AuthorizationStatus::provisional);
}

TEST_F(PushServiceTest, AskingRecordsItFirstAndAFailureCountsAsRefusal)
{
    EXPECT_TRUE(push.canAsk());
    center.throws = true;
    EXPECT_FALSE(concurrency::syncWait(push.requestAuthorization()));
    EXPECT_TRUE(defaults.getBool("push.hasAsked", false));
    EXPECT_FALSE(push.canAsk()) << "asked once, even though the status is still not determined";
    EXPECT_EQ(push.status(), AuthorizationStatus::notDetermined);
    EXPECT_EQ(center.askedOptions, 7);

    // canAsk() is false by now, yet requestAuthorization() still asks: the recorded flag informs
    // callers and does not block the request.
    center.throws = false;
    QSignalSpy status(&push, &PushService::statusChanged);
    EXPECT_TRUE(concurrency::syncWait(push.requestAuthorization()));
    EXPECT_EQ(push.status(), AuthorizationStatus::authorized);
    EXPECT_GE(status.count(), 1);
    EXPECT_EQ(center.registrations, 2) << "the refresh registers, and a grant registers again";
}

TEST_F(PushServiceTest, ATappedNotificationLeavesItsLinkOnlyWhenItIsAURL)
{
    struct Case {
        const char* name;
        foundation::Json userInfo;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"no link", foundation::Json::object(), std::nullopt},
        {"a number", foundation::Json{{"link", 42}}, std::nullopt},
        {"an empty string", foundation::Json{{"link", ""}}, std::nullopt},
        {"a string with a space", foundation::Json{{"link", "quillo://open?doc=a b"}}, std::nullopt},
        {"a link of the app", foundation::Json{{"link", "quillo://files"}}, "quillo://files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so an empty result cannot be confused with a link left from the
        // case before.
        push.setPendingLink(std::nullopt);
        push.didReceive(c.userInfo);
        EXPECT_EQ(push.pendingLink(), c.want);
    }
    EXPECT_EQ(push.willPresent(), 19);
}

TEST_F(PushServiceTest, TheDeviceTokenGoesToTheMessagingClient)
{
    push.setAPNSToken({1, 2, 3});
    EXPECT_EQ(messaging.token, (std::vector<unsigned char>{1, 2, 3}));
}

}  // namespace
}  // namespace quillo::app
