/*
 * Checks how a character gets its look (size, colour, baseline, underline, strike) from the glyph
 * and the ruled segments drawn at its place, and how a list of looks yields one common size in
 * half points. The fixture holds a two-letter line with a glyph for each letter. A test changes
 * the second glyph, the rules or the line itself, then asks for the looks and compares them by
 * character position. Changes have to come before that call, since the looks are computed from the
 * fixture's members as they stand.
 */
#include "QuilloConvert/docx/RunLooks.h"

#include "tests/QuilloConvert/docx/LineFixtures.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using DocxWriter::Baseline;
using DocxWriter::CharLook;

// "ab" on a baseline at y 700, each letter 6 points wide and 10 high, drawn
// with glyphs at 10 points; the second glyph's size, rise and style vary.
struct Drawn {
    // The characters' boxes start at y 698, two points below the baseline at 700, so a rule at
    // 698.8 lies inside the box and yet under the letters.
    TextLine line = test::docx::textLine("ab", 100, 12, 698);
    std::vector<ExtractedGlyph> glyphs;
    // Glyphs refer to these by index: 0 is the plain style, which gives a look without a colour,
    // and 1 gives "C00000".
    std::vector<GlyphStyle> styles{{}, {"Serif", 1, -0.3, 0xC00000, 0, 0}};
    std::vector<RuleSegment> rules;

    Drawn(double secondSize, double rise, std::uint32_t secondStyle)
    {
        ExtractedGlyph a;
        a.text = "a";
        a.origin = {100, 700};
        a.end = {106, 700};
        a.size = 10;
        ExtractedGlyph b = a;
        b.text = "b";
        b.origin = {106, 700 + rise};
        b.end = {112, 700 + rise};
        b.size = secondSize;
        b.style = secondStyle;
        glyphs = {a, b};
    }
    std::vector<CharLook> looks() const
    {
        // The span covers the single line member in place, so a test may replace the line before
        // calling.
        return DocxWriter::charLooks(std::span(&line, 1), {glyphs, styles, rules});
    }
};

TEST(RunLooksTest, EachCharacterTakesItsGlyphsLook)
{
    struct Case {
        const char* name;
        double size, rise;
        std::uint32_t style;
        std::vector<Rect> rules;
        CharLook want;  // of the second character
    };
    // Size alone does not make a superscript: 6 points raised by 3.3 is one, 6 points at rise 0 is
    // normal. For the rules, y grows upwards: 698.8 is 1.2 below the baseline and underlines,
    // 702.6 is 2.6 above it and strikes through. A rule 500 wide under a 6-point letter is taken
    // for a border, and one 3 points thick for a bar, so neither sets a flag.
    const Case cases[] = {
        {"the same look", 10, 0, 0, {}, {10, std::nullopt, Baseline::normal, false, false}},
        {"larger", 18, 0, 0, {}, {18, std::nullopt, Baseline::normal, false, false}},
        {"coloured", 10, 0, 1, {}, {10, "C00000", Baseline::normal, false, false}},
        {"small and raised", 6, 3.3, 0, {}, {6, std::nullopt, Baseline::superscript, false, false}},
        {"small and lowered", 6, -1.5, 0, {}, {6, std::nullopt, Baseline::subscript, false, false}},
        {"small on the baseline", 6, 0, 0, {}, {6, std::nullopt, Baseline::normal, false, false}},
        {"a rule under the second letter", 10, 0, 0, {{106, 698.8, 6, 0.5}}, {10, std::nullopt, Baseline::normal, true, false}},
        {"a rule through it", 10, 0, 0, {{106, 702.6, 6, 0.5}}, {10, std::nullopt, Baseline::normal, false, true}},
        {"a rule across the page under it is a border", 10, 0, 0, {{20, 698.8, 500, 0.5}}, {10, std::nullopt, Baseline::normal, false, false}},
        {"a thick bar under it is no underline", 10, 0, 0, {{106, 697, 6, 3}}, {10, std::nullopt, Baseline::normal, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn(c.size, c.rise, c.style);
        for (const Rect& r : c.rules)
            drawn.rules.push_back({r});
        const auto looks = drawn.looks();
        ASSERT_EQ(looks.size(), 2u);
        // The first letter's look must not change with the case: the narrow rules start at x 106,
        // exactly where that letter ends.
        EXPECT_EQ(looks[0], (CharLook{10, std::nullopt, Baseline::normal, false, false}));
        EXPECT_EQ(looks[1], c.want);
    }
}

TEST(RunLooksTest, GlyphsOfOtherTextOrHiddenOnesAreNotTheCharacters)
{
    Drawn drawn(10, 0, 0);
    // The glyph still sits at the place of "b" but says "x", so position alone is not enough for a
    // match.
    drawn.glyphs[1].text = "x";
    drawn.glyphs[0].hidden = true;
    const auto looks = drawn.looks();
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0], CharLook{});
    EXPECT_EQ(looks[1], CharLook{});
    // Default looks carry no size to count, so there is no common size, rather than zero.
    EXPECT_EQ(DocxWriter::commonHalfPoints(looks), std::nullopt);
}

TEST(RunLooksTest, ACharacterWithoutAGlyphLooksAsItsWordsOthers)
{
    // "ab" drawn as one glyph "ab" at the first letter's place (a ligature),
    // in red; "c", a word of its own, has no glyph at all.
    Drawn drawn(10, 0, 0);
    drawn.line = test::docx::textLine({{"ab", 100, 12}, {"c", 130, 6}}, 698);
    drawn.glyphs.resize(1);
    // A glyph without text is still matched by its place. It ends at x 106, so it covers only "a";
    // "b" gets its red from the other letter of its word, and "c" has no such neighbour.
    drawn.glyphs[0].text = std::nullopt;
    drawn.glyphs[0].style = 1;
    const auto looks = drawn.looks();
    ASSERT_EQ(looks.size(), 3u);
    const CharLook red{10, "C00000", Baseline::normal, false, false};
    EXPECT_EQ(looks[0], red);
    EXPECT_EQ(looks[1], red);
    EXPECT_EQ(looks[2], CharLook{});
}

TEST(RunLooksTest, TheCommonSizeLeavesRaisedTextAndOneLargeLetterOut)
{
    // The three raised 7s are the most frequent size, and would give 14 if they counted. Among the
    // normal looks 58, 12 and 12, the result is 12 points, that is 24 half points; an average
    // would be pulled above 27 by the large letter.
    const std::vector<CharLook> looks{{58, {}, Baseline::normal, false, false}, {12, {}, Baseline::normal, false, false},
                                      {12, {}, Baseline::normal, false, false}, {7, {}, Baseline::superscript, false, false},
                                      {7, {}, Baseline::superscript, false, false}, {7, {}, Baseline::superscript, false, false}};
    EXPECT_EQ(DocxWriter::commonHalfPoints(looks), 24);
}

}  // namespace
}  // namespace quillo::convert
