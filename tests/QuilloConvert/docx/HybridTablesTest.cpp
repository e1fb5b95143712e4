/*
 * Checks the three kinds of table DocxWriter writes: ruled grids from a DetectedTable, label and
 * value pairs placed by the position of their lines, and two-column bilingual pages built from
 * bands. Each test describes a small layout in points, asks for the XML, and compares the table's
 * opening, single rows or single attributes, with nth cutting out the row in question. Grid widths
 * are shares of 5000, the full width, while pair tables and bilingual pages of ordinary width use
 * twentieths of a point. Expected strings are exact, so a change to attribute order or rounding
 * shows up here.
 */
#include "QuilloConvert/docx/HybridTables.h"

#include "tests/QuilloConvert/docx/DocumentChecks.h"
#include "tests/QuilloConvert/docx/LineFixtures.h"
#include "tests/QuilloConvert/docx/PackageChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using test::docx::occurrences;
using test::docx::textLine;
using testing::HasSubstr;
using testing::Not;

// Wraps the table in a document before checking it, since a bare w:tbl is only a fragment. A fault
// is reported without stopping the test, so the detailed comparisons after it still run.
void expectSound(const std::string& xml)
{
    EXPECT_THAT(test::docx::documentFaults(test::docx::documentAround(xml)), testing::IsEmpty());
}

// The text between the n-th (from 0) opening of `tag` and its close.
std::string nth(const std::string& xml, const std::string& tag, std::size_t n)
{
    // The result keeps the opening tag but not the closing one, which is why expected rows start
    // with <w:tr> and end at </w:tc>.
    std::size_t at = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        // Only an opening tag without attributes matches. Later rounds start one character past
        // the last hit, or the same tag would be found again.
        at = xml.find("<" + tag + ">", i ? at + 1 : 0);
        if (at == std::string::npos)
            return {};
    }
    // This takes the first close after the opening, so it suits elements that do not contain their
    // own kind. If there is no close, substr stops at the end of the string.
    const auto end = xml.find("</" + tag + ">", at);
    return xml.substr(at, end - at);
}

TEST(HybridTablesTest, RuledTable)
{
    // The edges make two columns of 200 points in a box 400 wide, so each gets 2500 of 5000. Bands
    // are top then bottom: the first is 40 points high, the second 3, and the third row has none.
    DetectedTable table;
    table.box = {72, 500, 400, 100};
    table.columnEdges = {72, 272, 472};
    table.rows = {{"Name", "Value"}, {"a", "b", "extra"}, {"c", "d"}};
    table.rowBands = {{600, 560}, {560, 557}};
    // The sample at (100, 580) falls in the first cell only. Its 10 points become size 20 with an
    // exact line of 12.5 points, 250, while "Value" has no sample and so gets neither a size nor a
    // line height.
    const std::vector<SizeSpot> sizes{{{100, 580}, 10}};
    // The panel covers x 272 to 472 and y 560 to 600, exactly the second cell of the first row.
    const std::vector<ColourPanel> panels{{{272, 560, 200, 40}, "203040"}};
    const std::string xml = DocxWriter::gridTableXML(table, false, {sizes, {}, panels});
    expectSound(xml);
    EXPECT_THAT(xml, testing::StartsWith(
                         R"(<w:tbl><w:tblPr><w:tblW w:w="5000" w:type="pct"/><w:tblBorders><w:top w:val="single" w:sz="4" w:color="999999"/><w:left w:val="single" w:sz="4" w:color="999999"/><w:bottom w:val="single" w:sz="4" w:color="999999"/><w:right w:val="single" w:sz="4" w:color="999999"/><w:insideH w:val="single" w:sz="4" w:color="999999"/><w:insideV w:val="single" w:sz="4" w:color="999999"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="2500"/><w:gridCol w:w="2500"/></w:tblGrid>)"));
    // The first row: 40 points high; its first cell sized from the sample,
    // its second shaded dark and written white.
    EXPECT_EQ(nth(xml, "w:tr", 0),
              R"(<w:tr><w:trPr><w:trHeight w:val="800" w:hRule="exact"/></w:trPr><w:tc><w:tcPr><w:tcW w:w="2500" w:type="pct"/></w:tcPr><w:p><w:pPr><w:spacing w:after="0" w:line="250" w:lineRule="exact"/></w:pPr><w:r><w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr><w:t xml:space="preserve">Name</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:tcW w:w="2500" w:type="pct"/><w:shd w:val="clear" w:color="auto" w:fill="203040"/></w:tcPr><w:p><w:pPr><w:spacing w:after="0"/></w:pPr><w:r><w:rPr><w:color w:val="FFFFFF"/></w:rPr><w:t xml:space="preserve">Value</w:t></w:r></w:p></w:tc>)");
    // A band 3 points high gives no row height; a cell past the columns is 1000 wide.
    const std::string second = nth(xml, "w:tr", 1);
    EXPECT_THAT(second, Not(HasSubstr("w:trPr")));
    EXPECT_THAT(second, HasSubstr(R"(<w:tcW w:w="1000" w:type="pct"/>)"));
    // A row below the last band: no height, no size, no shading.
    const std::string third = nth(xml, "w:tr", 2);
    EXPECT_THAT(third, Not(HasSubstr("w:trPr")));
    EXPECT_THAT(third, Not(HasSubstr("w:sz")));

    // A column 5 points wide would get 5 / 400 * 5000 = 62, so it is raised to 200. The other
    // keeps its own 395 / 400 * 5000 = 4937, so the widths may add up to more than 5000.
    table.columnEdges = {72, 77, 472};
    EXPECT_THAT(DocxWriter::gridTableXML(table, false, {}), HasSubstr(R"(<w:gridCol w:w="200"/><w:gridCol w:w="4937"/>)"));
}

