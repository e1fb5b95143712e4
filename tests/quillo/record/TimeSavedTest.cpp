/*
 * Checks the sentence Record::timeSaved makes from a number of minutes: minutes below 60,
 * otherwise hours to one decimal, with singular forms and no ".0". The wording comes from a text
 * table that can be replaced while the program runs.
 */
#include "quillo/record/Record.h"

#include "platform/foundation/Localized.h"

#include <gtest/gtest.h>

namespace quillo::record {
namespace {

struct TimeCase {
    const char* name;
    std::int64_t minutes;
    std::string want;
};

TEST(TimeSavedTest, EnglishSentences)
{
    // Hours are rounded to tenths before the wording is chosen. 62 minutes are 1.03 hours, shown
    // as 1 and so singular; 63 are 1.05, shown as 1.1; 117 are 1.95, which becomes 2.0 and loses
    // its decimal.
    const std::vector<TimeCase> cases = {
        {"negative counts as zero", -7, "about 0 minutes saved"},
        {"zero", 0, "about 0 minutes saved"},
        {"one minute is singular", 1, "about 1 minute saved"},
        {"two minutes", 2, "about 2 minutes saved"},
        {"59 minutes stay minutes", 59, "about 59 minutes saved"},
        {"60 minutes are one hour", 60, "about 1 hour saved"},
        {"62 minutes round down to one hour", 62, "about 1 hour saved"},
        {"63 minutes are 1.1 hours", 63, "about 1.1 hours saved"},
        {"87 minutes round half away from zero", 87, "about 1.5 hours saved"},
        {"90 minutes", 90, "about 1.5 hours saved"},
        {"117 minutes round to 2.0, written whole", 117, "about 2 hours saved"},
        {"120 minutes have no decimal", 120, "about 2 hours saved"},
        {"123 minutes", 123, "about 2.1 hours saved"},
        {"a large total", 6000, "about 100 hours saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Record::timeSaved(c.minutes), c.want);
    }
}

TEST(TimeSavedTest, LooksTheTextUpEachTime)
{
    foundation::TextTable table;
    table.insert("record.saved.oneMinute", "etwa 1 Minute gespart");
    table.insert("record.saved.minutes", "etwa %lld Minuten gespart");
    table.insert("record.saved.oneHour", "etwa 1 Stunde gespart");
    table.insert("record.saved.hours", "etwa %@ Stunden gespart");
    // The table applies beyond this test, so the empty one installed at the end brings the English
    // texts back for others.
    foundation::installTextTable(table);

    EXPECT_EQ(Record::timeSaved(1), "etwa 1 Minute gespart");
    EXPECT_EQ(Record::timeSaved(12), "etwa 12 Minuten gespart");
    EXPECT_EQ(Record::timeSaved(61), "etwa 1 Stunde gespart");
    EXPECT_EQ(Record::timeSaved(150), "etwa 2.5 Stunden gespart");

    foundation::installTextTable({});
    EXPECT_EQ(Record::timeSaved(12), "about 12 minutes saved");
}

}  // namespace
}  // namespace quillo::record
