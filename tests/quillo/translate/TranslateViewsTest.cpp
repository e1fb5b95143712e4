/*
 * Checks the functions that decide what the translation views show: picker rows, the editor's
 * outcome, shared text, status cards, tap areas and counters. The tests pass in plain values and
 * compare the results, so no view is built. They share a fixture that sets an English locale and
 * holds a five-language catalogue, and the picker tests depend on that catalogue's order.
 */
#include "quillo/translate/TranslateViews.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillo::translate {
namespace {

class TranslateViewsTest : public ::testing::Test {
protected:
    // Expected titles such as "العربية · Arabic" hold English names, so the locale must be set
    // before a test body asks for rows.
    TranslateViewsTest() { setenv("LC_ALL", "en_US.UTF-8", 1); }
    ~TranslateViewsTest() override { setenv("LC_ALL", "C.UTF-8", 1); }

    // Order matters: the tests expect Arabic at index 1, right after the automatic row, and
    // Spanish as rows.back().
    const std::vector<TranslationLanguage> catalogue{{"ar"}, {"en"}, {"zh"}, {"fr"}, {"es"}};
};

// The automatic row's code is empty, so it is written as "auto" to show in the expected lists.
std::vector<std::string> codes(const std::vector<PickerRow>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.isAutomatic ? "auto" : r.code);
    return out;
}

TEST_F(TranslateViewsTest, thePickerSearchesNamesThenCodesInTheCataloguesOrder)
{
    const auto automatic = TranslationSource::automatic();
    struct Case {
        const char* name;
        std::string query;
        std::vector<std::string> codes;
    };
    // The automatic row stays whatever the query, so "qq" still yields one row. Case is folded but
    // accents are not: "ENGL" finds English, while "Francais" misses French for want of the
    // cedilla.
    const std::vector<Case> cases{
        {"spaces only show every language", "  \t ", {"auto", "ar", "en", "zh", "fr", "es"}},
        {"a name, case aside", "ENGL", {"auto", "en"}},
        {"the code finds Chinese", "zh", {"auto", "zh"}},
        {"the own name", "中文", {"auto", "zh"}},
        {"accents count", "Francais", {"auto"}},
        {"the accent typed", "Français", {"auto", "fr"}},
        {"nothing matches", "qq", {"auto"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codes(pickerRows(catalogue, c.query, true, automatic, std::nullopt)), c.codes);
    }
}

TEST_F(TranslateViewsTest, thePickerMarksTheChoiceAndNamesTheDetectedLanguage)
{
    // Detecting French changes only the automatic row's subtitle. The mark stays on that row, and
    // the count below shows that French isn't marked as well.
    auto rows = pickerRows(catalogue, "", true, TranslationSource::automatic(), TranslationLanguage{"fr"});
    EXPECT_EQ(rows[0], (PickerRow{true, "", "Auto Detect", "Reads as French", true}));
    EXPECT_EQ(rows[1].title, "العربية · Arabic");
    EXPECT_EQ(rows[2].title, "English");
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.isChosen; }), 1);

    rows = pickerRows(catalogue, "", true, TranslationSource::automatic(), std::nullopt);
    EXPECT_EQ(rows[0].subtitle, "Work it out from the page");

    // No automatic row for the target, even when the selection is automatic.
    rows = pickerRows(catalogue, "", false, TranslationSource::automatic(), std::nullopt);
    EXPECT_EQ(codes(rows), (std::vector<std::string>{"ar", "en", "zh", "fr", "es"}));
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const auto& r) { return r.isChosen; }));

    // A regional code marks no row.
    rows = pickerRows(catalogue, "", false, TranslationSource::fixedTo({"zh-Hans"}), std::nullopt);
    // The match takes the whole code: "zh-Hans" differs from the catalogue's "zh", though both are
    // Chinese.
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const auto& r) { return r.isChosen; }));
    rows = pickerRows(catalogue, "", false, TranslationSource::fixedTo({"es"}), std::nullopt);
    EXPECT_TRUE(rows.back().isChosen);
}

