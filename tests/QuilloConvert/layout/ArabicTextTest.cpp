/*
 * Pins down how Arabic text is brought back to plain letters: presentation forms are detected,
 * measured as a share of the text and replaced through compatibility normalisation, and tatweels
 * are dropped. The same work is then checked on pages and documents, where a box must stay right
 * when one character becomes two or none. A page without a presentation form has to come back
 * exactly as it was.
 */
#include "QuilloConvert/layout/ArabicText.h"

#include "tests/QuilloConvert/layout/Characters.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using test::layout::ch;

TEST(ArabicTextTest, PresentationFormsAreTheTwoBlocks)
{
    // First and last code point of each block, so a bound that is off by one shows up.
    for (const char32_t c : {0xFB50u, 0xFDFFu, 0xFE70u, 0xFEFFu})
        EXPECT_TRUE(ArabicText::isPresentationForm(c)) << std::hex << static_cast<unsigned>(c);
    // Direct neighbours outside the blocks, and the ordinary alef U+0627.
    for (const char32_t c : {0xFB4Fu, 0xFE00u, 0xFE6Fu, 0x0627u})
        EXPECT_FALSE(ArabicText::isPresentationForm(c)) << std::hex << static_cast<unsigned>(c);
    EXPECT_TRUE(ArabicText::containsPresentationForms("ab\uFEFB"));
    EXPECT_FALSE(ArabicText::containsPresentationForms("\u0627\u0640"));
    EXPECT_TRUE(ArabicText::containsTatweel("\u0627\u0640"));
}

TEST(ArabicTextTest, NormalisesByCompatibilityAndDropsTatweel)
{
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    // U+FE71 breaks up into a tatweel and a vowel sign, so tatweels must be removed after the
    // normalisation, not before it.
    const Case cases[] = {
        {"lam-alef isolated is two letters", "\uFEFB", "\u0644\u0627"},
        {"forms composed, tatweel removed", "\uFE8D\u0640\uFEE3", "\u0627\u0645"},
        {"plain letters lose only the tatweel", "\u0643\u0640\u062A\u0627\u0628", "\u0643\u062A\u0627\u0628"},
        {"a tatweel made by the normalisation goes too", "\uFE71", "\u064B"},
        {"nothing to do: the text as it stands, not even NFC", "e\u0301 \uFB01", "e\u0301 \uFB01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArabicText::normalise(c.text), c.want);
    }
}

TEST(ArabicTextTest, PresentationShareCountsScalarsOutsideWhiteSpace)
{
    // Two of the four letters are forms, 2 / 4 = 0.5; counting the space would give 0.4. With
    // nothing to count the share is 0, not a division by zero.
    EXPECT_DOUBLE_EQ(ArabicText::presentationShare("\uFE8D\uFEE3 \u0627\u0645"), 0.5);
    EXPECT_DOUBLE_EQ(ArabicText::presentationShare("   "), 0);
    EXPECT_DOUBLE_EQ(ArabicText::presentationShare(""), 0);
}

TEST(ArabicTextTest, PagesAreNormalisedOnlyWhenAPresentationFormIsThere)
{
    ExtractedPage page;
    page.size = {200, 100};
    page.chars = {ch("\uFEFB", 10, 10, 8, 10), ch("\u0640", 18, 10, 4, 10), ch("a", 30, 10, 5, 10)};
    page.rules = {{{0, 0, 100, 1}}};
    // The tatweel spans x 18 to 22, so the alef before it grows from 8 to 12 points wide and ends
    // at 22.
    const ExtractedPage normalised = ArabicText::normalisePage(page);
    // The ligature becomes two characters with its box; the lone tatweel
    // disappears into the box of the letter before it.
    EXPECT_EQ(normalised.chars, (std::vector<ExtractedChar>{ch("\u0644", 10, 10, 8, 10), ch("\u0627", 10, 10, 12, 10),
                                                            ch("a", 30, 10, 5, 10)}));
    ExtractedPage apart = page;
    apart.chars = {ch("\uFEFB", 10, 10, 8, 10), ch("\u0640", 18, 30, 4, 10)};  // on another line
    EXPECT_EQ(ArabicText::normalisePage(apart).chars,
              (std::vector<ExtractedChar>{ch("\u0644", 10, 10, 8, 10), ch("\u0627", 10, 10, 8, 10)}));
    EXPECT_EQ(normalised.rules, page.rules);

    ExtractedPage hamza = page;
    hamza.chars = {ch("\uFE80", 0, 0, 5, 5)};
    EXPECT_EQ(ArabicText::normalisePage(hamza).chars, (std::vector<ExtractedChar>{ch("\u0621", 0, 0, 5, 5)}));

    // A tatweel alone does not set the work off: this page keeps it, although normalise would drop
    // it from the same string.
    ExtractedPage tatweelOnly = page;
    tatweelOnly.chars = {ch("\u0643", 0, 0, 5, 5), ch("\u0640", 5, 0, 5, 5)};
    EXPECT_EQ(ArabicText::normalisePage(tatweelOnly), tatweelOnly);

    ExtractedDocument document{{page, tatweelOnly}, "/tmp/x.pdf", nullptr};
    const auto normalisedDocument = ArabicText::normaliseDocument(document);
    EXPECT_EQ(normalisedDocument.url, document.url);
    ASSERT_EQ(normalisedDocument.pages.size(), 2u);
    EXPECT_EQ(normalisedDocument.pages[0], normalised);
    EXPECT_EQ(normalisedDocument.pages[1], tatweelOnly);
}

}  // namespace
}  // namespace quillo::convert
