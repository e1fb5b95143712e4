#include "quillo/record/AchievementStore.h"

#include "platform/analytics/RecordingClients.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/UserDefaults.h"
#include "quillo/telemetry/Telemetry.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quillo::record {
namespace {

using namespace std::chrono_literals;
using concurrency::MainExecutor;
using concurrency::SerialExecutor;
using concurrency::Task;

class SharedStoreTest : public quillo::test::HomeTest { };

// The only test of this program: the shared store and the standard user
// defaults live for the process.
TEST_F(SharedStoreTest, EventsFromAServiceReachTheMainStoreAndSurviveARestart)
{
    MainExecutor& main = MainExecutor::shared();
    AchievementStore& store = AchievementStore::shared();
    EXPECT_EQ(&store, &AchievementStore::shared());
    ASSERT_TRUE(store.isLoaded());

    std::vector<bool> changesOnMain;
    auto observation = store.observe([&](AchievementStore::Change) { changesOnMain.push_back(main.isMainThread()); });

    // A service awaits `note` from its own executor and continues there.
    SerialExecutor service("com.orvik.quillo.test.service");
    bool continuedOnService = false;
    const std::vector<Achievement> earned = concurrency::syncWait(concurrency::taskFrom(
        [&]() -> Task<std::vector<Achievement>> {
            co_await concurrency::on(service);
            auto result = co_await AchievementStore::note(RecordEvent::usedTool("scan"));
            continuedOnService = service.isCurrent();
            co_return result;
        }));
    ASSERT_EQ(earned.size(), 1u);
    EXPECT_EQ(earned[0].id, "first_scan");
    EXPECT_TRUE(continuedOnService);

    // Another posts and forgets from a job of its executor.
    service.post([] { AchievementStore::post(RecordEvent::protected_()); });
    ASSERT_TRUE(main.runUntil([&] { return store.snapshot().hasEarned("protected"); }, 10s));

    ASSERT_FALSE(changesOnMain.empty());
    for (const bool onMain : changesOnMain)
        EXPECT_TRUE(onMain) << "the store changed off the main thread";
    EXPECT_EQ(store.snapshot().tools, (std::set<std::string>{"scan", "password"}));
    EXPECT_EQ(store.snapshot().minutesSaved, 2);

    // The app's defaults file, read afresh, as after a restart.
    ASSERT_EQ(foundation::UserDefaults::standard().file(), foundation::UserDefaults::standardPath());
    EXPECT_TRUE(std::filesystem::exists(foundation::UserDefaults::standardPath()));
    foundation::UserDefaults reopened(foundation::UserDefaults::standardPath());
    analytics::RecordingClients clients;
    telemetry::Telemetry telemetry(reopened, clients);
    concurrency::VirtualClock clock;
    AchievementStore restarted(reopened, telemetry, clock);
    EXPECT_EQ(restarted.snapshot().tools, store.snapshot().tools);
    EXPECT_EQ(restarted.snapshot().minutesSaved, store.snapshot().minutesSaved);
    ASSERT_EQ(restarted.snapshot().stampCount(), 2u);
    for (const char* id : {"first_scan", "protected"}) {
        SCOPED_TRACE(id);
        const auto saved = restarted.snapshot().earnedDate(id);
        const auto original = store.snapshot().earnedDate(id);
        ASSERT_TRUE(saved && original);
        // Stored as seconds in a double: equal to well below a millisecond.
        EXPECT_LT(std::chrono::abs(*saved - *original), 1ms);
    }
}

}  // namespace
}  // namespace quillo::record
