/*
 * Settles in one call whether the review prompt is due, by a flag for the run and a stored version
 * for later runs, and leaves the request to a detached task that waits first.
 */
#include "quillo/record/ReviewPrompt.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/UserDefaults.h"

namespace quillo::record {

namespace {

concurrency::Task<void> askAfterDelay(concurrency::Clock& clock, std::function<void()> requestReview)
{
    try {
        co_await clock.sleep(ReviewPrompt::kDelay);
    } catch (const concurrency::CancellationError&) {
        // Cut short: the request still goes out.
    }
    // Reached after a full wait and a cancelled one alike.
    if (requestReview)
        requestReview();
}

}  // namespace

ReviewPrompt::ReviewPrompt(foundation::UserDefaults& defaults, concurrency::Clock& clock, std::string appVersion,
                           concurrency::Executor& main)
    : m_defaults(defaults), m_clock(clock), m_version(std::move(appVersion)), m_main(main)
{
}

ReviewPrompt& ReviewPrompt::shared()
{
    static ReviewPrompt prompt(foundation::UserDefaults::standard(), concurrency::Clock::system(), appVersion(),
                               concurrency::MainExecutor::shared());
    return prompt;
}

std::string ReviewPrompt::appVersion()
{
#ifdef QUILLO_APP_VERSION
    const std::string_view version = QUILLO_APP_VERSION;
    if (!version.empty())
        return std::string(version);
#endif
    return "?";
}

bool ReviewPrompt::requestIfDue(std::function<void()> requestReview)
{
    if (m_askedThisRun)
        return false;
    // contains() tells a stored version from the default that getString returns for a missing key.
    if (m_defaults.getString(kAskedVersionKey, {}) == m_version && m_defaults.contains(kAskedVersionKey))
        return false;
    // Both marks are set before the task starts, so a second call during the wait is already
    // refused.
    m_askedThisRun = true;
    m_defaults.set(kAskedVersionKey, m_version);
    // The detached task holds the clock by reference, so the clock must outlive the wait.
    concurrency::detach(askAfterDelay(m_clock, std::move(requestReview)), &m_main);
    return true;
}

}  // namespace quillo::record
