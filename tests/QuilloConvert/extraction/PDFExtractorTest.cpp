/*
 * Checks how a PDF is turned into pages of characters, glyphs, shapes and images. The first group
 * feeds hand-made characters and glyphs to the single repair steps of PDFExtractor, where the
 * drawing serves as evidence for correcting the order, spacing or visibility of the text layer.
 * The PDFExtractorTest cases write whole files into the test home directory and run
 * PDFExtractor::extract on them, including damaged, encrypted, turned and self-drawing ones. Where
 * a tool such as pdftotext, pdfimages or qpdf can judge the file independently, its output is the
 * reference. LibreOffice is optional, and its test is skipped when it is missing.
 */
#include "QuilloConvert/extraction/PDFExtractor.h"

#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/QuilloConvert/extraction/fixtures/OfficeDocuments.h"
#include "tests/QuilloConvert/extraction/fixtures/PdfBuilder.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/foundation/Unicode.h"
#include "platform/pdf/ContentStream.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/PageGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include <fstream>
#include <regex>

namespace quillo::convert {
namespace {

using test::convert::CairoPage;
using test::convert::CairoText;
using test::convert::PdfBuilder;
using test::convert::writeCairoPDF;

std::vector<ExtractedChar> charsOf(const std::vector<std::pair<std::string, Rect>>& list)
{
    std::vector<ExtractedChar> out;
    for (const auto& [value, box] : list)
        out.push_back({value, box});
    return out;
}

// Joins the values in list order and ignores the boxes, so it shows reading order but not
// position.
std::string textOf(const std::vector<ExtractedChar>& chars)
{
    std::string out;
    for (const auto& c : chars)
        out += c.value;
    return out;
}

TEST(PageCharactersTest, LineBreaksTakeNoBoxAndEmptyBoxesFollowTheirNeighbour)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<Rect> boxes;
        std::vector<std::pair<std::string, Rect>> want;
    };
    const Rect a{0, 0, 5, 10}, b{5, 0, 5, 10}, c{20, 0, 5, 10}, d{25, 0, 5, 10};
    // Text and boxes are matched up in step, one box for each character except line breaks. If a
    // line feed took a box, "C" and "D" would each receive the box before their own. An empty box
    // is filled from the previous character: it starts at 100 + 6 = 106 and repeats the size 6 by
    // 10. With no previous character there is nothing to copy, so the character is dropped.
    const Case cases[] = {
        {"a line feed consumes no box", "AB\nCD", {a, b, c, d}, {{"A", a}, {"B", b}, {"C", c}, {"D", d}}},
        {"every kind of line break", "A\r\n\u2028\u2029\u0085B", {a, b}, {{"A", a}, {"B", b}}},
        {"an empty box takes the previous size at its right edge", "x ", {{100, 700, 6, 10}, {0, 0, 0, 0}},
         {{"x", {100, 700, 6, 10}}, {" ", {106, 700, 6, 10}}}},
        {"an empty first box drops the character", " x", {{0, 0, 0, 0}, a}, {{"x", a}}},
        {"characters beyond the boxes are dropped", "ABC", {a, b}, {{"A", a}, {"B", b}}},
        {"a cluster is one character", "e\u0301x", {a, b}, {{"e\u0301", a}, {"x", b}}},
        {"no text", "", {a}, {}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        EXPECT_EQ(PDFExtractor::pageCharacters(cs.text, cs.boxes), charsOf(cs.want));
    }
}

// Arabic letters on one line in logical order drawn right to left, with an
// alef-lam pair given left to right (visual order) inside.
std::vector<ExtractedChar> arabicLine(int rightToLeftPairs)
{
    std::vector<ExtractedChar> out;
    double x = 1000;
    // Each step goes 10 points to the left. The step from the last of these letters to the alef
    // also goes left, so n letters make exactly n right-to-left pairs.
    for (int i = 0; i < rightToLeftPairs; ++i, x -= 10)
        out.push_back({"\u0628", {x, 100, 8, 10}});
    out.push_back({"\u0627", {x - 20, 100, 8, 10}});  // alef on the left
    out.push_back({"\u0644", {x - 12, 100, 8, 10}});  // lam touching it on the right
    return out;
}

TEST(PDFExtractorRepairTest, LamAlefPairsInVisualOrderAreSwapped)
{
    struct Case {
        const char* name;
        std::vector<ExtractedChar> chars;
        bool swapped;
    };
    // The lam and alef are laid out identically in both cases; only the amount of right-to-left
    // evidence on the line differs. The limit lies above 19 and at or below 30 pairs.
    const Case cases[] = {
        {"30 right-to-left pairs", arabicLine(30), true},
        {"19 pairs are too few", arabicLine(19), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = PDFExtractor::fixLamAlefOrder(c.chars);
        ASSERT_EQ(out.size(), c.chars.size());
        const std::string tail = out[out.size() - 2].value + out.back().value;
        EXPECT_EQ(tail, c.swapped ? "\u0644\u0627" : "\u0627\u0644");
        if (c.swapped) {
            // The lam was last with the box on the right. After the swap it comes first and must
            // still have that box, or the letters would be right and their places wrong.
            EXPECT_EQ(out[out.size() - 2].box, c.chars.back().box);  // the box travels with its letter
        }
    }
}

TEST(PDFExtractorRepairTest, RightToLeftWordsFollowTheirDrawing)
{
    // "أبرم" is drawn from x 130 leftwards: alef at 130, beh 120, reh 110, meem 100.
    const std::vector<std::string> logical{"\u0623", "\u0628", "\u0631", "\u0645"};
    std::vector<ExtractedGlyph> drawn;
    // Each origin is the left edge of its letter, so the drawing is stored in logical order with x
    // falling from 130 to 100.
    for (std::size_t i = 0; i < logical.size(); ++i) {
        ExtractedGlyph g;
        g.text = logical[i];
        g.origin = {130 - 10.0 * static_cast<double>(i), 700};
        g.end = {g.origin.x + 10, 700};
        drawn.push_back(g);
    }
    // Lays out letters in the given order over the same four places, either from x 130 downwards
    // or from x 100 upwards. Together with the letters in logical or reversed order this gives the
    // four ways a text layer can present one word.
    auto word = [](std::vector<std::string> letters, bool boxesFromTheRight) {
        std::vector<ExtractedChar> out;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const double x = boxesFromTheRight ? 130 - 10.0 * static_cast<double>(i) : 100 + 10.0 * static_cast<double>(i);
            out.push_back({letters[i], {x, 698, 10, 12}});
        }
        return out;
    };
    const std::vector<std::string> visual(logical.rbegin(), logical.rend());
    struct Case {
        const char* name;
        std::vector<ExtractedChar> chars;
        std::vector<ExtractedGlyph> glyphs;
        std::vector<std::string> letters;  // as they come out
        bool fromTheRight;                 // whether their boxes then fall from right to left
    };
    // The first four cases must all end up the same, with the alef first and at x 130. In the
    // first only the boxes are wrong, in the second only the order of the list, in the third both
    // letters and places disagree with the drawing, and the fourth is already right. The last two
    // show that nothing is changed without a drawing that spells the same letters.
    const Case cases[] = {
        {"logical letters with boxes left to right", word(logical, false), drawn, logical, true},
        {"letters and boxes as the page shows them", word(visual, false), drawn, logical, true},
        {"letters turned round with boxes from the right", word(visual, true), drawn, logical, true},
        {"a word read right stays", word(logical, true), drawn, logical, true},
        {"without a drawing nothing changes", word(logical, false), {}, logical, false},
        {"nor where the drawing spells another word", word({"\u0645", "\u0646"}, false), drawn, {"\u0645", "\u0646"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fixed = PDFExtractor::fixRightToLeftWords(c.chars, c.glyphs);
        std::vector<std::string> letters;
        // Multisets compare the left edges without regard to order, so boxes may change hands
        // within the word but none may be invented, lost or used twice.
        std::multiset<double> before, after;
        for (const auto& ch : c.chars)
            before.insert(ch.box.minX());
        for (const auto& ch : fixed) {
            letters.push_back(ch.value);
            after.insert(ch.box.minX());
        }
        EXPECT_EQ(letters, c.letters);
        EXPECT_EQ(after, before) << "the word keeps its boxes";
        EXPECT_EQ(fixed.front().box.minX() > fixed.back().box.minX(), c.fromTheRight);
    }
    // A word and the Latin around it: only the word changes.
    std::vector<ExtractedChar> line{{"A", {50, 698, 10, 12}}, {" ", {60, 698, 5, 12}}};
    for (auto& ch : word(logical, false))
        line.push_back(ch);
    const auto fixed = PDFExtractor::fixRightToLeftWords(line, drawn);
    EXPECT_EQ(textOf(fixed), "A \u0623\u0628\u0631\u0645");
    // The alef stood at x 100 before and moves to the right end of the word, while the "A" and the
    // space ahead of it keep their places in the list.
    EXPECT_EQ(fixed[2].box.minX(), 130);
}

// "a" at 11 points, then "large" at 18, 3 points to its right: the text
// layer gives no space between them; a space glyph drawn in the gap brings
// one back.
TEST(PDFExtractorRepairTest, ASpaceGlyphInAGapTheTextLayerLeftEmptyIsASpace)
{
    // The "a" ends at x 105 and the "l" starts at 108, which leaves the gap of 3 points. The boxes
    // differ in height because the sizes differ, yet both contain the baseline at 701.
    const std::vector<ExtractedChar> chars{{"a", {100, 698, 5, 14}}, {"l", {108, 696, 4, 23}}, {"g", {112, 696, 8, 23}}};
    auto glyph = [](const char* text, double x, double end, double y) {
        ExtractedGlyph g;
        g.text = text;
        g.origin = {x, y};
        g.end = {end, y};
        g.size = 11;
        return g;
    };
    struct Case {
        const char* name;
        std::vector<ExtractedGlyph> glyphs;
        std::string want;
    };
    ExtractedGlyph hidden = glyph(" ", 105, 108, 701);
    hidden.hidden = true;
    // The space has to lie in the gap, on the same line, and be visible. The failing cases each
    // break one of these: x 140 is past the text, y 660 is below both boxes, and the last glyph is
    // hidden.
    const Case cases[] = {
        {"a space drawn in the gap", {glyph(" ", 105, 108, 701)}, "a lg"},
        {"no glyph in the gap", {glyph("a", 100, 105, 701)}, "alg"},
        {"a space drawn elsewhere on the line", {glyph(" ", 140, 143, 701)}, "alg"},
        {"a space drawn in the gap on another line", {glyph(" ", 105, 108, 660)}, "alg"},
        {"a hidden space", {hidden}, "alg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = PDFExtractor::restoreDroppedSpaces(chars, c.glyphs);
        EXPECT_EQ(textOf(out), c.want);
        if (out.size() == 4) {
            // The new box fills the gap exactly, 105 to 108, and takes its lower edge and height
            // from the character before it.
            EXPECT_EQ(out[1].box, (Rect{105, 698, 3, 14}));
        }
    }
    // Two gaps on one line, each with its space, both get theirs, each in place.
    std::vector<ExtractedChar> twoGaps = chars;
    twoGaps.push_back({"o", {124, 696, 8, 23}});
    // The second gap runs from the end of the "g" at 112 + 8 = 120 to the "o" at 124. An insertion
    // moves the later characters along by one, so a second space placed by its old index would
    // land too early.
    const std::vector<ExtractedGlyph> twoSpaces{glyph(" ", 105, 108, 701), glyph(" ", 120, 124, 701)};
    const auto both = PDFExtractor::restoreDroppedSpaces(twoGaps, twoSpaces);
    EXPECT_EQ(textOf(both), "a lg o");
    ASSERT_EQ(both.size(), 6u);
    // Index 4 follows "a", the first space, "l" and "g". The box is 4 points wide and 23 high,
    // after the "g" and not after the smaller "a".
    EXPECT_EQ(both[4].box, (Rect{120, 696, 4, 23}));
    // Right to left, or with white space already in the gap, nothing changes.
    const std::vector<ExtractedGlyph> gap{glyph(" ", 105, 108, 701)};
    // The gap and the space glyph are the same as in the case that gains a space; the Arabic
    // letters alone make the difference.
    const std::vector<ExtractedChar> arabic{{"\u0628", {100, 698, 5, 14}}, {"\u0627", {108, 698, 5, 14}}};
    EXPECT_EQ(PDFExtractor::restoreDroppedSpaces(arabic, gap).size(), 2u);
    const std::vector<ExtractedChar> spaced{{"a", {100, 698, 5, 14}}, {" ", {105, 698, 3, 14}}, {"l", {108, 696, 4, 23}}};
    EXPECT_EQ(textOf(PDFExtractor::restoreDroppedSpaces(spaced, gap)), "a l");
}

// A number in Arabic-Indic digits is written from the left like every
// number: the drawing of a right-to-left word never turns it around.
TEST(PDFExtractorRepairTest, ArabicIndicNumbersKeepTheirOrder)
{
    // "٢٠٢٤" with its boxes left to right, drawn glyph by glyph from the left.
    const std::vector<std::string> digits{"\u0662", "\u0660", "\u0662", "\u0664"};
    std::vector<ExtractedChar> chars;
    std::vector<ExtractedGlyph> drawn;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        chars.push_back({digits[i], {100 + 6.0 * static_cast<double>(i), 698, 6, 12}});
        ExtractedGlyph g;
        g.text = digits[i];
        g.origin = {100 + 6.0 * static_cast<double>(i), 700};
        g.end = {g.origin.x + 6, 700};
        drawn.push_back(g);
    }
    EXPECT_EQ(textOf(PDFExtractor::fixRightToLeftWords(chars, drawn)), "\u0662\u0660\u0662\u0664");
}

// A number the text layer turns around in a right-to-left row reads from the
// left as it is drawn, in Arabic-Indic digits as in European ones.
TEST(PDFExtractorRepairTest, NumbersTakeTheDigitsTheyDrawFromTheLeft)
{
    // Lays the digits side by side, 4 points each, starting at x.
    auto drawnFromTheLeft = [](const std::vector<std::string>& digits, double x) {
        std::vector<ExtractedGlyph> out;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            ExtractedGlyph g;
            g.text = digits[i];
            g.origin = {x + 4.0 * static_cast<double>(i), 700};
            g.end = {g.origin.x + 4, 700};
            out.push_back(g);
        }
        return out;
    };
    // "٢٠٢٤" drawn from the left at 100; the layer gives it as "٤٢٠٢", each
    // digit with its own box, from the right.
    const std::vector<std::string> year{"\u0662", "\u0660", "\u0662", "\u0664"};
    std::vector<ExtractedChar> turned;
    for (std::size_t i = 0; i < year.size(); ++i)
        turned.push_back({year[year.size() - 1 - i], {112 - 4.0 * static_cast<double>(i), 698, 4, 12}});
    EXPECT_EQ(textOf(PDFExtractor::numbersFromTheLeft(turned, drawnFromTheLeft(year, 100))),
              "\u0662\u0660\u0662\u0664");
    // Already in order, it stays; so does a number whose drawing shows other digits.
    const std::vector<ExtractedChar> european{{"1", {100, 698, 4, 12}}, {"2", {104, 698, 4, 12}}};
    EXPECT_EQ(textOf(PDFExtractor::numbersFromTheLeft(european, drawnFromTheLeft({"1", "2"}, 100))), "12");
    // The drawing covers the same places but shows 1 2 3 4, so it is no evidence about this
    // number, and the turned order is left alone.
    EXPECT_EQ(textOf(PDFExtractor::numbersFromTheLeft(turned, drawnFromTheLeft({"1", "2", "3", "4"}, 100))),
              "\u0664\u0662\u0660\u0662");
}

// Numbers with their signs in a right-to-left row read as the bidirectional
// algorithm lays them out: "12%" after Arabic words is drawn "%12".
TEST(PDFExtractorRepairTest, SignsOfNumbersInRightToLeftRowsReadInLogicalOrder)
{
    // Characters in the layer's order, each at its x (5 points wide, 12 high).
    auto row = [](const std::vector<std::pair<std::string, double>>& placed) {
        std::vector<ExtractedChar> out;
        for (const auto& [value, x] : placed)
            out.push_back({value, {x, 698, 5, 12}});
        return out;
    };
    const std::string b = "\u0628", n = "\u0646", s = "\u0633", t = "\u0629";
    struct Case {
        const char* name;
        std::vector<ExtractedChar> chars;
        std::string want;
    };
    // In the first case the sign is drawn at 150, left of the digits at 156 and 161, between
    // Arabic words, so it is read after them. The cell of its own has the sign at 70, right of its
    // digits, and already reads correctly. The row of Latin letters has the same sign and digits
    // but no right-to-left text, so "%12" stays as it is.
    const Case cases[] = {
        // "بنسبة 12% وبلغ": the Arabic from the right, "%12" drawn between.
        {"after Arabic words",
         row({{b, 196}, {n, 191}, {s, 186}, {b, 181}, {t, 176}, {" ", 170}, {"%", 150}, {"1", 156}, {"2", 161},
              {" ", 144}, {b, 138}, {n, 133}}),
         b + n + s + b + t + " 12% " + b + n},
        // A table's cell well apart from the Arabic one beside it: drawn as it reads.
        {"a cell of its own",
         row({{b, 196}, {n, 191}, {s, 186}, {" ", 120}, {"1", 60}, {"2", 65}, {"%", 70}}),
         b + n + s + " 12%"},
        {"a left-to-right row", row({{"a", 100}, {" ", 105}, {"%", 110}, {"1", 115}, {"2", 120}}), "a %12"},
        {"brackets are left as drawn",
         row({{b, 196}, {n, 191}, {s, 186}, {" ", 180}, {")", 160}, {"1", 165}, {"(", 170}}),
         b + n + s + " )1("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(PDFExtractor::orderMixedRuns(c.chars)), c.want);
    }
}

// Glyphs drawn in a row the text layer left out come back in reading order.
TEST(PDFExtractorRepairTest, RowsTheTextLayerLeftOutComeBackInReadingOrder)
{
    // Glyphs laid out from the left at 6 points each; a space where " " is.
    auto row = [](const std::vector<std::string>& fromTheLeft, double y) {
        std::vector<ExtractedGlyph> out;
        for (std::size_t i = 0; i < fromTheLeft.size(); ++i) {
            ExtractedGlyph g;
            g.text = fromTheLeft[i];
            g.origin = {100 + 6.0 * static_cast<double>(i), y};
            g.end = {g.origin.x + 6, y};
            g.size = 10;
            out.push_back(g);
        }
        return out;
    };
    // A row that reads "بنا 4.8 من" from the right: from the left the page
    // shows the letters of "من" turned round, 4.8, then those of "بنا".
    const auto arabic = row({"\u0646", "\u0645", " ", "4", ".", "8", " ", "\u0627", "\u0646", "\u0628"}, 700);
    // These three characters are the text layer. Their boxes span y 738 to 750, so glyphs at
    // baseline 740 belong to them, while a row at 700 is not covered.
    const std::vector<ExtractedChar> read{{"x", {100, 738, 6, 12}}, {"y", {106, 738, 6, 12}}, {"z", {112, 738, 6, 12}}};
    struct Case {
        const char* name;
        std::vector<ExtractedGlyph> glyphs;
        std::string added;  // after the layer's own "xyz"
    };
    // Added rows come after "xyz" because they lie 40 points lower. The third case draws the very
    // letters the layer already has in the same places, and adding them would double the line. Two
    // glyphs are too little evidence for a row.
    const Case cases[] = {
        {"a right-to-left row, a number in it", arabic, "\u0628\u0646\u0627 4.8 \u0645\u0646"},
        {"a left-to-right row", row({"a", "b", "c"}, 700), "abc"},
        {"the layer's own glyphs are not added again", row({"x", "y", "z"}, 740), ""},
        {"fewer than three glyphs are no row", row({"a", "b"}, 700), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(PDFExtractor::addUnreadRows(read, c.glyphs)), "xyz" + c.added);
    }
}

// A scan's recognised layer reads as drawn: a right-to-left word drawn
// mirrored keeps its letters in order, words drawn apart get a space.
TEST(PDFExtractorRepairTest, ARecognisedLayerReadsInTheOrderItIsDrawn)
{
    std::vector<ExtractedGlyph> glyphs;
    // The end may be left of the origin: that is how a mirrored right-to-left glyph is described
    // here, and the box must then start at the end point.
    auto add = [&](const char* text, double x, double end, double y) {
        ExtractedGlyph g;
        g.text = text;
        g.origin = {x, y};
        g.end = {end, y};
        g.size = 10;
        glyphs.push_back(g);
    };
    // "من" drawn from x 200 leftwards, then "بنا" 10 points further left, then a
    // hidden glyph, then "ok" on the next line.
    add("\u0645", 200, 194, 700);
    add("\u0646", 194, 188, 700);
    add("\u0628", 178, 172, 700);
    add("\u0646", 172, 166, 700);
    add("\u0627", 166, 160, 700);
    add("z", 100, 106, 700);
    glyphs.back().hidden = true;
    add("o", 100, 106, 680);
    add("k", 106, 112, 680);
    const auto chars = PDFExtractor::drawnLayerCharacters(glyphs);
    // Letters that touch stay together. Between the two words the pen jumps from 188 to 178, a
    // full size of 10, which becomes a space, and the step down to y 680 becomes one too. The
    // hidden "z" adds neither a letter nor a space.
    EXPECT_EQ(textOf(chars), "\u0645\u0646 \u0628\u0646\u0627 ok");
    // The glyph runs from 200 to 194, so the box starts at the smaller x. Its lower edge is 700 -
    // 0.25 * 10 = 697.5 and its height 1.1 * 10 = 11, both derived from the glyph size alone.
    EXPECT_EQ(chars.front().box, (Rect{194, 697.5, 6, 11}));
}

TEST(PDFExtractorRepairTest, HiddenTextIsRemovedUnlessItSitsOnADarkPanel)
{
    const auto chars = charsOf({{"a", {10, 10, 5, 10}}, {"b", {100, 10, 5, 10}}});
    // Covers "a", whose box spans 10 to 15 across, and ends well before "b" at x 100, so "b" must
    // survive in every case.
    const std::vector<Rect> hidden{{0, 0, 50, 50}};
    struct Case {
        const char* name;
        std::vector<ColourPanel> panels;
        std::string kept;
    };
    // A dark panel under the text means white letters can be read, so they stay. The limit lies
    // between FFFFE0, which is too light, and FFCC00. A colour that cannot be parsed leads to
    // keeping the text, not to losing it.
    const Case cases[] = {
        {"white on white is removed", {}, "b"},
        {"on a navy panel it stays", {{{0, 0, 60, 60}, "1F3864"}}, "ab"},
        {"a light panel does not save it", {{{0, 0, 60, 60}, "FFFFE0"}}, "b"},
        {"amber is still dark enough", {{{0, 0, 60, 60}, "FFCC00"}}, "ab"},
        {"an unreadable colour counts as black", {{{0, 0, 60, 60}, "zz"}}, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(PDFExtractor::removeHiddenText(chars, hidden, c.panels)), c.kept);
    }
    // With no hidden areas everything is kept, whatever the panels are.
    EXPECT_EQ(PDFExtractor::removeHiddenText(chars, {}, {}).size(), 2u);
}

TEST(PDFExtractorRepairTest, TextSourceOfAPage)
{
    // The characters all share one box because only their number matters here.
    const std::vector<ExtractedChar> twelve(12, {"x", {0, 0, 5, 5}}), forty(40, {"x", {0, 0, 5, 5}});
    const std::vector<Rect> fullPage{{0, 0, 612, 792}}, small{{0, 0, 100, 100}};
    const double area = 612 * 792;
    // Few characters over a page-filling picture suggest a scan with a poor text layer, so twelve
    // are suspect and forty are not. The small picture covers 10000 of 484704 square points, about
    // 2 %, and then twelve characters are enough. Without characters the answer is none, even
    // though the picture fills the page.
    EXPECT_EQ(PDFExtractor::textSource({}, fullPage, area), TextSource::none);
    EXPECT_EQ(PDFExtractor::textSource(twelve, fullPage, area), TextSource::suspect);
    EXPECT_EQ(PDFExtractor::textSource(forty, fullPage, area), TextSource::embedded);
    EXPECT_EQ(PDFExtractor::textSource(twelve, small, area), TextSource::embedded);
    EXPECT_EQ(rawValue(TextSource::recognised), "recognised");
    EXPECT_EQ(textSourceFromRaw("suspect"), TextSource::suspect);
    // Names are matched exactly, capitals included, and an unknown one gives an empty result
    // instead of a default.
    EXPECT_EQ(textSourceFromRaw("Suspect"), std::nullopt);
}

class PDFExtractorTest : public test::HomeTest {
protected:
    std::filesystem::path file(const std::string& name) const { return home() / name; }
};

TEST_F(PDFExtractorTest, AFileThatIsNoPDFCannotBeOpened)
{
    const auto notes = file("notes.txt");
    std::ofstream(notes) << "just some notes\n";
    try {
        PDFExtractor::extract(notes);
        // FAIL raises no exception, so the handler below cannot swallow it; it records the failure
        // and leaves the test.
        FAIL() << "extracted a text file";
    } catch (const ExtractionError& e) {
        EXPECT_EQ(e.code(), ExtractionError::Code::cannotOpen);
        // The error carries the full path for the caller, while its message shows only the file
        // name.
        EXPECT_EQ(e.url(), notes);
        EXPECT_EQ(e.errorDescription(), "Could not open notes.txt \u2014 it may be encrypted or damaged.");
        EXPECT_STREQ(e.what(), e.errorDescription().c_str());
    }
    // A file that does not exist raises the same exception type as one that cannot be read as a
    // PDF.
    EXPECT_THROW(PDFExtractor::extract(file("missing.pdf")), ExtractionError);
}

TEST_F(PDFExtractorTest, DamagedAndLockedFilesNeverCrash)
{
    PdfBuilder pdf;
    pdf.addPage("BT /F1 12 Tf 72 700 Td (Hello) Tj ET 10 10 200 2 re f", test::convert::helveticaResources());
    const std::string good = pdf.bytes();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut in the middle of the content", good.substr(0, good.size() / 2)},
        {"cross-reference table missing", good.substr(0, good.find("xref"))},
        {"content stream garbage", [&] {
             std::string g = good;
             const auto at = g.find("BT /F1");
             // The replacement has the same six bytes in length as "BT /F1", so the stream length
             // and the offsets in the cross-reference table stay true and only the content itself
             // is broken.
             g.replace(at, 6, "[<<(]>");
             return g;
         }()},
        {"header only", "%PDF-1.7\n"},
        {"page tree points nowhere", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = file("damaged.pdf");
        std::ofstream(path, std::ios::binary) << c.bytes;
        // Both outcomes are accepted: a document with whatever could be read, or an
        // ExtractionError. Any other exception escapes the handler and fails the test, and a crash
        // ends the run.
        try {
            const auto doc = PDFExtractor::extract(path);
            for (const auto& page : doc.pages)
                EXPECT_GE(page.index, 0);
        } catch (const ExtractionError&) {
        }
    }

}

TEST_F(PDFExtractorTest, AFileLockedByAPasswordFailsAsLocked)
{
    PdfBuilder pdf;
    pdf.addPage("BT /F1 12 Tf 72 700 Td (Hello) Tj ET", test::convert::helveticaResources());
    const auto plain = file("plain.pdf");
    pdf.write(plain);
    auto document = pdfdoc::Document::open(plain);
    ASSERT_TRUE(document);
    struct Case {
        const char* name;
        std::string userPassword;
        bool locked;
    };
    // A PDF with only an owner password opens without being asked for one; that password limits
    // what may be done with the file. It must therefore be read like an ordinary file, although
    // its content is encrypted too.
    const Case cases[] = {
        {"a user password", "secret", true},
        {"an owner password only", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encrypted = file("encrypted.pdf");
        pdfdoc::WriteOptions options;
        options.userPassword = c.userPassword;
        options.ownerPassword = "owner";
        ASSERT_TRUE(document->write(encrypted, options));
        const auto info = test::runTool({"qpdf", "--show-encryption", encrypted.string()});
        // Proves that the writer really encrypted the file. If it had not, the owner password case
        // would pass without testing anything.
        EXPECT_EQ(info.output.find("not encrypted"), std::string::npos) << info.output;
        if (!c.locked) {
            EXPECT_EQ(textOf(PDFExtractor::extract(encrypted).pages.at(0).chars), "Hello");
            continue;
        }
        try {
            PDFExtractor::extract(encrypted);
            // ADD_FAILURE lets the loop go on to the next case, where FAIL would leave the whole
            // test.
            ADD_FAILURE() << "extracted a locked file";
        } catch (const ExtractionError& e) {
            EXPECT_EQ(e.code(), ExtractionError::Code::locked);
            EXPECT_EQ(e.errorDescription(), "Could not open encrypted.pdf \u2014 it is protected by a password. "
                                            "Remove the password first, then convert.");
        }
    }
}

// LibreOffice's Arabic: every word of the text layer is a word of the
// document as written, letters in logical order.
TEST_F(PDFExtractorTest, ArabicWordsOfAnOfficeDocumentAreItsOwn)
{
    // The documents are looked up by index below, so the test stops here if one is missing from
    // the corpus.
    const auto documents = test::convert::corpusDocuments({"bilingual", "arabic-columns"});
    ASSERT_EQ(documents.size(), 2u);
    const auto printed = test::convert::printWithOffice(home(), documents);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Every Arabic word of a text, whatever its line.
    auto arabicWords = [](const std::string& text) {
        std::multiset<std::string> out;
        for (const auto& line : test::convert::arabicWordsByLine(text))
            out.insert(line.begin(), line.end());
        return out;
    };
    for (std::size_t i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE(documents[i].name);
        std::string truth;
        for (const auto& p : documents[i].body)
            truth += test::convert::plainText(p) + "\n";
        const auto doc = PDFExtractor::extract(printed[i]);
        std::string read;
        for (const auto& page : doc.pages) {
            // Starts empty on each page, so the last character of one page is never compared with
            // the first of the next; the line feed after the loop separates the pages.
            std::optional<Rect> previous;
            for (const auto& ch : page.chars) {
                // A new line where the characters step down.
                if (previous && std::abs(previous->midY() - ch.box.midY()) > previous->height / 2)
                    read += "\n";
                read += ch.value;
                previous = ch.box;
            }
            read += "\n";
        }
        const auto want = arabicWords(truth), got = arabicWords(read);
        ASSERT_FALSE(want.empty());
        std::vector<std::string> strays;
        // set_difference needs sorted input, which a multiset provides. It lists what was read but
        // never written.
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(strays));
        EXPECT_TRUE(strays.empty()) << testing::PrintToString(strays);
        // Completes the comparison: with no strays and equal counts, nothing that was written can
        // be missing from what was read.
        EXPECT_EQ(got.size(), want.size());
    }
}

TEST_F(PDFExtractorTest, PagesAreReadAsTheyAreShown)
{
    // A landscape page, then the same page stored portrait (or upside down)
    // with its content turned and a /Rotate that shows it landscape again,
    // as scanners and office programs write them; and one shown through a
    // crop box.
    const auto landscape = file("landscape.pdf");
    writeCairoPDF(landscape, {CairoPage({842, 595}, {{"Quarterly sales", "Liberation Sans 14", {72, 72}},
                                                     {"North 120", "Liberation Sans 14", {72, 400}}})});
    struct Case {
        const char* name;
        int rotation;
        std::optional<Rect> crop;  // in the stored page's space
        Size shown;
    };
    // The shown size is the same for the four turns because the content is turned back by the
    // amount the page is turned forward. The crop is given in the stored portrait space, 555 wide
    // and 792 high, and a quarter turn swaps the two.
    const Case cases[] = {
        {"upright", 0, std::nullopt, {842, 595}},
        {"turned 90", 90, std::nullopt, {842, 595}},
        {"turned 180", 180, std::nullopt, {842, 595}},
        {"turned 270", 270, std::nullopt, {842, 595}},
        {"turned 90 and cropped", 90, Rect{20, 30, 555, 792}, {792, 555}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = file("stored.pdf");
        if (c.rotation != 0) {
            const auto drawn = file("drawn.pdf");
            const std::string back = "--rotate=-" + std::to_string(c.rotation);
            // The turn has to be flattened into the content first. Without that the second call
            // would only cancel the first one's /Rotate, and the page would be stored upright
            // after all.
            ASSERT_EQ(test::runTool({"qpdf", landscape.string(), back, "--flatten-rotation", drawn.string()}).exitCode, 0);
            const std::string shown = "--rotate=+" + std::to_string(c.rotation);
            ASSERT_EQ(test::runTool({"qpdf", drawn.string(), shown, "--", stored.string()}).exitCode, 0);
        } else {
            stored = landscape;
        }
        if (c.crop) {
            auto document = pdfdoc::Document::open(stored);
            ASSERT_TRUE(document);
            // The box is set on a page taken from the open document, and writing that document
            // carries the change into the new file.
            document->page(0)->setBounds(pdfdoc::Box::crop, *c.crop);
            stored = file("cropped.pdf");
            ASSERT_TRUE(document->write(stored));
        }
        const auto shownText = test::runTool({"pdftotext", stored.string(), "-"});
        // Checks the prepared file with an outside tool first, so that a mistake in the
        // preparation is not taken for one in the extractor.
        EXPECT_NE(shownText.output.find("Quarterly sales"), std::string::npos) << shownText.output;

        const auto doc = PDFExtractor::extract(stored);
        ASSERT_EQ(doc.pages.size(), 1u);
        const auto& page = doc.pages[0];
        EXPECT_NEAR(page.size.width, c.shown.width, 1);
        EXPECT_NEAR(page.size.height, c.shown.height, 1);
        // No character stands for the line break between the two texts, so they run together. The
        // title has 15 characters and the second text 9, which gives the 24 below and puts its "N"
        // at index 15.
        EXPECT_EQ(textOf(page.chars), "Quarterly salesNorth 120");
        // Read upright: each line's letters run to the right, the title
        // above the figures, everything on the page.
        ASSERT_EQ(page.chars.size(), 24u);
        const Rect q = page.chars[0].box, u = page.chars[1].box, n = page.chars[15].box;
        EXPECT_LT(q.midX(), u.midX());
        // The texts are placed 72 and 400 points from the top, so their middles should be about
        // 328 apart. A page read upside down would give a negative distance, and one read sideways
        // would put both at nearly the same height.
        EXPECT_GT(q.midY(), n.midY() + 200);
        EXPECT_NEAR(q.minX(), n.minX(), 2);
        for (const auto& ch : page.chars) {
            EXPECT_GE(ch.box.minX(), 0);
            EXPECT_GE(ch.box.minY(), 0);
            EXPECT_LE(ch.box.maxX(), page.size.width);
            EXPECT_LE(ch.box.maxY(), page.size.height);
        }
        // The drawing is read in the same space: the text runs start where the characters do.
        ASSERT_FALSE(page.textRuns.empty());
        // Characters and runs come from the text layer and the drawing by separate ways, and a
        // turn applied to only one of them would show here.
        EXPECT_NEAR(page.textRuns[0].origin.x, q.minX(), 3);
    }
}

TEST_F(PDFExtractorTest, PagesCarryTheirDrawingAndTheirSize)
{
    PdfBuilder pdf;
    // The page is 400 by 600, unlike the size the other fixtures use, so a fixed page size would
    // be noticed. The bar 1 point high is expected as a rule only, and the blue area of 300 by 100
    // both as a fill shape and as a colour panel.
    pdf.addPage("BT /F1 12 Tf 72 550 Td (Hello world) Tj ET 72 540 200 1 re f 0 0 1 rg 72 300 300 100 re f",
                test::convert::helveticaResources(), "", {0, 0, 400, 600});
    pdf.addPage("", "<< >>");
    pdf.write(file("two.pdf"));
    const auto doc = PDFExtractor::extract(file("two.pdf"));
    ASSERT_EQ(doc.pages.size(), 2u);
    const auto& first = doc.pages[0];
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.size, (Size{400, 600}));
    EXPECT_EQ(textOf(first.chars), "Hello world");
    EXPECT_EQ(first.source, TextSource::embedded);
    EXPECT_EQ(first.rules.size(), 1u);
    EXPECT_EQ(first.fillShapes.size(), 1u);
    EXPECT_EQ(first.colourPanels.size(), 1u);
    // One glyph for each character of "Hello world", the space included.
    EXPECT_EQ(first.glyphs.size(), 11u);
    EXPECT_EQ(first.textRuns.size(), 1u);
    EXPECT_EQ(doc.pages[1].source, TextSource::none);
    EXPECT_TRUE(doc.pages[1].chars.empty());
    EXPECT_EQ(doc.url, file("two.pdf"));

    // White text is taken out of the characters but stays among the glyphs.
    PdfBuilder hidden;
    hidden.addPage("BT /F1 12 Tf 72 700 Td (Seen) Tj 1 g 0 -20 Td (Unseen) Tj ET", test::convert::helveticaResources());
    hidden.write(file("hidden.pdf"));
    const auto page = PDFExtractor::extract(file("hidden.pdf")).pages.at(0);
    EXPECT_EQ(textOf(page.chars), "Seen");
    // "Seen" and "Unseen" together have 4 + 6 = 10 letters. The glyph list keeps the white ones
    // because later steps, such as MuRaw::lines, decide for themselves what is hidden.
    EXPECT_EQ(page.glyphs.size(), 10u);
}

// Words of `pdftotext -bbox` in page space.
struct ToolWord {
    std::string text;
    Rect box;
};

// Runs pdftotext and brings its word boxes into the space of our characters. The tool measures
// downwards from the top of the page as shown, so y is turned over first, then the page's rotation
// is undone, and last the origin of the media box is added. On an upright page of 792 points a
// word from yMin 100 to yMax 112 gets y 792 - 112 = 680 and height 12.
std::vector<ToolWord> toolWords(const std::filesystem::path& pdf)
{
    const auto result = test::runTool({"pdftotext", "-bbox", pdf.string(), "-"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    auto document = pdfdoc::Document::open(pdf);
    const auto page = document->page(0);
    const Rect media = page->bounds(pdfdoc::Box::media);
    const int rotation = pdfdoc::normalizedRotation(page->rotation());
    const auto shown = pdfdoc::displaySize(media, rotation);
    std::vector<ToolWord> words;
    // The pattern depends on the order of the attributes as the tool prints them. The text is
    // taken as printed, without decoding entities, so fixture words should avoid characters that
    // markup escapes.
    const std::regex word(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(result.output.begin(), result.output.end(), word), end; it != end; ++it) {
        const double x1 = std::stod((*it)[1]), y1 = std::stod((*it)[2]), x2 = std::stod((*it)[3]), y2 = std::stod((*it)[4]);
        const Rect display{x1, shown.height - y2, x2 - x1, y2 - y1};
        words.push_back({(*it)[5], pdfdoc::pageRectFromDisplayRect(display, rotation, media).offsetBy(media.x, media.y)});
    }
    return words;
}

// Our characters cut into words at white space and line ends, each with its joint box.
std::vector<ToolWord> ourWords(const std::vector<ExtractedChar>& chars)
{
    std::vector<ToolWord> words;
    ToolWord current;
    auto flush = [&] {
        if (!current.text.empty())
            words.push_back(current);
        // Clearing the text also makes the old box void, because the next character then starts a
        // fresh one.
        current = {};
    };
    for (const auto& c : chars) {
        // A value without any code point counts as white space and ends the word.
        if (foundation::unicode::isWhiteSpace(foundation::unicode::firstCodePoint(c.value).value_or(' '))) {
            flush();
            continue;
        }
        // The height of the word so far sets the measure: the middle has to move by more than half
        // of it, so small shifts within a line do not cut the word.
        if (!current.text.empty() && std::abs(c.box.midY() - current.box.midY()) > current.box.height / 2)
            flush();  // a new line
        // The first character sets the box outright. Joining it with the empty default box instead
        // could stretch the word to the origin.
        current.box = current.text.empty() ? c.box : current.box.unionWith(c.box);
        current.text += c.value;
    }
    // The last word has no white space after it and would otherwise be lost.
    flush();
    return words;
}

// Area shared by two boxes divided by the area they cover together: 1 for equal boxes, 0 for boxes
// that are apart or only touch. Two boxes of 100 by 10 shifted by 1 point give 990 / (2000 - 990)
// = 0.98, while for boxes of 10 by 10 the same shift gives 90 / 110 = 0.82, so short words must
// match more closely.
double iou(const Rect& a, const Rect& b)
{
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Also needed for the arithmetic: boxes apart in both directions have two negative lengths,
    // whose product would look like a shared area.
    if (w <= 0 || h <= 0)
        return 0;
    const double inter = w * h;
    return inter / (a.width * a.height + b.width * b.height - inter);
}

TEST_F(PDFExtractorTest, CharactersMatchTheOutsideToolsWords)
{
    const std::vector<CairoText> latin{{"Quarterly report on sales", "Liberation Sans 14", {72, 72}},
                                       {"Second line, smaller", "Liberation Serif 10", {72, 120}}};
    const std::vector<CairoText> arabic{{"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", "Noto Sans Arabic 18", {200, 100}}};
    struct Case {
        const char* name;
        CairoPage page;
    };
    const Case cases[] = {
        {"Latin", {{612, 792}, latin, {}}},
        {"Arabic", {{612, 792}, arabic, {}}},
        {"turned a quarter", {{612, 792}, latin, {}, 90}},
        {"media box off the origin", {{612, 792}, latin, {}, 0, Rect{30, 40, 560, 740}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = file(std::string(c.name) + ".pdf");
        writeCairoPDF(path, {c.page});
        const auto doc = PDFExtractor::extract(path);
        ASSERT_EQ(doc.pages.size(), 1u);
        const auto& chars = doc.pages[0].chars;
        // A turned page is read as it is shown: beside the tool's words of
        // the page drawn upright.
        auto shown = path;
        if (c.page.rotation != 0) {
            shown = file(std::string(c.name) + " upright.pdf");
            // Flattening changes the content to match the turn, so the tool's boxes are already in
            // the space in which the extractor reports a turned page.
            ASSERT_EQ(test::runTool({"qpdf", path.string(), "--flatten-rotation", shown.string()}).exitCode, 0);
        }
        const auto theirs = toolWords(shown);
        ASSERT_FALSE(theirs.empty());
        // Each of the tool's words is a run of our characters with nearly the
        // same box; the tool cuts a run drawn glyph by glyph into one-letter
        // words, so runs are looked for anywhere, each character used once.
        std::vector<bool> used(chars.size(), false);
        std::size_t matched = 0;
        for (const auto& word : theirs) {
            SCOPED_TRACE(word.text);
            double best = 0;
            std::optional<std::pair<std::size_t, std::size_t>> bestRun;
            for (std::size_t i = 0; i < chars.size(); ++i) {
                std::string text;
                Rect box = chars[i].box;
                // Lengths are compared in bytes, so the run grows until it is as long as the
                // tool's word and then stops. It also stops at a character already taken, and a
                // start that is taken itself gives no run at all.
                for (std::size_t j = i; j < chars.size() && text.size() < word.text.size() && !used[j]; ++j) {
                    text += chars[j].value;
                    box = box.unionWith(chars[j].box);
                    // The text alone is not enough where a letter occurs many times; among equal
                    // texts the run with the best overlap wins.
                    if (text == word.text && iou(box, word.box) > best)
                        best = iou(box, word.box), bestRun = std::pair{i, j};
                }
            }
            EXPECT_GE(best, 0.9);
            if (bestRun) {
                for (std::size_t k = bestRun->first; k <= bestRun->second; ++k)
                    used[k] = true;
                matched += bestRun->second - bestRun->first + 1;
            }
        }
        const auto spaces = std::count_if(chars.begin(), chars.end(), [](const ExtractedChar& ch) { return ch.value == " "; });
        // Since each character is taken once at most, the sum reaches the total only if every
        // character other than a space belongs to some word of the tool. An extra or doubled
        // character of ours would leave it short.
        EXPECT_EQ(matched + static_cast<std::size_t>(spaces), chars.size());
        // (Shown turned, the lines run down the page, where words by rows
        // do not apply.)
        if (c.page.rotation == 0) {
            // The Arabic text is two words, but the tool may list it in more pieces, so its count
            // is no measure there and the number is given outright.
            EXPECT_EQ(ourWords(chars).size(), std::string(c.name) == "Arabic" ? 2u : theirs.size());
        }
    }
}

TEST_F(PDFExtractorTest, ArabicCharactersComeInLogicalOrder)
{
    const std::string text = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
    writeCairoPDF(file("arabic.pdf"), {CairoPage({612, 792}, {{text, "Noto Sans Arabic 18", {200, 100}}})});
    const auto page = PDFExtractor::extract(file("arabic.pdf")).pages.at(0);
    EXPECT_EQ(textOf(page.chars), text);
    // Logical order runs right to left on the page.
    ASSERT_GE(page.chars.size(), 2u);
    // The first letter in logical order has to be the rightmost, so this also rules out a list in
    // the right order whose boxes run from the left.
    EXPECT_GT(page.chars[0].box.midX(), page.chars[1].box.midX());
}

std::string withoutSpace(const std::string& s)
{
    std::string out;
    // The cast is needed because isspace is undefined for negative values, which the bytes of
    // UTF-8 text can have where char is signed.
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

TEST_F(PDFExtractorTest, GlyphTextAndImagesAgreeWithOutsideTools)
{
    CairoPage page{{612, 792},
                   {{"Invoice number 12345", "Liberation Sans 12", {72, 72}}, {"Total due: 99.50", "Liberation Serif 12", {72, 300}}},
                   {{72, 400, 100, 80}, {300, 400, 120, 60}, {72, 600, 50, 50}}};
    const auto path = file("mixed.pdf");
    writeCairoPDF(path, {page});
    const auto extracted = PDFExtractor::extract(path).pages.at(0);

    std::string glyphText;
    for (const auto& g : extracted.glyphs)
        glyphText += g.text.value_or("");
    const auto raw = test::runTool({"pdftotext", "-raw", path.string(), "-"});
    ASSERT_EQ(raw.exitCode, 0);
    // With -raw the tool keeps the order of the content stream, which is also the order of the
    // glyphs. White space is left out on both sides because the tool adds line ends and a form
    // feed that no glyph draws.
    EXPECT_EQ(withoutSpace(glyphText), withoutSpace(raw.output));

    const auto list = test::runTool({"pdfimages", "-list", path.string()});
    ASSERT_EQ(list.exitCode, 0);
    const auto lines = std::count(list.output.begin(), list.output.end(), '\n');
    EXPECT_EQ(static_cast<std::size_t>(lines - 2), extracted.images.size());  // two header lines
    ASSERT_EQ(extracted.images.size(), 3u);
    EXPECT_NEAR(extracted.images[0].x, 72, 0.01);
    // The fixture places the picture 400 points from the top and 80 high, so its lower edge is 480
    // points down, at y 792 - 480 = 312.
    EXPECT_NEAR(extracted.images[0].y, 792 - 480, 0.01);
    EXPECT_NEAR(extracted.images[0].width, 100, 0.01);
}

TEST_F(PDFExtractorTest, ASelfMultiplyingFormStopsAtTheBudget)
{
    // Each level draws itself four times: 4^8 scans without a budget.
    PdfBuilder pdf;
    // The resources name object 1 as /X, and the form draws itself only if it receives that
    // number. It is therefore added before anything else.
    const int form = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /X 1 0 R >> >> >>",
                                   "0 0 m 50 0 l S /X Do /X Do /X Do /X Do");
    // The text stands ahead of the form in the content. It is read before the form starts using up
    // the budget, which is what the last check relies on.
    pdf.addPage("BT /F1 9 Tf 10 10 Td (kept) Tj ET /X Do",
                "<< /XObject << /X " + std::to_string(form) + " 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
    pdf.write(file("bomb.pdf"));
    const auto page = PDFExtractor::extract(file("bomb.pdf")).pages.at(0);
    const pdfcontent::ScanBudget budget;
    // Each scan of the form draws one line and so leaves one rule. The expected number is computed
    // from the default ScanBudget, so the test follows if that limit changes.
    EXPECT_EQ(page.rules.size(), budget.scans - 1u);  // one per scan, the page's own excepted
    EXPECT_EQ(textOf(page.chars), "kept");             // what came before the cap stays
}

}  // namespace
}  // namespace quillo::convert
