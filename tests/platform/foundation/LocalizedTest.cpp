/*
 * Checks how interface text is filled in, translated and matched to the user's locale. format puts
 * arguments into a pattern, localized looks a key up in the installed table and otherwise returns
 * the English text passed with it, and localizedFormat does both. The installed table and the
 * environment variables are state shared by the whole process, so the tests that change them put
 * them back in order at the end.
 */
#include "platform/foundation/Localized.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillo::foundation;
using quillo::test::HomeTest;

TEST(Format, FillsDirectivesWithArgumentsAndNeverReadsAnArgumentAsAPattern)
{
    struct Case {
        const char* name;
        const char* pattern;
        std::vector<FormatArg> args;
        const char* want;
    };
    // Directives do not force a type: %lld given "many" prints many. A position past the arguments
    // gives nothing, so "%3$@!" becomes "!", whereas position 0 and unknown directives stay as
    // written. Arguments are inserted once and not scanned again, which is why one holding %@
    // comes out unchanged.
    const std::vector<Case> cases = {
        {"integers", "WELCOME · SHEET %lld OF %lld", {2, 5}, "WELCOME · SHEET 2 OF 5"},
        {"text and a percent sign", "%@ → %@, %lld%% smaller.", {"1.2 MB", "800 KB", 33}, "1.2 MB → 800 KB, 33% smaller."},
        {"short integer forms", "%d/%ld/%i/%u", {1, 2, 3, 4}, "1/2/3/4"},
        {"numbered arguments reorder", "%2$@ before %1$@", {"first", "second"}, "second before first"},
        {"numbered integer", "Page %1$lld of %2$lld, again %1$lld", {3, 12}, "Page 3 of 12, again 3"},
        {"an argument holding directives", "Name: %@", {"%@ %lld %n %1$@"}, "Name: %@ %lld %n %1$@"},
        {"missing argument gives nothing", "%@ and %@", {"one"}, "one and "},
        {"numbered beyond the arguments", "%3$@!", {"a"}, "!"},
        {"unknown directive kept", "%s %f %x", {"a"}, "%s %f %x"},
        {"position zero is not a position", "%0$@", {"a"}, "%0$@"},
        {"lone percent at the end", "100%", {}, "100%"},
        {"negative and large integers", "%lld %lld", {-7, INT64_MAX}, "-7 9223372036854775807"},
        {"a number where text is asked", "%@ dpi", {300}, "300 dpi"},
        {"a double, without locale", "%@", {2.5}, "2.5"},
        {"text where a number is asked", "%lld pages", {"many"}, "many pages"},
        {"no directives", "Save 1 page", {"unused"}, "Save 1 page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format(c.pattern, std::span<const FormatArg>(c.args)), c.want);
    }
    EXPECT_EQ(format("%lld pages", 3), "3 pages");
    EXPECT_EQ(format("%@ (%lld)", std::string("Merge"), 2u), "Merge (2)");
}

using Localized = HomeTest;

TEST_F(Localized, LooksUpTheInstalledTableAndFallsBackToEnglish)
{
    // Needs no table to be installed. The directive stays in the result, as lookup alone does not
    // fill it.
    EXPECT_EQ(localized("flow.common.pageCount.other", "%lld pages"), "%lld pages");

    installTextTable(TextTable::fromJson(R"({"flow.common.pageCount.other":"%lld Seiten","flow.reorder.save.other":"%1$lld Seiten sichern"})"));
    struct Case {
        const char* key;
        const char* english;
        const char* want;
    };
    const Case cases[] = {
        {"flow.common.pageCount.other", "%lld pages", "%lld Seiten"},
        {"flow.reorder.save.other", "Save %lld pages", "%1$lld Seiten sichern"},
        {"flow.common.pageCount.one", "1 page", "1 page"},  // not translated yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(localized(c.key, c.english), c.want);
    }
    // The translation uses a numbered directive where the English has a plain one; arguments go by
    // the pattern actually found.
    EXPECT_EQ(localizedFormat("flow.reorder.save.other", "Save %lld pages", 4), "4 Seiten sichern");
    // An empty table brings the English texts back, so later tests do not see the German ones.
    installTextTable(TextTable());
    EXPECT_EQ(localized("flow.common.pageCount.other", "%lld pages"), "%lld pages");
}

TEST_F(Localized, TablesLoadByLanguageTagThenLanguage)
{
    const auto folder = home() / "translations";
    files::createFolder(folder);
    files::writeFileAtomically(folder / "pt-BR.json", R"({"k":"brasileiro"})");
    files::writeFileAtomically(folder / "pt.json", R"({"k":"português"})");
    files::writeFileAtomically(folder / "de.json", R"({"k":"deutsch"})");
    files::writeFileAtomically(folder / "fr.json", R"({"k":1})");

    struct Case {
        const char* locale;
        const char* want;  // nullptr: no table
    };
    // pt_BR finds its own file, pt_PT has none and falls back to pt.json, and de_AT likewise
    // reaches de.json.
    const Case cases[] = {
        {"pt_BR", "brasileiro"}, {"pt_PT", "português"}, {"de_AT", "deutsch"},
        {"fr_FR", nullptr},  // a table with a non-text value is refused whole
        {"ja_JP", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const auto table = TextTable::loadForLocale(folder, c.locale);
        // Fatal, so a wrong result ends the test here. Rows expecting no table pass this check and
        // skip the block below.
        ASSERT_EQ(table.has_value(), c.want != nullptr);
        if (table) {
            ASSERT_NE(table->find("k"), nullptr);
            EXPECT_EQ(*table->find("k"), c.want);
        }
    }
    // Parsing directly throws for a list at the top level, while loadForLocale answers the
    // unusable French file with no table.
    EXPECT_THROW(TextTable::fromJson("[\"k\"]"), DecodingError);
}

TEST(Locale, UserLocaleComesFromTheEnvironment)
{
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* want;
    };
    // An empty LC_ALL counts as unset and lets LANG decide; otherwise LC_ALL wins. The encoding
    // and the @ modifier are cut off. C, POSIX, nothing at all and text not shaped like a locale
    // give en_US_POSIX.
    const Case cases[] = {
        {"", "de_DE.UTF-8", "de_DE"},
        {"", "sr_RS.UTF-8@latin", "sr_RS"},
        {"C.UTF-8", "de_DE.UTF-8", "en_US_POSIX"},
        {"", "POSIX", "en_US_POSIX"},
        {"", "", "en_US_POSIX"},
        {"", "../../etc", "en_US_POSIX"},
    };
    // Copied into strings because the pointer from getenv may not survive the setenv calls below.
    // A variable that was unset comes back as an empty one.
    const std::string savedAll = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
    const std::string savedLang = std::getenv("LANG") ? std::getenv("LANG") : "";
    ::unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lang);
        ::setenv("LC_ALL", c.lcAll, 1);
        ::setenv("LANG", c.lang, 1);
        // Not fatal on purpose: an ASSERT would leave the function before the variables are
        // restored.
        EXPECT_EQ(userLocale(), c.want);
    }
    ::setenv("LC_ALL", savedAll.c_str(), 1);
    ::setenv("LANG", savedLang.c_str(), 1);
    EXPECT_EQ(languageTag("zh_Hant_TW"), "zh-Hant-TW");
    EXPECT_EQ(languageCode("zh_Hant_TW"), "zh");
}
