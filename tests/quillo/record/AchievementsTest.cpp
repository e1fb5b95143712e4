/*
 * Pins the stamp catalogue and the rule that decides which stamps a record deserves. The rule
 * takes a page total, the tools used and the outcomes reached, and answers with a set of ids; each
 * id must then be found in the catalogue, which holds the texts and kinds. The tests call static
 * functions and share no state, so they can run in any order.
 */
#include "quillo/record/Achievement.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillo::record {
namespace {

using Kind = Achievement::Kind;

// The ids are the keys the stored record keeps its dates under, so which
// there are and their order are a promise; the texts are localised, and
// only have to be there.
TEST(AchievementsTest, TheCatalogueHoldsTheFifteenStampsInOrder)
{
    const std::vector<std::string> ids = {"first_scan", "signed",     "edited",       "form_maker", "form_filled",
                                          "translator", "live_reader", "converted",   "protected",  "from_nothing",
                                          "five_tools", "ten_tools",   "pages_100",   "pages_500",  "pages_1000"};
    std::vector<std::string> found;
    int major = 0;
    for (const Achievement& achievement : Achievements::all()) {
        SCOPED_TRACE(achievement.id);
        found.push_back(achievement.id);
        EXPECT_FALSE(achievement.title.empty());
        EXPECT_FALSE(achievement.detail.empty());
        EXPECT_FALSE(achievement.symbol.empty());
        major += achievement.isMajor ? 1 : 0;
    }
    // Compared as whole vectors, so a moved, missing, extra or doubled id fails alike.
    EXPECT_EQ(found, ids);
    EXPECT_EQ(major, 4) << "the four headline stamps";
    // The moments, then the tool ranges, then the page volumes.
    EXPECT_TRUE(std::ranges::is_sorted(Achievements::all(), {}, &Achievement::kind));
}

TEST(AchievementsTest, FindIsExact)
{
    const Achievement* last = Achievements::find("pages_1000");
    ASSERT_NE(last, nullptr);
    // Compares addresses: find() must return the catalogue's own entry, here the last of fifteen
    // at index 14, and not a copy.
    EXPECT_EQ(last, &Achievements::all()[14]);
    // A prefix of pages_100, so matching on the beginning of an id would wrongly succeed here.
    EXPECT_EQ(Achievements::find("pages_10"), nullptr);
    EXPECT_EQ(Achievements::find("First_scan"), nullptr);
    EXPECT_EQ(Achievements::find(""), nullptr);
}

TEST(AchievementsTest, KindsHaveTheirRawValues)
{
    // Each kind must survive the trip to text and back. Text that differs in case or is empty
    // gives nullopt, not a default kind.
    for (const Kind kind : {Kind::moment, Kind::range, Kind::volume})
        EXPECT_EQ(achievementKind(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(Kind::range), "range");
    EXPECT_EQ(achievementKind("Moment"), std::nullopt);
    EXPECT_EQ(achievementKind(""), std::nullopt);
}

// Tools holds identifiers of what was opened or used, outcomes those of what was finished. The
// wanted ids form a set, so the rule promises no order.
struct QualifyCase {
    const char* name;
    std::int64_t pages;
    std::set<std::string> tools;
    std::set<std::string> outcomes;
    std::set<std::string> want;
};

TEST(AchievementsTest, QualifyingLooksOnlyAtToolsOutcomesAndPages)
{
    // Tools feed first_scan and the two range stamps, which count distinct identifiers of any
    // name; the other moments need an outcome. With 99 pages, four tools and a signature outcome,
    // only signed qualifies; adding print makes five tools and adds five_tools. Page limits are
    // inclusive and cumulative: 499 gives one stamp, 500 gives two, and 1000 gives all three.
    const std::vector<QualifyCase> cases = {
        {"empty record", 0, {}, {}, {}},
        {"four tools and 99 pages earn only what was done", 99,
         {"document", "merge", "signature", "importFiles"}, {"signature"}, {"signed"}},
        {"a fifth distinct tool adds five tools", 99, {"document", "merge", "signature", "importFiles", "print"},
         {"signature"}, {"signed", "five_tools"}},
        {"opening flows is not doing what their stamps name", 0, {"password", "fillForm", "translate"}, {}, {}},
        {"a form filled, a document translated and one protected", 0, {}, {"password", "fillForm", "translate"},
         {"protected", "form_filled", "translator"}},
        {"a finished capture reports the first scan as a used tool", 0, {"scan"}, {}, {"first_scan"}},
        {"opening the blank flow is not making a blank document", 0, {"blankDocument"}, {}, {}},
        {"a made blank document", 0, {"blank"}, {"blank"}, {"from_nothing"}},
        {"any convert- identifier", 0, {"convert-xlsx"}, {"convert-xlsx"}, {"converted"}},
        {"convert without a hyphen is not a conversion", 0, {"convert"}, {"convert"}, {}},
        {"matching is case-sensitive", 0, {"Scan", "SIGNATURE", "Editor"}, {"Scan", "SIGNATURE", "Editor"}, {}},
        {"the other moments", 0, {}, {"editor", "createForm", "liveTranslate"}, {"edited", "form_maker", "live_reader"}},
        {"ten tools earn both range stamps", 0,
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, {}, {"five_tools", "ten_tools"}},
        {"nine tools are not ten", 0, {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, {}, {"five_tools"}},
        {"100 pages", 100, {}, {}, {"pages_100"}},
        {"499 pages", 499, {}, {}, {"pages_100"}},
        {"500 pages", 500, {}, {}, {"pages_100", "pages_500"}},
        {"999 pages", 999, {}, {}, {"pages_100", "pages_500"}},
        {"1000 pages earn all three at once", 1000, {}, {}, {"pages_100", "pages_500", "pages_1000"}},
        {"negative pages", -5, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Achievements::qualifying(c.pages, c.tools, c.outcomes), c.want);
    }
}

TEST(AchievementsTest, EveryQualifyingIdIsInTheCatalogue)
{
    // Passed as both tools and outcomes: scan counts as a tool and the other nine as outcomes,
    // giving ten moments. Ten distinct tools add both range stamps and 1000 pages add three more,
    // so 10 + 2 + 3 = 15.
    std::set<std::string> tools = {"scan", "signature", "editor", "createForm", "fillForm", "translate",
                                   "liveTranslate", "convert-docx", "password", "blank"};
    const auto ids = Achievements::qualifying(1000, tools, tools);
    // The size is checked first because the loop would also pass on a set with ids left out.
    EXPECT_EQ(ids.size(), 15u);
    for (const std::string& id : ids)
        EXPECT_NE(Achievements::find(id), nullptr) << id;
}

}  // namespace
}  // namespace quillo::record
