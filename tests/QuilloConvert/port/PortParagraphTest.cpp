/*
 * Checks the WordprocessingML that a single text block turns into. Each test lays out a block by
 * hand, has it written through the paragraph helper and looks for attributes or pieces of markup
 * in the result. Positions go in as points and come out as twips, 20 to the point, while font
 * sizes come out as half-points. Expected strings often include the neighbouring elements, because
 * the children of w:pPr and w:rPr have a fixed order in the format.
 */
#include "QuilloConvert/port/PortDocxMaker.h"

#include "tests/QuilloConvert/port/PortFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using test::port::blockOf;
using test::port::fill;
using test::port::line;
using test::port::occurrences;
using test::port::workingPage;
using ::testing::HasSubstr;
using ::testing::Not;

using test::port::kHeight;
// The full width of 480 points is 9600 twips, which is where the right tab of an unaligned block
// is expected.
const PortBBox kWorking{72, 72, 552, 720};  // 480 wide

// Writes one block against an extracted page without content, so the markup depends on the block,
// the working page and the direction flag alone. A test that needs shadings passes its own working
// page.
std::string paragraph(const PortTextBlock& block, bool rtl = false, PortEngine::WorkingPage w = workingPage({}, kWorking))
{
    return PortDocxMaker::paragraphXML(block, w, rtl, ExtractedPage{}, kHeight);
}

// Returns the value at the first match, or an empty string if the attribute is absent, which the
// case tables use to mean "not written". The name may carry the element as well: "w:sz w:val"
// cannot match w:szCs. The equals sign and quote in the search also keep "w:line" from matching
// w:lineRule, and they are the 2 added to reach the value.
std::string attribute(const std::string& xml, const std::string& name)
{
    const auto at = xml.find(name + "=\"");
    if (at == std::string::npos)
        return {};
    const auto start = at + name.size() + 2;
    return xml.substr(start, xml.find('"', start) - start);
}

TEST(PortParagraphTest, BlankBlocksWriteNothing)
{
    EXPECT_EQ(paragraph(blockOf({line(100, 100, 200, 110, 10, "  "), line(100, 112, 200, 122, 10, "")},
                                PortAlignment::left)),
              "");
}