// A cell over two columns is one cell of the row, as wide as both.
TEST(HybridTablesTest, SpannedCellCoversItsColumns)
{
    DetectedTable table;
    table.box = {72, 500, 300, 40};
    table.columnEdges = {72, 172, 272, 372};
    table.rows = {{"Station", "First half", ""}, {"Mill pool", "2.4", "8.1"}};
    // A span is row, first column, number of columns. The row still holds a text for the covered
    // column, but no cell is written for it.
    table.spans = {{0, 1, 2}};
    const std::string xml = DocxWriter::gridTableXML(table, false, {});
    expectSound(xml);
    const std::string first = nth(xml, "w:tr", 0);
    EXPECT_EQ(occurrences(first, "<w:tc>"), 2u);
    // Each column is cut to 1666 before the two are added, giving 3332; cutting the sum instead
    // would give 3333.
    EXPECT_THAT(first, HasSubstr(R"(<w:tcW w:w="3332" w:type="pct"/><w:gridSpan w:val="2"/>)"));
    EXPECT_EQ(occurrences(nth(xml, "w:tr", 1), "<w:tc>"), 3u);
}

TEST(HybridTablesTest, PairTableGeometry)
{
    using DocxWriter::PairRow;
    // The labels start at 72 and the values at 200, so the first column is 128 points, 2560. The
    // second is the widest value's 200 points and 12 more, 4240.
    const std::vector<PairRow> rows{
        {{textLine("Name", 72, 60, 700)}, {textLine("Alice", 200, 200, 700)}},
        {{textLine("Town", 72, 60, 695)}, {textLine("Leeds", 200, 100, 695)}},
        {{textLine("Zip", 72, 40, 680)}, {textLine("LS1", 200, 50, 680)}},
    };
    const std::string xml = DocxWriter::pairTableXML(rows, false, {}, 595);
    expectSound(xml);
    EXPECT_THAT(xml, testing::StartsWith(
                         R"(<w:tbl><w:tblPr><w:tblW w:w="6800" w:type="dxa"/><w:tblInd w:w="1156" w:type="dxa"/><w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid><w:gridCol w:w="2560"/><w:gridCol w:w="4240"/></w:tblGrid>)"));
    // 5 points above the next row: at least 8; the last row its lines and 6 more.
    EXPECT_THAT(nth(xml, "w:tr", 0), HasSubstr(R"(<w:trHeight w:val="160" w:hRule="exact"/>)"));
    // The baselines at 695 and 680 are 15 points apart, and 15 * 20 = 300.
    EXPECT_THAT(nth(xml, "w:tr", 1), HasSubstr(R"(<w:trHeight w:val="300" w:hRule="exact"/>)"));
    // No row follows to measure against, so the height is the line's 10 points and 6 more, 320.
    EXPECT_THAT(nth(xml, "w:tr", 2), HasSubstr(R"(<w:trHeight w:val="320" w:hRule="exact"/>)"));
    EXPECT_EQ(nth(xml, "w:tr", 2),
              R"(<w:tr><w:trPr><w:trHeight w:val="320" w:hRule="exact"/></w:trPr><w:tc><w:tcPr><w:tcW w:w="2560" w:type="dxa"/></w:tcPr><w:p><w:pPr><w:spacing w:after="0" w:line="221" w:lineRule="exact"/></w:pPr><w:r><w:rPr><w:sz w:val="17"/><w:szCs w:val="17"/></w:rPr><w:t xml:space="preserve">Zip</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:tcW w:w="4240" w:type="dxa"/></w:tcPr><w:p><w:pPr><w:spacing w:after="0" w:line="221" w:lineRule="exact"/></w:pPr><w:r><w:rPr><w:sz w:val="17"/><w:szCs w:val="17"/></w:rPr><w:t xml:space="preserve">LS1</w:t></w:r></w:p></w:tc>)");
    EXPECT_EQ(DocxWriter::pairTableXML({}, false, {}, 595), "");
    // A label with no value beside it in any row gives no table at all, just like an empty list of
    // rows.
    EXPECT_EQ(DocxWriter::pairTableXML(std::vector<PairRow>{{{textLine("L", 72, 9, 700)}, {}}}, false, {}, 595), "");
}

