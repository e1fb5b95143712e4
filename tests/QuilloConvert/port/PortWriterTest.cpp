/*
 * Checks the Word XML that the port writers produce, from paragraph spacing up to whole tables.
 * Small helpers place words and strokes at chosen points, and the expected strings hold the
 * measures in twips, twenty to a point. The table tests build a grid from strokes, put lines on a
 * working page and pass both to tableXML, which also records the words it places in a UsedWords
 * set. Sharing that set between calls changes the later result, so nearly every test starts with a
 * fresh one.
 */
#include "QuilloConvert/port/PortDocxMaker.h"
#include "QuilloConvert/port/PortDocxRules.h"
#include "QuilloConvert/port/PortRows.h"
#include "QuilloConvert/port/PortWriting.h"

#include "tests/QuilloConvert/layout/Characters.h"
#include "tests/QuilloConvert/port/PortFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace quillo::convert {
namespace {

using test::port::blockOf;
using test::port::fill;
using test::port::gridStrokes;
using test::port::line;
using test::port::occurrences;
using test::port::workingPage;
using test::port::stroke;
using ::testing::HasSubstr;
using ::testing::Not;

using test::port::kHeight;

// A word of 6-point characters whose box top is `top` points below the page's top edge.
TextWord word(std::string_view text, double x, double top, double height = 10, double advance = 6)
{
    // The row helper takes the bottom edge measured upwards from the page's foot, so the distance
    // from the top is turned round here: top 100 and height 10 give kHeight - 110.
    return {test::layout::row(text, x, kHeight - top - height, advance, height)};
}

TEST(PortParagraphFormatTest, IndentsSnapOnTheRaggedSide)
{
    struct Case {
        const char* name;
        PortAlignment alignment;
        double left, right, first;
        std::vector<double> tabs;
        double wantLeft, wantRight;
        std::vector<double> wantTabs;
    };
    // The ragged side is cut down to a multiple of 7.2 points, never rounded up: 50 becomes 43.2,
    // 7.3 becomes 7.2 and 7.1 becomes 0. A hanging first line of -12 adds 12 to the left indent,
    // so 30 becomes 42 while the first-line indent stays -12. Tab stops come in relative to the
    // block and go out with its left space added: 20 + 10 = 30.
    const Case cases[] = {
        {"left: right snapped", PortAlignment::left, 37.3, 50, 0, {}, 37.3, 43.2, {}},
        {"right: left snapped", PortAlignment::right, 100, 15.5, 0, {}, 93.6, 15.5, {}},
        {"centred: both snapped", PortAlignment::center, 7.1, 7.3, 0, {}, 0, 7.2, {}},
        {"justified: neither", PortAlignment::justify, 7.1, 7.3, 0, {}, 7.1, 7.3, {}},
        {"hanging first line widens the left", PortAlignment::left, 30, 0, -12, {}, 42, 0, {}},
        {"tab stops from the left space", PortAlignment::left, 20, 0, 0, {10, 50}, 20, 0, {30, 70}},
        {"right-aligned blocks have no stops", PortAlignment::right, 20, 0, 0, {10, 50}, 14.4, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortTextBlock b = blockOf({}, c.alignment, c.left, c.right);
        b.firstLineSpace = c.first;
        const PortParagraphFormat f(b, false, c.tabs, 0);
        EXPECT_NEAR(f.leftIndentPt, c.wantLeft, 1e-9);
        EXPECT_NEAR(f.rightIndentPt, c.wantRight, 1e-9);
        EXPECT_EQ(f.firstLineIndentPt, c.first);
        EXPECT_EQ(f.tabStopsPt, c.wantTabs);
    }
    // Spacing is rounded to a tenth of a point and never falls below zero, so 0.04 vanishes and -3
    // becomes 0.
    for (const auto& [before, want] : {std::pair{12.34, 12.3}, {12.36, 12.4}, {-3.0, 0.0}, {0.04, 0.0}}) {
        PortTextBlock b;
        b.beforeSpace = before;
        b.afterSpace = before;
        const PortParagraphFormat f(b, false, {}, 0);
        EXPECT_DOUBLE_EQ(f.spaceBeforePt, want) << before;
        EXPECT_DOUBLE_EQ(f.spaceAfterPt, want) << before;
    }
    EXPECT_TRUE(PortDocxRules::isDark(0x000000));
    EXPECT_TRUE(PortDocxRules::isDark(0x808080));
    EXPECT_FALSE(PortDocxRules::isDark(0x8C8C8C));
    EXPECT_TRUE(PortDocxRules::isDark(0x0000FF));
}

std::vector<std::string> texts(const std::vector<PortRows::Segment>& segments)
{
    std::vector<std::string> out;
    for (const auto& s : segments)
        out.push_back(s.text);
    return out;
}

TEST(PortRowsTest, WordsFarApartSplitIntoSegments)
{
    using Texts = std::vector<std::string>;
    // Two 6-point characters from x 100 end at 112, so a word at 115 leaves a gap of 3 and one at
    // 119 a gap of 7. The fourth argument used below is the height: at height 5 a gap of 4 still
    // joins and 4.5 splits, so the two cases close in on the limit.
    EXPECT_EQ(texts(PortRows::segments({word("ab", 100, 0), word("cd", 115, 0)})), (Texts{"ab cd"})) << "3 apart";
    EXPECT_EQ(texts(PortRows::segments({word("ab", 100, 0), word("cd", 119, 0)})), (Texts{"ab", "cd"})) << "7 apart";
    EXPECT_EQ(texts(PortRows::segments({word("ab", 100, 0, 5), word("cd", 116, 0, 5)})), (Texts{"ab cd"}))
        << "5-point words: 4 joins";
    EXPECT_EQ(texts(PortRows::segments({word("ab", 100, 0, 5), word("cd", 116.5, 0, 5)})), (Texts{"ab", "cd"}));
    EXPECT_EQ(texts(PortRows::segments({word("cd", 119, 0), word("ab", 100, 0)})), (Texts{"ab", "cd"}))
        << "sorted first";
    EXPECT_TRUE(PortRows::segments({}).empty());

    // The gaps are 3 on both sides (124 to 127, 145 to 148), so all three words join. The text
    // then starts with the rightmost word, the order in which Arabic is read, and the Latin word
    // keeps its own letters in order.
    const auto arabic = PortRows::segments({word("سلام", 100, 0), word("PDF", 127, 0), word("عليكم", 148, 0)});
    ASSERT_EQ(arabic.size(), 1u);
    EXPECT_TRUE(arabic[0].rtl);
    EXPECT_EQ(arabic[0].text, "عليكم PDF سلام");

    EXPECT_EQ(PortRows::tabsXML({100, 400}, {400}),
              R"(<w:tabs><w:tab w:val="left" w:pos="100"/><w:tab w:val="left" w:pos="400"/><w:tab w:val="right" w:pos="400"/></w:tabs>)");
    EXPECT_EQ(PortRows::tabsXML({-20}, {}), R"(<w:tabs><w:tab w:val="left" w:pos="0"/></w:tabs>)");
    EXPECT_EQ(PortRows::tabsXML({}, {}), "");
}

// The words' boxes count upwards from the page's foot and the line's box downwards from its top,
// so maxY gives the upper edge here. The box starts inside out for the first union to replace it;
// an empty word list would leave it that way.
PortLine wordLine(std::vector<TextWord> words)
{
    PortLine l;
    PortBBox box{1e9, 1e9, -1e9, -1e9};
    for (const TextWord& w : words) {
        const Rect r = w.box();
        box = box.unionWith({r.minX(), kHeight - r.maxY(), r.maxX(), kHeight - r.minY()});
        l.text += (l.text.empty() ? "" : " ") + w.text();
    }
    l.bbox = box;
    l.words = std::move(words);
    return l;
}

// Strokes must be in reading order before the structure is built from them, and the fills are
// handed over only when it is finished. The arguments are copies, so sorting leaves the caller's
// list alone.
PortTableStructure finished(std::vector<PortShape> strokes, std::vector<PortShape> fills = {})
{
    PortShape::sortReadingOrder(strokes);
    PortTableStructure t(strokes, 2, 6);
    t.finish(fills);
    return t;
}

TEST(PortTableXMLTest, GridRowsAndMergedCells)
{
    const ExtractedPage page;
    PortDocxMaker::UsedWords used;
    EXPECT_EQ(PortDocxMaker::tableXML(PortTableStructure{}, workingPage(), page, used, kHeight), "");

    // Columns of 100 and 128 points become 2000 and 2560 twips, and the 20-point row becomes 400.
    // Borders are in eighths of a point, so a 1-point stroke gives w:sz 8.
    const auto grid = finished(gridStrokes({72, 172, 300}, {100, 120, 124}));
    const std::string xml = PortDocxMaker::tableXML(grid, workingPage(), page, used, kHeight);
    EXPECT_THAT(xml, HasSubstr(R"(<w:tbl><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2560"/></w:tblGrid>)"));
    EXPECT_THAT(xml, HasSubstr(R"(<w:trHeight w:val="400" w:hRule="exact"/>)"));
    EXPECT_EQ(occurrences(xml, "<w:trPr>"), 1) << "a row 4 points high has no row properties";
    EXPECT_EQ(occurrences(xml, "<w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:p>"), 4) << "empty cells";
    EXPECT_EQ(occurrences(xml, R"(<w:top w:val="single" w:sz="8" w:space="0" w:color="000000"/>)"), 4);

    // A 2 × 2 block: one spanning cell, then one continuation.
    const auto block = finished({stroke(72, 100, 300, 101), stroke(72, 200, 300, 201), stroke(72, 100, 73, 201),
                                 stroke(300, 100, 301, 201), stroke(172, 100, 173, 105)});
    // The short stroke at x 172 makes a column edge but does not divide the block, so one cell
    // spans both columns: 2000 + 2560 = 4560.
    const std::string merged = PortDocxMaker::tableXML(block, workingPage(), page, used, kHeight);
    EXPECT_THAT(merged, HasSubstr(R"(<w:tcW w:w="4560" w:type="dxa"/><w:gridSpan w:val="2"/><w:tcBorders>)"));
    EXPECT_EQ(occurrences(merged, "<w:tc>"), 1) << "one row: the span covers it all";

    // The added 8-point stroke at y 150 makes a row edge in the same way. The cell is then merged
    // downwards too, and the second row still needs a cell of its own to continue it.
    const auto twoRows = finished({stroke(72, 100, 300, 101), stroke(72, 200, 300, 201), stroke(72, 100, 73, 201),
                                   stroke(300, 100, 301, 201), stroke(172, 100, 173, 105), stroke(72, 150, 80, 151)});
    const std::string continued = PortDocxMaker::tableXML(twoRows, workingPage(), page, used, kHeight);
    EXPECT_THAT(continued, HasSubstr(R"(<w:tcW w:w="4560" w:type="dxa"/><w:gridSpan w:val="2"/><w:vMerge w:val="restart"/>)"));
    EXPECT_THAT(continued, HasSubstr(R"(<w:tc><w:tcPr><w:tcW w:w="4560" w:type="dxa"/><w:gridSpan w:val="2"/><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr>)"));
    EXPECT_EQ(occurrences(continued, "<w:tc>"), 2);

    // The table starts at 72, left of the box's 100; the indent stops at 0 instead of going
    // negative.
    PortEngine::WorkingPage shifted = workingPage();
    shifted.workingBBox.x0 = 100;
    EXPECT_THAT(PortDocxMaker::tableXML(grid, shifted, page, used, kHeight), HasSubstr(R"(<w:tblInd w:w="0")"))
        << "a table starting left of the working box";
}

TEST(PortTableXMLTest, MultiLineCellsMakeRowsAtLeastTheirHeight)
{
    const auto grid = finished(gridStrokes({72, 300}, {90, 130}));
    const ExtractedPage page;
    // Tops of 100.02 and 112.5 are two lines, so the 40-point row (800 twips) may grow. Tops of
    // 100.02 and 100.04 count as one line, and the height stays exact.
    for (const auto& [second, rule] : {std::pair{112.5, "atLeast"}, std::pair{100.04, "exact"}}) {
        PortDocxMaker::UsedWords used;
        const auto w = workingPage({line(80, 100.02, 200, 108), line(80, second, 200, second + 8)});
        EXPECT_THAT(PortDocxMaker::tableXML(grid, w, page, used, kHeight),
                    HasSubstr(std::string("w:val=\"800\" w:hRule=\"") + rule + "\""));
    }
}

TEST(PortTableXMLTest, BordersAndShading)
{
    // Widths are rounded to eighths of a point: 0.05 is 0.4 of an eighth and gives no border,
    // while 0.2 is 1.6 and gives 2.
    EXPECT_EQ(PortDocxMaker::borderXML("top", stroke(0, 0, 10, 1, 0.05)), "");
    EXPECT_EQ(PortDocxMaker::borderXML("top", stroke(0, 0, 10, 1, 0.2)),
              R"(<w:top w:val="single" w:sz="2" w:space="0" w:color="000000"/>)");
    EXPECT_EQ(PortDocxMaker::borderXML("left", stroke(0, 0, 10, 1, 1, 0x1F2E3D)),
              R"(<w:left w:val="single" w:sz="8" w:space="0" w:color="1F2E3D"/>)");

    const ExtractedPage page;
    // Text turns white only on the dark fill; on the light grey no white run colour is written.
    for (const auto& [color, white] : {std::pair{0x336699, true}, std::pair{0xCCCCCC, false}}) {
        const auto grid = finished(gridStrokes({72, 300}, {90, 130}), {fill(72, 90, 301, 131, color)});
        PortDocxMaker::UsedWords used;
        const auto w = workingPage({wordLine({word("cell", 80, 100)})});
        const std::string xml = PortDocxMaker::tableXML(grid, w, page, used, kHeight);
        EXPECT_THAT(xml, HasSubstr("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + port::hexColour(color) + "\"/>"));
        EXPECT_EQ(xml.find("<w:color w:val=\"FFFFFF\"/><w:sz") != std::string::npos, white) << std::hex << color;
    }
}

TEST(PortTableXMLTest, WordsGoToTheCellHoldingTheirStart)
{
    // Two cells split at x 172; a word straddling the edge starts in the left one.
    const auto grid = finished(gridStrokes({72, 172, 300}, {90, 130}));
    const ExtractedPage page;
    PortDocxMaker::UsedWords used;
    // The second word runs from 160 to 208, across the edge at 172, and goes by its left end. The
    // Arabic word runs from 150 to 174, so its right end, where reading starts, puts it in the
    // second cell.
    const auto w = workingPage({wordLine({word("left", 80, 100), word("straddle", 160, 100), word("right", 230, 100)}),
                                wordLine({word("سلام", 150, 115)})});
    const std::string xml = PortDocxMaker::tableXML(grid, w, page, used, kHeight);
    const auto cells = xml.find("</w:tc><w:tc>");
    ASSERT_NE(cells, std::string::npos);
    const std::string first = xml.substr(0, cells), second = xml.substr(cells);
    EXPECT_THAT(first, HasSubstr("straddle"));
    EXPECT_THAT(second, Not(HasSubstr("straddle")));
    EXPECT_THAT(second, HasSubstr("سلام")) << "an Arabic word belongs where its right edge is";
    EXPECT_EQ(used.size(), 4u);
    PortDocxMaker::UsedWords again = used;
    EXPECT_THAT(PortDocxMaker::tableXML(grid, w, page, again, kHeight), Not(HasSubstr(">left<")))
        << "a word taken by an earlier table is not taken again";
}

TEST(PortTableXMLTest, CellLinesAreCentredOrTabbed)
{
    const ExtractedPage page;
    struct Case {
        const char* name;
        std::vector<TextWord> words;  // one line in a cell from 72 to 300 (content 77.75 … 294.25)
        std::vector<std::string> want, unwanted;
    };
    // The third line has equal gaps of 5 and is still not centred, because it nearly fills the
    // cell. In the last case the value ends at 291.25, close enough to the right edge to get a
    // right tab at the full content width: 216.5 points, or 4330 twips.
    const Case cases[] = {
        {"one segment with gaps 40 and 42", {word("abcdefghijklmnopqrstuvwxyzabcdefg", 117.75, 100, 10, 4.121212)},
         {"<w:jc w:val=\"center\"/>"}, {}},
        {"gaps 40 and 50", {word("abcdefghijklmnopqrstuvwxyzabcdefg", 117.75, 100, 10, 3.824242)}, {}, {"<w:jc"}},
        {"gaps 5 and 5", {word("abcdefghijklmnopqrstuvwxyzabcdefg", 82.75, 100, 10, 6.257575)}, {}, {"<w:jc"}},
        {"a second segment ending 3 before the right edge",
         {word("label", 78, 100), word("value", 261.25, 100)},
         {R"(<w:tab w:val="right" w:pos="4330"/>)"}, {"w:val=\"left\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto grid = finished(gridStrokes({72, 300}, {90, 130}));
        PortDocxMaker::UsedWords used;
        const std::string xml = PortDocxMaker::tableXML(grid, workingPage({wordLine(c.words)}), page, used, kHeight);
        for (const auto& w : c.want)
            EXPECT_THAT(xml, HasSubstr(w));
        for (const auto& u : c.unwanted)
            EXPECT_THAT(xml, Not(HasSubstr(u)));
    }
    // In a content width of 18 the second segment gets a left tab instead.
    const auto narrow = finished(gridStrokes({72, 101.5}, {90, 130}));
    // The stop is measured from the content's left edge: 90 - 77.75 = 12.25 points, or 245 twips.
    PortDocxMaker::UsedWords used;
    const std::string xml = PortDocxMaker::tableXML(
        narrow, workingPage({wordLine({word("a", 77.75, 100, 4, 2), word("b", 90, 100, 4, 2)})}), page, used, kHeight);
    EXPECT_THAT(xml, HasSubstr(R"(<w:tab w:val="left" w:pos="245"/>)"));
}

TEST(PortTableXMLTest, CellLinePitch)
{
    const ExtractedPage page;
    const auto grid = finished(gridStrokes({72, 300}, {90, 200}));
    // A gap of 12 between the two tops is taken as the line pitch, 240 twips. Gaps of 35 and 10
    // are not taken, and both fall back to 12.5 points for these 10-point boxes.
    for (const auto& [gap, pitch] : {std::pair{12.0, "240"}, std::pair{35.0, "250"}, std::pair{10.0, "250"}}) {
        PortDocxMaker::UsedWords used;
        const auto w = workingPage({wordLine({word("one", 78, 100)}), wordLine({word("two", 78, 100 + gap)})});
        const std::string xml = PortDocxMaker::tableXML(grid, w, page, used, kHeight);
        EXPECT_THAT(xml, HasSubstr(std::string("w:line=\"") + pitch + "\" w:lineRule=\"exact\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/></w:rPr><w:t xml:space=\"preserve\">one"))
            << gap;
    }
}

}  // namespace
}  // namespace quillo::convert
