/*
 * Drives a recent-search list through recording, removal and clearing over a defaults file in the
 * test's home, and compares the terms in memory, the number of change signals and the value read
 * back from disk. The fixture's list and its spy live for the whole test, so steps build on the
 * terms left by earlier ones, and the spy is cleared before a count that matters.
 */
#include "quillo/library/RecentSearches.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace quillo::storage {
namespace {

using Terms = std::vector<std::string>;

class RecentSearchesTest : public quillo::test::HomeTest {
protected:
    std::filesystem::path file() const { return home() / "defaults.json"; }
    // Opens the file anew at each call, so it sees what reached the disk and not what the shared
    // defaults hold in memory. The marker tells a missing key from an empty list.
    Terms stored() const { return foundation::UserDefaults(file()).getStringList("search.recents", {"(none)"}); }

    foundation::UserDefaults defaults{file()};
    RecentSearches recents{defaults};
    QSignalSpy changes{&recents, &RecentSearches::termsChanged};
};

TEST_F(RecentSearchesTest, RecordsTrimmedTermsMostRecentFirst)
{
    const struct {
        const char* name;
        std::string term;
        Terms want;
        int wantChanges;
    } steps[] = {
        {"trimmed", "  invoice\n", {"invoice"}, 1},
        {"another", "receipt", {"receipt", "invoice"}, 1},
        {"a term equal but for case replaces it, as typed", "Invoice", {"Invoice", "receipt"}, 1},
        {"one letter is not kept", " x ", {"Invoice", "receipt"}, 0},
        {"accents are not ignored", "Réceipt", {"Réceipt", "Invoice", "receipt"}, 1},
        {"the same again changes nothing", "Réceipt", {"Réceipt", "Invoice", "receipt"}, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        changes.clear();
        recents.record(step.term);
        EXPECT_EQ(recents.terms(), step.want);
        EXPECT_EQ(changes.count(), step.wantChanges);
        EXPECT_EQ(stored(), step.want);
    }
    // A fresh model reads what was stored.
    RecentSearches reopened(defaults);
    EXPECT_EQ(reopened.terms(), (Terms{"Réceipt", "Invoice", "receipt"}));
    EXPECT_EQ(reopened.termsList(), (QStringList{"Réceipt", "Invoice", "receipt"}));
}

TEST_F(RecentSearchesTest, KeepsTheEightMostRecent)
{
    // Nine terms against a limit of eight: the ninth pushes out term 1, the oldest.
    for (int i = 1; i <= 9; ++i)
        recents.record("term " + std::to_string(i));
    EXPECT_EQ(recents.terms(), (Terms{"term 9", "term 8", "term 7", "term 6", "term 5", "term 4", "term 3", "term 2"}));
    EXPECT_EQ(stored().size(), 8u);
}

TEST_F(RecentSearchesTest, NothingIsWrittenForATooShortTerm)
{
    recents.record("a");
    EXPECT_EQ(stored(), Terms{"(none)"});
}

TEST_F(RecentSearchesTest, RemovalComparesExactlyAndClearForgetsTheKey)
{
    recents.record("Invoice");
    recents.record("tax");
    changes.clear();
    // Recording treats terms that differ in case as equal, removal does not: the lower-case
    // spelling leaves the stored term and sends no signal.
    recents.remove("invoice");
    EXPECT_EQ(recents.terms(), (Terms{"tax", "Invoice"}));
    EXPECT_EQ(changes.count(), 0);
    recents.remove("Invoice");
    EXPECT_EQ(recents.terms(), Terms{"tax"});
    EXPECT_EQ(stored(), Terms{"tax"});
    EXPECT_EQ(changes.count(), 1);

    recents.clear();
    EXPECT_TRUE(recents.terms().empty());
    EXPECT_FALSE(foundation::UserDefaults(file()).contains("search.recents"));
}

}  // namespace
}  // namespace quillo::storage
