/*
 * Exercises ReviewPrompt over a temporary defaults file, a virtual clock and a requester that
 * counts calls. requestIfDue answers at once whether a request was accepted and stores the
 * version; the request itself comes later, through the main executor, when the delay has passed on
 * the clock. Two gates are told apart: a flag inside the prompt object, and the stored version,
 * which outlives that object. Calling run() again therefore plays the part of a new launch over
 * the same defaults.
 */
#include "quillo/record/ReviewPrompt.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/review/ReviewRequester.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <regex>

namespace quillo::record {
namespace {

using namespace std::chrono_literals;

class ReviewPromptTest : public quillo::test::HomeTest {
protected:
    // One run of the app: a prompt with its own once-per-run flag.
    ReviewPrompt run(std::string version) { return ReviewPrompt(defaults, clock, std::move(version), main); }

    std::function<void()> action()
    {
        return [this] { requester.requestReview(); };
    }
    // Lets the main executor start what was posted, moves time on, and runs
    // what then falls due.
    void wait(concurrency::Clock::Duration duration)
    {
        // Work still queued when the clock moves would start its delay late, so the queue is
        // drained before the advance as well as after it.
        main.runUntilIdle();
        clock.advance(duration);
        main.runUntilIdle();
    }

    foundation::UserDefaults defaults{home() / "defaults.json"};
    concurrency::VirtualClock clock;
    concurrency::MainExecutor& main = concurrency::MainExecutor::shared();
    review::RecordingReviewRequester requester;
};

TEST_F(ReviewPromptTest, AsksOncePerRunAfterTheDelay)
{
    ReviewPrompt prompt = run("1.2");
    EXPECT_TRUE(prompt.requestIfDue(action()));
    EXPECT_EQ(defaults.getString(ReviewPrompt::kAskedVersionKey, ""), "1.2");

    // 1399 ms and then 1 ms add up to the 1.4 second delay, which checks the boundary from both
    // sides.
    wait(1399ms);
    EXPECT_EQ(requester.requests(), 0) << "not before 1.4 seconds";
    wait(1ms);
    EXPECT_EQ(requester.requests(), 1);

    EXPECT_FALSE(prompt.requestIfDue(action()));
    wait(2s);
    EXPECT_EQ(requester.requests(), 1);
}

TEST_F(ReviewPromptTest, OnceInThisRunEvenWhenTheVersionIsForgotten)
{
    ReviewPrompt prompt = run("1.2");
    ASSERT_TRUE(prompt.requestIfDue(action()));
    wait(ReviewPrompt::kDelay);
    // With the stored version gone, the flag inside the prompt is what remains to refuse the
    // second request.
    defaults.remove(ReviewPrompt::kAskedVersionKey);
    EXPECT_FALSE(prompt.requestIfDue(action()));
}

TEST_F(ReviewPromptTest, AskedVersionsAreNotAskedAgainInLaterRuns)
{
    // The prompt is a temporary, gone at the end of this statement, yet its delayed request must
    // still run: the count of 2 below includes it.
    ASSERT_TRUE(run("1.2").requestIfDue(action()));
    wait(ReviewPrompt::kDelay);

    EXPECT_FALSE(run("1.2").requestIfDue(action())) << "same version, later run";
    EXPECT_TRUE(run("1.3").requestIfDue(action())) << "a new version asks again";
    wait(ReviewPrompt::kDelay);
    EXPECT_EQ(requester.requests(), 2);
    EXPECT_EQ(defaults.getString(ReviewPrompt::kAskedVersionKey, ""), "1.3");
}

TEST_F(ReviewPromptTest, AStoredVersionEqualToThisOneNeverAsks)
{
    defaults.set(ReviewPrompt::kAskedVersionKey, "2.0");
    EXPECT_FALSE(run("2.0").requestIfDue(action()));
    wait(10s);
    EXPECT_EQ(requester.requests(), 0);
}

TEST_F(ReviewPromptTest, AStoredValueOfAnotherTypeIsNoVersion)
{
    // The integer 2 must not be taken for the text "2", which is this run's version.
    defaults.set(ReviewPrompt::kAskedVersionKey, std::int64_t{2});
    EXPECT_TRUE(run("2").requestIfDue(action()));
    wait(ReviewPrompt::kDelay);
    EXPECT_EQ(requester.requests(), 1);
}

TEST_F(ReviewPromptTest, TheBuildNamesItsVersion)
{
    const std::string version = ReviewPrompt::appVersion();
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+)"))) << version;
}

}  // namespace
}  // namespace quillo::record