TEST(HybridTablesTest, PairSizes)
{
    using DocxWriter::PairRow;
    // Builds a one-row table whose label and value differ only in line height, so any difference
    // in size comes from those heights.
    auto sizesOf = [](double labelHeight, double valueHeight) {
        const std::vector<PairRow> rows{{{textLine("Label", 72, 60, 700, labelHeight)},
                                         {textLine("Value", 200, 60, 700, valueHeight)}}};
        return DocxWriter::pairTableXML(rows, false, {}, 595);
    };
    // Heights within 25 % of each other share the larger; further apart each keeps its own.
    EXPECT_EQ(occurrences(sizesOf(10, 12), R"(<w:sz w:val="20"/>)"), 2u);
    // 13 is 30 % more than 10, so the sizes stay apart at 17 and 22.
    const std::string apart = sizesOf(10, 13);
    EXPECT_EQ(occurrences(apart, R"(<w:sz w:val="17"/>)"), 1u);
    EXPECT_EQ(occurrences(apart, R"(<w:sz w:val="22"/>)"), 1u);
    // Size 20 is a 13-point line.
    EXPECT_THAT(sizesOf(10, 12), HasSubstr(R"(w:line="260")"));

    const std::vector<SizeSpot> spots{{{80, 705}, 9}, {{210, 705}, 14}};
    const std::vector<TextLine> lines{textLine("a", 72, 20, 700), textLine("b", 200, 20, 700)};
    // The height of 50 would give 85, so 28 shows that samples come before the height.
    EXPECT_EQ(DocxWriter::pairFontSize(lines, spots, 50), 28);  // upper middle of 18 and 28
    // Without samples the height of 5 gives 8.5, which is raised to the minimum of 10.
    EXPECT_EQ(DocxWriter::pairFontSize(lines, {}, 5), 10);
}

