/*
 * Pins down the small value types of the library: document and folder records, generated names and
 * the two sort orders. Most tests run a table of cases against one fixed date, so the expected
 * strings can be spelled out in full. Two kinds of process-wide state are changed on the way, the
 * LC_ALL variable and the installed text table, and each test that touches one puts it back so
 * that later tests see the usual output.
 */
#include "quillo/storage/AutoName.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/foundation/Localized.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unordered_set>

namespace quillo::storage {
namespace {

using namespace std::chrono;

// 2024-03-05 14:07:30 UTC; the test programs run in UTC.
const foundation::Date kMarch5 = foundation::Date(seconds(1709647650));

// Name and date are the same for each record, so two records differ only in path, page count or
// size unless a test changes more.
StoredDocument record(std::string relativePath, std::int64_t pages = 1, std::int64_t bytes = 12'000)
{
    StoredDocument document;
    document.relativePath = std::move(relativePath);
    document.name = "Scan";
    document.pageCount = pages;
    document.byteCount = bytes;
    document.modified = kMarch5;
    return document;
}

// Sets LC_ALL for one test and puts the old value back.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* locale)
    {
        // The value is copied at once, because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        ::setenv("LC_ALL", locale, 1);
    }
    ~ScopedLocale() { ::setenv("LC_ALL", m_old.c_str(), 1); }

private:
    // Restored when LC_ALL was not set before, so the variable ends up set rather than removed.
    std::string m_old = "C.UTF-8";
};

TEST(StoredDocument, PathsAndVault)
{
    // The vault is decided by the whole first folder of the path: "Locked/Sub/b.pdf" is inside,
    // while "Lockedness/a.pdf" and "a/Locked/b.pdf" are not.
    const struct {
        const char* path;
        const char* folder;
        bool inVault;
    } cases[] = {
        {"Scan.pdf", "", false},
        {"Folder/Scan.pdf", "Folder", false},
        {"Locked/a.pdf", "Locked", true},
        {"Locked/Sub/b.pdf", "Locked/Sub", true},
        {"Lockedness/a.pdf", "Lockedness", false},
        {"a/Locked/b.pdf", "a/Locked", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto document = record(c.path);
        EXPECT_EQ(document.folderPath(), c.folder);
        EXPECT_EQ(document.isInVault(), c.inVault);
        EXPECT_EQ(document.url(), FileStore::shared().documentsURL() / c.path);
    }
}

TEST(StoredDocument, IdentityIsThePathEqualityEveryField)
{
    const auto a = record("Work/Scan.pdf", 1);
    const auto b = record("Work/Scan.pdf", 2);
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    EXPECT_EQ(a, record("Work/Scan.pdf", 1));
    // The third record equals `a` and is dropped, while `b` shares the path but has another page
    // count and stays, giving 2. Equality by path alone would give 1.
    std::unordered_set<StoredDocument> set{a, b, record("Work/Scan.pdf", 1)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(StoredDocument, SubtitleShowsDatePagesAndSize)
{
    // A count of 0 leaves out the pages part together with its separator, and 1 takes the
    // singular.
    const struct {
        std::int64_t pages;
        const char* want;
    } cases[] = {
        {1, "05/03/2024 14:07  \u00B7  1 page  \u00B7  12 KB"},
        {0, "05/03/2024 14:07  \u00B7  12 KB"},  // pages that could not be counted
        {2, "05/03/2024 14:07  \u00B7  2 pages  \u00B7  12 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        EXPECT_EQ(record("a.pdf", c.pages).subtitle(), c.want);
    }
}

TEST(StoredDocument, SubtitleUsesTheLocalesCalendar)
{
    // The Thai calendar counts 543 years ahead, so 2024 shows as 2567. The variable is restored
    // when this object goes out of scope.
    const ScopedLocale thai("th_TH.UTF-8");
    EXPECT_TRUE(record("a.pdf").subtitle().starts_with("05/03/2567 14:07")) << record("a.pdf").subtitle();
    EXPECT_EQ(autoName(AutoNameKind::scan, kMarch5), "Quillo_Scan_20240305_1407") << "names stay Gregorian";
}

TEST(Folder, VaultAndDisplayName)
{
    foundation::TextTable table;
    table.insert("library.vault.name", "Tresor");
    foundation::installTextTable(table);

    // Both folders are named "Locked", but only the one whose whole path is "Locked" is the vault
    // and takes the name from the text table.
    const Folder vault{"Locked", "Locked", false, 0};
    const Folder nested{"Work/Locked", "Locked", true, 0};
    EXPECT_TRUE(vault.isVault());
    EXPECT_EQ(vault.displayName(), "Tresor") << "even without its marker";
    EXPECT_FALSE(nested.isVault());
    EXPECT_EQ(nested.displayName(), "Locked");
    EXPECT_EQ(vault.id(), "Locked");
    EXPECT_NE(vault, (Folder{"Locked", "Locked", true, 0}));

    // The table is shared by the whole process, so it is emptied again. The EXPECT checks above
    // don't end the test on failure, so this line is still reached.
    foundation::installTextTable({});
}

TEST(AutoName, NamesByKindAndMinute)
{
    // The date is 14:07:30 and the names end in 1407: seconds are dropped, so two names of one
    // kind made in the same minute are equal.
    const struct {
        const char* name;
        AutoNameKind kind;
        const char* want;
    } cases[] = {
        {"scan", AutoNameKind::scan, "Quillo_Scan_20240305_1407"},
        {"merged", AutoNameKind::merged, "Quillo_Merged_20240305_1407"},
        {"id card", AutoNameKind::idCard, "Quillo_ID_20240305_1407"},
        {"document", AutoNameKind::document, "Quillo_Doc_20240305_1407"},
        {"translated", AutoNameKind::translated, "Quillo_Translated_20240305_1407"},
        {"raw 42 reads as scan", autoNameKindFromRaw(42), "Quillo_Scan_20240305_1407"},
        {"raw 8 is merged", autoNameKindFromRaw(8), "Quillo_Merged_20240305_1407"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(autoName(c.kind, kMarch5), c.want);
    }
}

TEST(AutoName, CleansTheLocalisedWord)
{
    // Removal comes before joining: "50% #1" loses its signs, leaving "50 1", which becomes
    // "50_1". When nothing but spaces is left, the word falls back to "Scan", not to the kind's
    // own title.
    const struct {
        const char* name;
        const char* word;
        const char* want;
    } cases[] = {
        {"inner spaces become underscores", "Tax Form", "Quillo_Tax_Form_20240305_1407"},
        {"only removed characters", "  /:%#  ", "Quillo_Scan_20240305_1407"},
        {"percent and number signs go", "50% #1", "Quillo_50_1_20240305_1407"},
        {"control characters go", "Bo\aok\u200B", "Quillo_Book_20240305_1407"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foundation::TextTable table;
        table.insert("autoName.kind.book", c.word);
        foundation::installTextTable(table);
        EXPECT_EQ(autoName(AutoNameKind::book, kMarch5), c.want);
    }
    foundation::installTextTable({});
    EXPECT_EQ(title(AutoNameKind::book), "Book");
}

TEST(Sorting, NewestFirstAndStable)
{
    // `a` and `c` keep the same date, so their order in the result shows that ties stay as they
    // were given.
    auto a = record("a.pdf");
    auto b = record("b.pdf");
    auto c = record("c.pdf");
    auto d = record("d.pdf");
    b.modified = kMarch5 + hours(1);
    d.modified = kMarch5 - hours(1);
    std::vector<StoredDocument> list{a, b, c, d};
    sortNewestFirst(list);
    std::vector<std::string> order;
    for (const auto& document : list)
        order.push_back(document.relativePath);
    EXPECT_EQ(order, (std::vector<std::string>{"b.pdf", "a.pdf", "c.pdf", "d.pdf"}));
}

TEST(Sorting, FileOrderOfNames)
{
    // Digits compare as numbers, so 2 comes before 10 and 007 before 8. Case and accents don't
    // decide between different letters, yet "Work" still goes before "work", so names differing
    // only in case have a fixed order.
    const struct {
        const char* first;
        const char* second;
    } cases[] = {
        {"Scan 2", "Scan 10"},
        {"apple", "Banana"},
        {"Été", "Zeta"},
        {"file", "file 1"},
        {"a007", "a8"},
        {"Work", "work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " < " + c.second);
        EXPECT_TRUE(precedesInFileOrder(c.first, c.second));
        // The reverse must be false too, which rules out a comparison that answers true for both
        // directions.
        EXPECT_FALSE(precedesInFileOrder(c.second, c.first));
    }
    // A name must not precede itself, as std::sort requires of a comparison.
    EXPECT_FALSE(precedesInFileOrder("same", "same"));
}

}  // namespace
}  // namespace quillo::storage
