/*
 * Checks how documents are sorted into day sections and how a day is named. dayTitle words one day
 * relative to now, dayGroups cuts an already ordered list into sections by the calendar's local
 * days, and DayCalendar counts days between two instants. Now, the time zone and the locale are
 * passed in, so the results do not depend on the machine or the date of the run.
 */
#include "quillo/library/DayGroups.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillo::library {
namespace {

using namespace std::chrono;
using foundation::Date;
using foundation::DayCalendar;

// 2026-03-18 14:00 UTC, a Wednesday.
const Date kNow = Date(seconds(1773842400));

// Only the modification date matters for grouping; the name serves to tell documents apart in the
// results.
storage::StoredDocument modifiedAt(const std::string& name, Date modified)
{
    storage::StoredDocument document;
    document.relativePath = name + ".pdf";
    document.name = name;
    document.pageCount = 1;
    document.modified = modified;
    return document;
}

TEST(DayTitle, NamesTodayYesterdayWeekdaysMonthsAndYears)
{
    const DayCalendar utc("UTC");
    // Counted in whole days before now: 0 is Today, 1 is Yesterday, 2 to 6 a weekday, and from 7
    // on the month. Forty days before 18 March is 6 February, so the month stands alone; a hundred
    // days before is 8 December 2025, so the year is added.
    struct Case {
        const char* name;
        Date day;
        const char* want;
    } cases[] = {
        {"today", kNow - hours(3), "Today"},
        {"yesterday just before midnight", utc.startOfDay(kNow) - minutes(1), "Yesterday"},
        {"two days ago is a weekday", kNow - days(2), "Monday"},
        {"six days ago is a weekday", kNow - days(6), "Thursday"},
        {"seven days ago is its month", kNow - days(7), "March"},
        {"an earlier month this year", kNow - days(40), "February"},
        {"last year", kNow - days(100), "December 2025"},
        // A clock set back: a later day has a negative count, so its weekday.
        {"a day after today", kNow + days(3), "Saturday"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // dayTitle is given the start of the day, not the moment of the change. With now at 14:00,
        // 23:59 the evening before is under 15 hours ago and still has to read Yesterday.
        EXPECT_EQ(dayTitle(utc.startOfDay(c.day), utc, kNow, "en_US"), c.want);
    }
}

TEST(DayGroups, OneSectionPerLocalDayInTheOrderMet)
{
    const DayCalendar utc("UTC");
    // Listed newest first, as the sort passed below promises: 13:00 and 00:01 on the 18th, 23:59
    // on the 17th, and 14:00 on the 11th. That makes three local days out of four documents.
    const std::vector<storage::StoredDocument> visible = {
        modifiedAt("late today", kNow - hours(1)),
        modifiedAt("early today", utc.startOfDay(kNow) + minutes(1)),
        modifiedAt("before midnight", utc.startOfDay(kNow) - minutes(1)),
        modifiedAt("last week", kNow - days(7)),
    };
    const auto groups = dayGroups(visible, "", LibrarySort::newest, utc, kNow, "en_US");
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].id, "2026-03-18T00:00:00Z");
    EXPECT_EQ(groups[0].title, "Today");
    ASSERT_EQ(groups[0].documents.size(), 2u);
    // Documents keep their given order inside a section.
    EXPECT_EQ(groups[0].documents[1].name, "early today");
    EXPECT_EQ(groups[1].title, "Yesterday");
    EXPECT_EQ(groups[2].title, "March");
}

// The same instants fall on other days in another zone, and the identity is
// the local midnight written in UTC.
TEST(DayGroups, FollowTheCalendarsTimeZone)
{
    const DayCalendar newYork("America/New_York");
    // 02:00 UTC on the 18th is still the 17th in New York.
    const Date earlyUtc = Date(seconds(1773799200));
    const std::vector<storage::StoredDocument> visible = {modifiedAt("a", kNow), modifiedAt("b", earlyUtc)};

    // In UTC the two instants are 14:00 and 02:00 on the same 18 March, so there is one section.
    const auto inUtc = dayGroups(visible, "", LibrarySort::newest, DayCalendar("UTC"), kNow, "en_US");
    ASSERT_EQ(inUtc.size(), 1u);

    // New York is four hours behind UTC on that date, so the instants are 10:00 on the 18th and
    // 22:00 on the 17th, which makes two sections.
    const auto inNewYork = dayGroups(visible, "", LibrarySort::newest, newYork, kNow, "en_US");
    ASSERT_EQ(inNewYork.size(), 2u);
    EXPECT_EQ(inNewYork[0].id, "2026-03-18T04:00:00Z");  // local midnight, daylight time
    EXPECT_EQ(inNewYork[0].title, "Today");
    EXPECT_EQ(inNewYork[1].id, "2026-03-17T04:00:00Z");
    EXPECT_EQ(inNewYork[1].title, "Yesterday");
}

TEST(DayGroups, OneUntitledSectionWhileSearchingOrSortedByNameOrSize)
{
    const DayCalendar utc("UTC");
    // Three days apart, so a date sort without a query would give two sections; a single one
    // proves that grouping was off.
    const std::vector<storage::StoredDocument> visible = {modifiedAt("a", kNow), modifiedAt("b", kNow - days(3))};
    struct Case {
        const char* name;
        std::string query;
        LibrarySort sort;
    } cases[] = {
        {"query under a date sort", "a", LibrarySort::newest},
        {"a query of spaces", " ", LibrarySort::oldest},
        {"name", "", LibrarySort::name},
        {"size", "", LibrarySort::size},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto groups = dayGroups(visible, c.query, c.sort, utc, kNow, "en_US");
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].id, "all");
        EXPECT_FALSE(groups[0].title.has_value());
        // The documents come back in the order they were passed, even for name and size: sorting
        // is the caller's work, not that of dayGroups.
        EXPECT_EQ(groups[0].documents, visible);
    }
    // No documents means no sections at all, not an empty Today.
    EXPECT_TRUE(dayGroups({}, "", LibrarySort::newest, utc, kNow, "en_US").empty());
}

TEST(DayCalendar, CountsDaysAcrossADaylightSavingChange)
{
    const DayCalendar newYork("America/New_York");
    // 2026-03-08 is 23 hours long in New York.
    const Date before = Date(seconds(1772888400));  // 2026-03-07 13:00 UTC, 08:00 local
    const Date after = Date(seconds(1773057600));   // 2026-03-09 12:00 UTC, 08:00 local
    // The instants are 169200 seconds apart, which is 47 hours. Dividing by 24 hours would give 1,
    // so the count has to go by local dates.
    EXPECT_EQ(newYork.daysBetween(before, after), 2);
    EXPECT_EQ(newYork.daysBetween(after, before), -2);
}

}  // namespace
}  // namespace quillo::library