TEST(HybridTablesTest, TwoColumnTable)
{
    BilingualPage::Band first;
    first.left = {{"Welcome"}, {12}, {std::nullopt}, {std::nullopt}, false};
    first.right = {{"\u0645\u0631\u062D\u0628\u0627"}, {12}, {"336699"}, {std::nullopt}, true};
    first.top = 700;
    BilingualPage::Band title;
    title.left = {{"Both"}, {11}, {std::nullopt}, {std::nullopt}, false};
    title.top = 550;
    title.spansColumns = true;
    title.centred = true;
    title.gapBelow = 300;
    BilingualPage::Band last;
    last.top = 300;
    last.gapBelow = 40;
    // The table runs from x 50 to 500, so it is 450 points wide, 9000, and indented by (50 - 14.2)
    // * 20 = 716. The columns meet at x 300, giving 5000 and 4000; the share of 0.55 would have
    // given 4950.
    const BilingualPage::Layout layout{{first, title, last}, 0.55, 50, 500, 300};
    const std::string xml = DocxWriter::columnsTableXML(layout);
    expectSound(xml);
    EXPECT_THAT(xml, testing::StartsWith(
                         R"(<w:tbl><w:tblPr><w:tblW w:w="9000" w:type="dxa"/><w:tblInd w:w="716" w:type="dxa"/><w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid><w:gridCol w:w="5000"/><w:gridCol w:w="4000"/></w:tblGrid>)"));
    // 150 points above the next band: a row of at least 3000 and 20 after.
    EXPECT_EQ(nth(xml, "w:tr", 0),
              R"(<w:tr><w:trPr><w:trHeight w:val="3000" w:hRule="atLeast"/></w:trPr><w:tc><w:tcPr><w:tcW w:w="5000" w:type="dxa"/></w:tcPr><w:p><w:pPr><w:spacing w:after="60"/></w:pPr><w:r><w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr><w:t xml:space="preserve">Welcome</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/></w:tcPr><w:p><w:pPr><w:bidi/><w:spacing w:after="60"/><w:jc w:val="right"/></w:pPr><w:r><w:rPr><w:color w:val="336699"/><w:sz w:val="20"/><w:szCs w:val="20"/><w:rtl/></w:rPr><w:t xml:space="preserve">مرحبا</w:t></w:r></w:p></w:tc>)");
    // 250 points above the next: no row height, its gap below (at most 120) after.
    const std::string spanning = nth(xml, "w:tr", 1);
    EXPECT_THAT(spanning, Not(HasSubstr("w:trPr")));
    EXPECT_THAT(spanning, HasSubstr(R"(<w:tcW w:w="9000" w:type="dxa"/><w:gridSpan w:val="2"/>)"));
    // The gap below is 300 points but counts as 120, and 120 * 20 = 2400.
    EXPECT_THAT(spanning, HasSubstr(R"(<w:spacing w:after="2400"/><w:jc w:val="center"/>)"));
    // Empty cells are an empty paragraph each.
    EXPECT_EQ(occurrences(nth(xml, "w:tr", 2), "<w:p/>"), 2u);

    // At 90 points wide the page gives no usable measure, so the table falls back to the full
    // width in shares of 5000. The split then comes from the 0.2, raised to 0.3: 1500 and 3500.
    const BilingualPage::Layout narrow{{first}, 0.2, 0, 90, 45};
    EXPECT_THAT(DocxWriter::columnsTableXML(narrow),
                HasSubstr(R"(<w:tblW w:w="5000" w:type="pct"/><w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid><w:gridCol w:w="1500"/><w:gridCol w:w="3500"/>)"));
}

TEST(HybridTablesTest, BilingualCellSizes)
{
    struct Case {
        const char* name;
        BilingualPage::Cell cell;
        double band;
        std::string want;
    };
    // Sizes are 1.7 times the height, and a known band height caps them at 2.8 times itself: a
    // height of 20 gives 34, cut to 28 by a band of 10. A band of 0 sets no cap. The 18 used when
    // the height is missing is capped as well, to 14 by a band of 5.
    const Case cases[] = {
        {"near the band height snaps to it", {{"a"}, {10.5}, {}, {}, false}, 10, R"(<w:sz w:val="17"/>)"},
        {"far from it keeps its own", {{"a"}, {20}, {}, {}, false}, 10, R"(<w:sz w:val="28"/>)"},  // 34, capped at 28
        {"no band height", {{"a"}, {20}, {}, {}, false}, 0, R"(<w:sz w:val="34"/>)"},
        {"no height: 18", {{"a"}, {}, {}, {}, false}, 0, R"(<w:sz w:val="18"/>)"},
        {"no height, capped", {{"a"}, {}, {}, {}, false}, 5, R"(<w:sz w:val="14"/>)"},
        {"at least 10", {{"a"}, {2}, {}, {}, false}, 0, R"(<w:sz w:val="10"/>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(DocxWriter::bilingualCellXML(c.cell, std::nullopt, 0, c.band), HasSubstr(c.want));
    }
    // Every line but the last is 60 after; the last the spacing given, at least 60.
    const BilingualPage::Cell two{{"one", "two"}, {10, 10}, {}, {std::nullopt, "left"}, false};
    const std::string xml = DocxWriter::bilingualCellXML(two, "right", 200, 10);
    EXPECT_THAT(xml, HasSubstr(R"(<w:spacing w:after="60"/><w:jc w:val="right"/>)"));
    EXPECT_THAT(xml, HasSubstr(R"(<w:spacing w:after="200"/><w:jc w:val="left"/>)"));
    // A cell without lines ignores the alignment and becomes a bare paragraph.
    EXPECT_EQ(DocxWriter::bilingualCellXML({}, "right", 0, 10), "<w:p/>");
}

}  // namespace
}  // namespace quillo::convert
