/*
 * Drives the onboarding model without real time or a real notification service: the virtual clock
 * moves when a test advances it, and the fake permission answers as it is told. The fixture binds
 * the main executor to the test's thread, so queued work runs when runMain drains it. The tests of
 * the last sheet therefore alternate runMain and clock.advance to step through the pause, the
 * request and the finished signal.
 */
#include "QmlHarness.h"

#include "quillo/design/NotificationPermission.h"
#include "quillo/design/OnboardingModel.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <stdexcept>

namespace quillo::design::test {
namespace {

using namespace std::chrono_literals;

// Answers the permission request when the test says so.
class FakePermission final : public NotificationPermission {
public:
    enum class Answer { grant, refuse, fail };
    Answer answer = Answer::grant;
    int asked = 0;

    // The co_return makes this a coroutine, so the exception goes to the task's promise and is not
    // thrown straight out of the call. The count rises first, so a failing request is counted too.
    concurrency::Task<bool> requestAuthorization() override
    {
        ++asked;
        if (answer == Answer::fail)
            throw std::runtime_error("no notification service");
        co_return answer == Answer::grant;
    }
};

class OnboardingModelTest : public quillo::test::HomeTest {
protected:
    void SetUp() override
    {
        ensureApplication();
        concurrency::MainExecutor::shared().bindToCurrentThread();
    }

    // Runs what is ready and returns; work that waits for the virtual clock stays pending until a
    // test advances it.
    void runMain() { concurrency::MainExecutor::shared().runUntilIdle(); }

    // The clock and the permission belong to the fixture, so they outlive the models that the
    // tests create as locals.
    concurrency::VirtualClock clock;
    FakePermission permission;
};

TEST_F(OnboardingModelTest, StartsOnTheStoredSheetAndStepsForward)
{
    OnboardingModel model(2, clock, &permission);
    EXPECT_EQ(model.page(), 2);
    EXPECT_TRUE(model.showsSkip());
    QSignalSpy page(&model, &OnboardingModel::pageChanged);
    model.advance();
    EXPECT_EQ(model.page(), 3);
    EXPECT_TRUE(model.isLastSheet());
    EXPECT_FALSE(model.showsSkip());
    EXPECT_EQ(page.count(), 1);
    model.setPage(3);
    EXPECT_EQ(page.count(), 1) << "no signal without a change";
    model.setPage(9);
    EXPECT_EQ(model.page(), 3);

    // The starting page is held within 0 to 3: 9 becomes 3, and -3 becomes 0.
    OnboardingModel late(9, clock, &permission);
    EXPECT_EQ(late.page(), 3);
    OnboardingModel early(-3, clock, &permission);
    EXPECT_EQ(early.page(), 0);
}

TEST_F(OnboardingModelTest, ReadsTheStoredPageFromTheDefaults)
{
    struct Case {
        const char* name;
        std::optional<long long> stored;
        int want;
    };
    const Case cases[] = {{"absent", std::nullopt, 0}, {"2", 2, 2}, {"9", 9, 3}, {"-3", -3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a file of its own, so a page stored by one cannot show up in the next, and
        // the absent case begins with none.
        foundation::UserDefaults defaults(home() / (std::string(c.name) + ".json"));
        if (c.stored)
            defaults.set("onboarding.page", static_cast<std::int64_t>(*c.stored));
        OnboardingModel model(defaults, clock, &permission);
        EXPECT_EQ(model.page(), c.want);
    }
    foundation::UserDefaults text(home() / "text.json");
    text.set("onboarding.page", "2");  // not an integer: absent
    EXPECT_EQ(OnboardingModel(text, clock, &permission).page(), 0);
}

TEST_F(OnboardingModelTest, SkipFinishesAtOnceWithoutAsking)
{
    OnboardingModel model(0, clock, &permission);
    QSignalSpy finished(&model, &OnboardingModel::finished);
    model.skip();
    // Read without runMain, so skip has to signal before it returns; there is no pause on this way
    // out.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(model.isSigned());
    EXPECT_EQ(permission.asked, 0);
}

TEST_F(OnboardingModelTest, StartSignsWaitsThenAsksAndFinishesWhateverTheAnswer)
{
    // A refusal or a failing service must not keep the user in the onboarding, so each answer has
    // to end in one finished signal.
    for (auto answer : {FakePermission::Answer::grant, FakePermission::Answer::refuse, FakePermission::Answer::fail}) {
        SCOPED_TRACE(static_cast<int>(answer));
        permission.answer = answer;
        // The three rounds share the fixture's permission, so the count starts again for each.
        permission.asked = 0;
        OnboardingModel model(3, clock, &permission);
        QSignalSpy finished(&model, &OnboardingModel::finished);
        // On the last sheet there is no page to turn to, so advance signs instead.
        model.advance();
        EXPECT_TRUE(model.isSigned());
        // Drained before the clock moves, so that a wait begun by queued work is measured from
        // this moment and not from after the advance.
        runMain();
        clock.advance(500ms);
        runMain();
        EXPECT_EQ(permission.asked, 0) << "asked before the pause ended";
        EXPECT_EQ(finished.count(), 0);
        // Nothing is asked at 500 ms and the request has been made by 550 ms, which places the end
        // of the pause between the two.
        clock.advance(50ms);
        runMain();
        EXPECT_EQ(permission.asked, 1);
        EXPECT_EQ(finished.count(), 1);
    }
}

TEST_F(OnboardingModelTest, OptedOutFinishesWithoutAsking)
{
    OnboardingModel model(3, clock, &permission);
    QSignalSpy finished(&model, &OnboardingModel::finished);
    QSignalSpy toggled(&model, &OnboardingModel::wantsNotificationsChanged);
    // Notifications are wanted by default, so a single toggle opts out.
    model.toggleNotifications();
    EXPECT_FALSE(model.wantsNotifications());
    EXPECT_EQ(toggled.count(), 1);
    model.advance();
    model.advance();  // a second tap starts nothing more
    runMain();
    // The same 550 ms that lead to a request in the test above; here they lead to the finished
    // signal alone, and just once despite two advances.
    clock.advance(550ms);
    runMain();
    EXPECT_EQ(permission.asked, 0);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(OnboardingModelTest, SheetsCarryTheirTexts)
{
    OnboardingModel model(std::nullopt, clock, &permission);
    const QVariantList sheets = model.sheets();
    ASSERT_EQ(sheets.size(), 4);
    const QVariantMap third = sheets[2].toMap();
    // The heading counts from one, so index 2 reads as sheet 3. The conversion to UTF-8 lets the
    // middle dot compare with the narrow literal.
    EXPECT_EQ(third.value("heading").toString().toStdString(), "WELCOME \u00B7 SHEET 3 OF 4");
    EXPECT_EQ(third.value("stamp").toString(), QStringLiteral("NEW"));
    EXPECT_EQ(third.value("figure").toString(), QStringLiteral("convert"));
    EXPECT_TRUE(sheets[0].toMap().value("stamp").toString().isEmpty());
    // 200 / 340 is about 0.59, which is raised to the lower bound.
    EXPECT_DOUBLE_EQ(model.scaleFor(200), 0.85);
    EXPECT_EQ(model.texts().value("signHere").toString(), QStringLiteral("SIGN HERE TO BEGIN"));
}

}  // namespace
}  // namespace quillo::design::test