TEST(PortParagraphTest, SizePitchAndSpaceBefore)
{
    struct Case {
        const char* name;
        std::vector<PortLine> lines;
        double before;
        std::string size, line, spacingBefore;
    };
    const Case cases[] = {
        {"size from a span of 10", {line(100, 100, 300, 110, 10, "a")}, 0, "16", "244", "0"},
        {"size from a span of 6", {line(100, 100, 300, 106, 6, "a")}, 0, "12", "146", "0"},
        {"median of tops 100, 114, 128, 129",
         {line(100, 100, 300, 110, 10, "a"), line(100, 114, 300, 124, 10, "b"), line(100, 128, 300, 138, 10, "c"),
          line(320, 129, 400, 139, 10, "d")},
         0, "16", "280", "0"},
        {"pitches of 70 keep the computed pitch",
         {line(100, 100, 300, 110, 10, "a"), line(100, 170, 300, 180, 10, "b")}, 0, "16", "244", "0"},
        {"before 20, pitch 16, tallest 12",
         {line(100, 100, 300, 112, 12, "a"), line(100, 116, 300, 128, 12, "b")}, 20, "20", "320", "320"},
        {"before 3 with the same pitch",
         {line(100, 100, 300, 112, 12, "a"), line(100, 116, 300, 128, 12, "b")}, 3, "20", "320", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortTextBlock b = blockOf(c.lines, PortAlignment::left);
        b.beforeSpace = c.before;
        const std::string xml = paragraph(b);
        EXPECT_EQ(attribute(xml, "w:sz w:val"), c.size);
        EXPECT_EQ(attribute(xml, "w:line"), c.line);
        EXPECT_EQ(attribute(xml, "w:before"), c.spacingBefore);
    }
    // One line of 140 half-points: pitch 80.5, no exact rule.
    PortTextBlock big = blockOf({line(100, 100, 300, 170, 84, "big")}, PortAlignment::left);
    // The match includes the closing of the element, so it also proves that neither w:line nor a
    // line rule is written.
    EXPECT_THAT(paragraph(big), HasSubstr(R"(<w:spacing w:before="0" w:after="0"/>)"));
}

TEST(PortParagraphTest, RightToLeftBlocks)
{
    const PortTextBlock arabic = blockOf({line(300, 100, 500, 110, 10, "مرحبا بالعالم")}, PortAlignment::left);
    // The same left-aligned block is written with and without the flag: bidi and rtl come from the
    // flag, not from the Arabic letters. Marked right to left, a left-aligned block needs an
    // explicit w:jc, while a right-aligned one is written without any.
    const std::string rtl = paragraph(arabic, true);
    EXPECT_THAT(rtl, HasSubstr(R"(<w:pPr><w:bidi/><w:spacing)"));
    EXPECT_THAT(rtl, HasSubstr(R"(<w:jc w:val="right"/></w:pPr>)"));
    EXPECT_THAT(rtl, HasSubstr(R"(<w:szCs w:val="16"/><w:rtl/></w:rPr>)"));
    EXPECT_THAT(paragraph(arabic, false), Not(HasSubstr("bidi")));
    EXPECT_THAT(paragraph(arabic, false), Not(HasSubstr("rtl")));
    EXPECT_THAT(paragraph(blockOf(arabic.lines, PortAlignment::right), true), Not(HasSubstr("<w:jc")));
}

TEST(PortParagraphTest, Indentation)
{
    struct Case {
        const char* name;
        PortTextBlock block;
        std::string left, right, first;  // empty: not written
    };
    // Places the line so that its edges agree with the sides given: 72 + l on the left and 552 − r
    // on the right.
    auto centred = [](double l, double r) {
        return blockOf({line(72 + l, 100, 552 - r, 110, 10, "centred")}, PortAlignment::center, l, r);
    };
    // Here the line's right end and the right space are set independently, so a case can change
    // the block's width and keep the space at 93.6.
    auto left = [](double x1, double l, double r) {
        return blockOf({line(72 + l, 100, x1, 110, 10, "text")}, PortAlignment::left, l, r);
    };
    PortTextBlock hanging = left(400, 36, 93.6);
    hanging.firstLineSpace = -12;
    PortTextBlock slight = left(400, 36, 93.6);
    slight.firstLineSpace = 1.5;
    // The right indents fit 480 − left − 1.35 × width. For 300 wide that is 480 − 36 − 405 = 39
    // points, or 780 twips; for 340 wide it is negative and nothing is written. The hanging line
    // of −12 moves the left indent to 36 + 12 = 48 points, or 960, so that the first line itself
    // can be 0. Centred sides that differ by 1 need no indents, and 30 and 60 keep their ratio of
    // 1 to 2.
    const Case cases[] = {
        {"centred, sides 30 and 31", centred(30, 31), "", "", ""},
        {"centred, sides 30 and 60", centred(30, 60), "403", "806", ""},
        {"room left beside a 300-wide block", left(408, 36, 93.6), "720", "780", ""},
        {"no room beside a 340-wide block", left(448, 36, 93.6), "720", "", ""},
        {"a hanging first line is written as 0", hanging, "960", "755", "0"},
        {"a first line of 1.5 is not written", slight, "720", "995", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xml = paragraph(c.block);
        EXPECT_EQ(attribute(xml, "w:left"), c.left);
        EXPECT_EQ(attribute(xml, "w:right"), c.right);
        EXPECT_EQ(attribute(xml, "w:firstLine"), c.first);
    }
    PortEngine::WorkingPage shaded = workingPage({}, kWorking);
    // The panel encloses the line, which runs from 102 to 492. This block gets indents of 403 and
    // 806 on a plain page; on the panel it gets the shading and no indents.
    shaded.shadings = {fill(50, 90, 560, 130, 0xDDEEFF, PortRectType::shading)};
    const std::string xml = paragraph(centred(30, 60), false, shaded);
    EXPECT_THAT(xml, HasSubstr(R"(<w:pPr><w:shd w:val="clear" w:color="auto" w:fill="DDEEFF"/>)"));
    EXPECT_THAT(xml, Not(HasSubstr("<w:ind")));
}

TEST(PortParagraphTest, RowsBreakWhereTheyEndShort)
{
    // A left-aligned block 300 wide of two rows.
    auto twoRows = [](double firstEnd) {
        // The second row sets the block's right edge at 400. A first row ending at 360 leaves 40
        // free and is followed by a break; one ending at 380 leaves 20, and a space joins it to
        // the next row.
        return blockOf({line(100, 100, firstEnd, 110, 10, "first"), line(100, 112, 400, 122, 10, "second")},
                       PortAlignment::left, 28, 152);
    };
    EXPECT_THAT(paragraph(twoRows(360)), HasSubstr("first</w:t></w:r><w:r><w:rPr><w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/></w:rPr><w:br/></w:r>"));
    EXPECT_THAT(paragraph(twoRows(380)), HasSubstr("first</w:t></w:r><w:r><w:rPr><w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/></w:rPr><w:t xml:space=\"preserve\"> second"));
    // A narrow block breaks after every row but the last.
    const PortTextBlock narrow = blockOf({line(100, 100, 300, 110, 10, "a"), line(100, 112, 300, 122, 10, "b"),
                                          line(100, 124, 300, 134, 10, "c")},
                                         PortAlignment::justify);
    // The block is 200 wide in a box of 480. Its rows all reach the right edge, so the two breaks
    // come from its narrowness and not from short rows.
    const std::string n = paragraph(narrow);
    std::size_t breaks = 0;
    for (auto at = n.find("<w:br/>"); at != std::string::npos; at = n.find("<w:br/>", at + 1))
        ++breaks;
    EXPECT_EQ(breaks, 2u);
}

TEST(PortParagraphTest, UnalignedBlocksPlaceTheirPiecesAtTabs)
{
    const PortTextBlock pairs = blockOf({line(72, 100, 150, 110, 10, "Label"), line(480, 100, 549, 110, 10, "Value"),
                                         line(72, 114, 150, 124, 10, "Other"), line(470, 114, 548, 124, 10, "More")},
                                        PortAlignment::none);
    const std::string xml = paragraph(pairs);
    // The values end at 549 and 548, that is 477 and 476 from the left edge. Both share one right
    // tab at the box's edge, 480 × 20 = 9600, instead of getting a stop each.
    EXPECT_THAT(xml, HasSubstr(R"(<w:pPr><w:tabs><w:tab w:val="right" w:pos="9600"/></w:tabs><w:spacing)"));
    EXPECT_THAT(xml, HasSubstr("Label</w:t></w:r><w:r><w:rPr><w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/></w:rPr><w:tab/></w:r>"));
    EXPECT_THAT(xml, HasSubstr("Value</w:t></w:r><w:r><w:rPr><w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/></w:rPr><w:br/></w:r>"));
    EXPECT_THAT(xml, Not(HasSubstr("<w:ind")));
    // Pitches are taken from line to line, so two pieces on the same row give 0 and only the step
    // from 100 to 114 gives 14.
    EXPECT_EQ(PortDocxMaker::linePitches(pairs.lines), (std::vector<double>{0, 14, 0}));
}

// An unaligned block whose text reads right to left is no row of pieces
// placed from the left edge: it flows as one paragraph marked bidi and set
// from the right, its rows in order. Left to right, or without detection,
// the same block is placed at tab stops.
TEST(PortParagraphTest, UnalignedRightToLeftBlocksFlowMarkedBidi)
{
    const std::string first = "\u064A\u062F\u0641\u0639 \u0627\u0644\u0645\u0633\u062A\u0623\u062C\u0631";
    const std::string second = "\u0634\u0647\u0631 \u0645\u0635\u0631\u0641\u064A.";
    // Ragged on both sides: the long row ends short of the right edge, the short one starts left of it.
    const PortTextBlock arabic = blockOf({line(320, 100, 540, 110, 10, first), line(300, 114, 410, 124, 10, second)},
                                         PortAlignment::none);
    const std::string xml = paragraph(arabic, true);
    EXPECT_THAT(xml, HasSubstr("<w:pPr><w:bidi/>"));
    EXPECT_THAT(xml, HasSubstr(R"(<w:jc w:val="right"/>)"));
    // Without its closing bracket the text matches both the w:tabs list and a w:tab in a run, so
    // neither may occur.
    EXPECT_THAT(xml, Not(HasSubstr("<w:tab")));
    EXPECT_LT(xml.find(first), xml.find(second));
    const std::string undetected = paragraph(arabic, false);
    EXPECT_THAT(undetected, Not(HasSubstr("<w:bidi/>")));
    EXPECT_THAT(undetected, HasSubstr("<w:tab/>"));
}

}  // namespace
}  // namespace quillo::convert
