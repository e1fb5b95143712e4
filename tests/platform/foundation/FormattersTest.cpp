/*
 * Checks how byte counts and dates become text for a given locale. The table-driven tests run rows
 * of input and expected string, with SCOPED_TRACE putting the row's name into a failure message.
 * The date tests share one fixed instant, and the last of them formats from eight threads through
 * a single formatter without a lock.
 */
#include "platform/foundation/Formatters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quillo::foundation;

TEST(ByteCount, FileStyleUsesDecimalUnitsAndAdaptiveDigits)
{
    struct Case {
        const char* name;
        std::int64_t bytes;
        const char* want;
    };
    // Units step by 1000, and the rounded number picks the unit: 999'499 is 999 KB, while 999'500
    // would round to 1000 KB and so becomes 1 MB. The singular is kept for exactly 1, hence "-1
    // bytes".
    const Case cases[] = {
        {"zero", 0, "Zero KB"},
        {"one byte", 1, "1 byte"},
        {"bytes", 999, "999 bytes"},
        {"one kilobyte is a thousand bytes", 1000, "1 KB"},
        {"kilobytes have no decimals", 1499, "1 KB"},
        {"rounding half up", 1500, "2 KB"},
        {"tens of kilobytes", 12'345, "12 KB"},
        {"just below a megabyte", 999'499, "999 KB"},
        {"rounds up into the next unit", 999'500, "1 MB"},
        {"trailing zero dropped", 1'000'000, "1 MB"},
        {"one decimal for megabytes", 1'234'567, "1.2 MB"},
        {"megabytes round half up", 1'250'000, "1.3 MB"},
        {"two decimals from gigabytes", 1'234'567'890, "1.23 GB"},
        {"terabytes", 2'500'000'000'000, "2.5 TB"},
        {"the largest count", INT64_MAX, "9.22 EB"},
        {"negative", -1'234'567, "-1.2 MB"},
        {"minus one byte", -1, "-1 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatByteCount(c.bytes, "en_US_POSIX"), c.want);
    }
    EXPECT_EQ(formatByteCount(1'234'567, "de_DE"), "1,2 MB");
    EXPECT_EQ(formatByteCount(1'234'567, "en_US"), "1.2 MB");
}

namespace {

// 2024-03-05 14:07:09.600 UTC, a Tuesday.
const Date kTuesday = Date(std::chrono::seconds(1'709'647'629)) + std::chrono::milliseconds(600);

}  // namespace

TEST(DateFormatting, PatternsAndStylesFollowLocaleAndTimeZone)
{
    struct Case {
        const char* name;
        DateFormatter formatter;
        const char* want;
    };
    // The instant lies 600 ms past the second, so rounding would show 14:07:10 where cutting shows
    // 14:07:09. Berlin is one hour ahead of UTC in March, hence 1507. The last row passes no zone
    // and relies on the process running in UTC.
    const Case cases[] = {
        {"automatic name", DateFormatter::withPattern("yyyyMMdd_HHmm", "en_US_POSIX", "UTC"), "20240305_1407"},
        {"automatic name in Berlin", DateFormatter::withPattern("yyyyMMdd_HHmm", "en_US_POSIX", "Europe/Berlin"),
         "20240305_1507"},
        {"list date", DateFormatter::withPattern("dd/MM/yyyy HH:mm", "en_US", "UTC"), "05/03/2024 14:07"},
        {"seconds are cut, not rounded", DateFormatter::withPattern("HH:mm:ss", "en_US", "UTC"), "14:07:09"},
        {"weekday in English", DateFormatter::withPattern("EEEE", "en_US", "UTC"), "Tuesday"},
        {"weekday in German", DateFormatter::withPattern("EEEE", "de_DE", "UTC"), "Dienstag"},
        {"medium date, English", DateFormatter::withStyles(DateStyle::mediumStyle, DateStyle::none, "en_US", "UTC"),
         "Mar 5, 2024"},
        {"medium date, German", DateFormatter::withStyles(DateStyle::mediumStyle, DateStyle::none, "de_DE", "UTC"),
         "05.03.2024"},
        {"short time, German", DateFormatter::withStyles(DateStyle::none, DateStyle::shortStyle, "de_DE", "UTC"),
         "14:07"},
        {"device time zone (pinned to UTC)", DateFormatter::withPattern("HH:mm", "en_US_POSIX"), "14:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.formatter.format(kTuesday), c.want);
    }
}

TEST(DateFormatting, OneFormatterServesManyThreads)
{
    const auto formatter = DateFormatter::withPattern("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "UTC");
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector does not
    // reallocate under them.
    std::vector<std::string> results(8);
    for (std::size_t t = 0; t < results.size(); ++t) {
        // t is copied because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                results[t] = formatter.format(kTuesday + std::chrono::hours(24 * static_cast<int>(t)));
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Thread t adds t days, so the days run from 05 to 12 and those below 10 need the padding
    // zero.
    for (std::size_t t = 0; t < results.size(); ++t)
        EXPECT_EQ(results[t], "2024-03-" + std::string(t + 5 < 10 ? "0" : "") + std::to_string(t + 5) + " 14:07:09");
}
