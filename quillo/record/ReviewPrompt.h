#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace quillo::concurrency {
class Clock;
class Executor;
}
namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::record {

// Decides when to ask for the app-review prompt: at most once per run of the
// app and at most once per app version, nothing else counts (neither the
// record nor how often the app was used). The request itself goes out 1.4
// seconds later on the main executor, even when that wait is cut short.
// Main thread only.
class ReviewPrompt {
public:
    static constexpr std::string_view kAskedVersionKey = "review.askedVersion";
    static constexpr std::chrono::milliseconds kDelay{1400};

    ReviewPrompt(foundation::UserDefaults& defaults, concurrency::Clock& clock, std::string appVersion,
                 concurrency::Executor& main);

    // The app's prompt: standard user defaults, the system clock, this build's
    // version and the main executor. Its flag is the run's.
    static ReviewPrompt& shared();

    // This build's short version ("0.1.0"); "?" when the build does not say.
    static std::string appVersion();

    // Asks unless it already asked in this run or for this version. Returns
    // whether it asked.
    bool requestIfDue(std::function<void()> requestReview);

private:
    foundation::UserDefaults& m_defaults;
    concurrency::Clock& m_clock;
    std::string m_version;
    concurrency::Executor& m_main;
    bool m_askedThisRun = false;
};

}  // namespace quillo::record
