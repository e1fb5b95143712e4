/*
 * Words the saved time as a localised sentence and hands review requests to the shared prompt.
 * Totals under an hour are stated in minutes and larger ones in rounded hours, with separate texts
 * for exactly one of either.
 */
#include "quillo/record/Record.h"

#include "platform/foundation/Localized.h"
#include "platform/review/ReviewRequester.h"
#include "quillo/record/ReviewPrompt.h"

#include <charconv>
#include <cstdio>

namespace quillo::record {

namespace {

// Tenths of an hour in a minute total, halves rounded away from zero
// (63 minutes: 11 tenths; 87 and 90 minutes: 15).
std::int64_t tenthsOfHours(std::int64_t minutes) { return minutes / 6 + (minutes % 6 >= 3 ? 1 : 0); }

std::string hoursText(std::int64_t tenths)
{
    char buffer[32];
    // Whole hours are written without a decimal: 20 tenths give "2", while 15 give "1.5" where the
    // separator is a point.
    if (tenths % 10 == 0) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, tenths / 10);
        return std::string(buffer, result.ptr);
    }
    // User-facing: the decimal separator follows the process's numeric locale.
    const int length = std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(tenths) / 10.0);
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace

std::string Record::timeSaved(std::int64_t minutes)
{
    if (minutes < 1)
        minutes = 0;
    if (minutes == 1)
        return foundation::localized("record.saved.oneMinute", "about 1 minute saved");
    if (minutes < 60)
        return foundation::localizedFormat("record.saved.minutes", "about %lld minutes saved", minutes);
    const std::int64_t tenths = tenthsOfHours(minutes);
    // Tested after rounding, so 60 to 62 minutes read as one hour, while 63 give 1.1 hours.
    if (tenths == 10)
        return foundation::localized("record.saved.oneHour", "about 1 hour saved");
    return foundation::localizedFormat("record.saved.hours", "about %@ hours saved", hoursText(tenths));
}

void Record::requestReviewIfDue(std::function<void()> requestReview)
{
    ReviewPrompt::shared().requestIfDue(std::move(requestReview));
}

void Record::requestReviewIfDue()
{
    // Wrapped in a closure, so the system is asked only if the prompt runs it.
    requestReviewIfDue([] { review::ReviewRequester::system().requestReview(); });
}

}  // namespace quillo::record
