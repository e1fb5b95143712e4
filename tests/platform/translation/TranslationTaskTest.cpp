/*
 * Checks when a translation task starts its action again: a changed or invalidated configuration
 * makes a new session and cancels the run before it, while none or an equal one starts nothing.
 */
#include "platform/translation/TranslationTask.h"

#include "tests/platform/translation/FakeTranslation.h"

#include <gtest/gtest.h>

namespace quillo::translation {
namespace {

TEST(TranslationTaskTest, aNewSessionPerConfigurationAndTheLastRunCancelled)
{
    auto& main = concurrency::MainExecutor::shared();
    test::FakeTranslationEngine engine;
    std::vector<concurrency::CancellationToken> runs;
    // Keeps each run's cancellation token, so the test can ask later whether that run was
    // cancelled, even though its body has long returned.
    TranslationTask task(engine, [&](std::shared_ptr<TranslationSession>) -> concurrency::Task<void> {
        runs.push_back(co_await concurrency::currentCancellation());
    });
    // Runs start on the main executor, so it has to be drained before they are counted.
    auto started = [&] {
        main.runUntilIdle();
        return runs.size();
    };
    task.setConfiguration(std::nullopt);
    EXPECT_EQ(started(), 0u);

    TranslationConfiguration config{std::nullopt, "es"};
    task.setConfiguration(config);
    EXPECT_EQ(started(), 1u);
    task.setConfiguration(config);  // the same: nothing new
    EXPECT_EQ(started(), 1u);
    config.invalidate();
    task.setConfiguration(config);
    EXPECT_EQ(started(), 2u);
    EXPECT_TRUE(runs[0].isCancelled());
    task.setConfiguration(TranslationConfiguration{"en", "es"});
    EXPECT_EQ(started(), 3u);
    EXPECT_TRUE(runs[1].isCancelled());
    task.stop();
    EXPECT_TRUE(runs[2].isCancelled());
    EXPECT_EQ(engine.sessions.size(), 3u);
    EXPECT_EQ(engine.sessions.back().source, "en");
}

}  // namespace
}  // namespace quillo::translation