TEST_F(TranslateViewsTest, doneHandsOverOnlyWhatChanged)
{
    pdf::TranslationBlock block;
    block.sourceText = "Total due";
    block.translatedText = "Total adeudado";
    struct Case {
        const char* name;
        std::string source, translation;
        EditorOutcome outcome;
    };
    // The source text outranks the translation and is compared untrimmed, so one added space gives
    // correctSource. An emptied translation is still a change and gives setTranslation.
    const std::vector<Case> cases{
        {"no change", "Total due", "Total adeudado", EditorOutcome::nothing},
        {"both changed: the page text wins", "Total paid", "Otra cosa", EditorOutcome::correctSource},
        {"a trailing space is a correction", "Total due ", "Total adeudado", EditorOutcome::correctSource},
        {"the translation cleared", "Total due", "", EditorOutcome::setTranslation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editorOutcome(block, c.source, c.translation), c.outcome);
    }
    EXPECT_TRUE(sourceIsRightToLeft("المبلغ الإجمالي"));
    EXPECT_FALSE(sourceIsRightToLeft("Total due"));
}

TEST_F(TranslateViewsTest, theSharedTextIsTheTranslationsOneBlankLineApart)
{
    EXPECT_EQ(shareText({}), "");
    EXPECT_EQ(shareText({{"Hello", "Hola"}, {"World", "Mundo"}}), "Hola\n\nMundo");
}

TEST_F(TranslateViewsTest, thePageAreaShowsOneCardPerPhase)
{
    struct Case {
        const char* name;
        TranslatePhase phase;
        std::optional<std::string> status;
        bool failure;
    };
    // The number shown is the total, not what is left: 40 of 95 still reads 95 blocks. Once all 95
    // are back the card goes, though the phase is still translating.
    const std::vector<Case> cases{
        {"idle", TranslatePhase::idle(), std::nullopt, false},
        {"reading", TranslatePhase::reading(), "Reading the page…", false},
        {"many blocks", TranslatePhase::translating(40, 95), "Translating 95 blocks…", false},
        {"one block", TranslatePhase::translating(0, 1), "Translating 1 block…", false},
        {"all back", TranslatePhase::translating(95, 95), std::nullopt, false},
        {"download", TranslatePhase::needsDownload(), "Getting the language ready…", false},
        {"failed", TranslatePhase::failed("No."), std::nullopt, true},
        {"ready", TranslatePhase::ready(), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusCardText(c.phase), c.status);
        EXPECT_EQ(showsFailureCard(c.phase), c.failure);
    }
}

TEST_F(TranslateViewsTest, smallBlocksStayTappableAndAreAnnouncedByTheirText)
{
    // 5 × 3 points on a page drawn 300 × 400.
    const auto area = blockHitArea({0.5, 0.25, 5.0 / 300, 3.0 / 400}, 300, 400);
    // The corner is 0.5 × 300 = 150 and 0.25 × 400 = 100. The 5 by 3 block is raised to 24 by 20
    // while its corner stays, so the area grows right and down.
    EXPECT_DOUBLE_EQ(area.x, 150);
    EXPECT_DOUBLE_EQ(area.y, 100);
    EXPECT_DOUBLE_EQ(area.width, 24);
    EXPECT_DOUBLE_EQ(area.height, 20);
    const auto large = blockHitArea({0, 0, 0.5, 0.5}, 300, 400);
    EXPECT_DOUBLE_EQ(large.width, 150);
    EXPECT_DOUBLE_EQ(large.height, 200);

    pdf::TranslationBlock block;
    block.sourceText = "Page text";
    EXPECT_EQ(accessibilityLabel(block), "Page text");
    block.translatedText = "Texto";
    EXPECT_EQ(accessibilityLabel(block), "Texto");
}

TEST_F(TranslateViewsTest, theCounterShowsPagesFromTwoOn)
{
    // The index counts from zero and the text from one: index 4 of 5 reads "Page 5 of 5".
    EXPECT_EQ(pageCounterText(0, 1), std::nullopt);
    EXPECT_EQ(pageCounterText(0, 2), "Page 1 of 2");
    EXPECT_EQ(pageCounterText(4, 5), "Page 5 of 5");
    EXPECT_EQ(translatedCountText(12), "12 translated");
}

}  // namespace
}  // namespace quillo::translate
