#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quillo::record {

// Helpers of the usage record that screens call.
struct Record {
    // The sentence stating the time saved for a minute total, in the current
    // language: "about 1 minute saved", "about 12 minutes saved", "about 1
    // hour saved", "about 1.5 hours saved". Below a minute counts as 0; from
    // an hour on the hours are rounded to one decimal, halves away from zero.
    static std::string timeSaved(std::int64_t minutes);

    // Asks for the app-review prompt at most once per run and once per app
    // version, through the shared ReviewPrompt. Main thread only.
    static void requestReviewIfDue(std::function<void()> requestReview);
    // The same with the system's review request.
    static void requestReviewIfDue();
};

}  // namespace quillo::record
