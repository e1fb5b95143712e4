/*
 * Pins down the XML that DocxWriter makes for sections, pictures, table frames and canvas text, in
 * several tests character for character. Boxes go in as points with y counted up from the page
 * bottom, while drawings come out measured from the top left at 12,700 units to the point, so the
 * expected numbers show both the scaling and the flip. Drawing ids come from a counter the caller
 * passes in, and a test that wants a certain id advances it first. The canvas tests share one
 * helper, which also checks the structure of what it returns.
 */
#include "QuilloConvert/docx/Drawings.h"

#include "tests/QuilloConvert/docx/DocumentChecks.h"
#include "tests/QuilloConvert/docx/PackageChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace quillo::convert {
namespace {

using DocxWriter::Margins;

// Sizes and margins are written in twentieths of a point, so 595 by 842 becomes 11900 by 16840.
// Without margins each side gets 284, which is 14.2 points. Margins lists left, right, top,
// bottom: in the port case 70.9 ends up as the top 1418 and 4 as the bottom 80, and in the last
// case the first value ends up on the left.
TEST(DrawingsTest, SectionSizesAndMargins)
{
    struct Case {
        const char* name;
        Size page;
        // When set, the page's own size is ignored and A4 portrait is written, even for a page of
        // 10 by 10.
        bool defaultSize;
        // No value means the 284 default on each side. A given margin is used as it is, so zero
        // stays zero and does not fall back to the default.
        std::optional<Margins> margins;
        std::string want;
    };
    // The last case tells truncation from other roundings: 100.049 × 20 = 2000.98 gives 2000,
    // 200.99 × 20 = 4019.8 gives 4019, and -0.07 × 20 = -1.4 gives -1, where rounding down would
    // give -2.
    const Case cases[] = {
        {"A4 without margins", {595, 842}, false, std::nullopt,
         R"(<w:sectPr><w:pgSz w:w="11900" w:h="16840"/><w:pgMar w:top="284" w:right="284" w:bottom="284" w:left="284" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"},
        {"a port page's margins", {612, 792}, false, Margins{56.7, 56.7, 70.9, 4},
         R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1418" w:right="1134" w:bottom="80" w:left="1134" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"},
        {"A4 landscape", {842, 595}, false, std::nullopt,
         R"(<w:sectPr><w:pgSz w:w="16840" w:h="11900" w:orient="landscape"/><w:pgMar w:top="284" w:right="284" w:bottom="284" w:left="284" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"},
        {"a square page is no landscape", {500, 500}, false, std::nullopt,
         R"(<w:sectPr><w:pgSz w:w="10000" w:h="10000"/><w:pgMar w:top="284" w:right="284" w:bottom="284" w:left="284" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"},
        {"the default size is portrait whatever the page", {842, 595}, true, std::nullopt,
         R"(<w:sectPr><w:pgSz w:w="11900" w:h="16840"/><w:pgMar w:top="284" w:right="284" w:bottom="284" w:left="284" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"},
        {"the default size whatever the page", {10, 10}, true, std::nullopt,
         R"(<w:sectPr><w:pgSz w:w="11900" w:h="16840"/><w:pgMar w:top="284" w:right="284" w:bottom="284" w:left="284" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"},
        {"truncated toward zero", {100.049, 200.99}, false, Margins{-0.07, 0, 0, 0},
         R"(<w:sectPr><w:pgSz w:w="2000" w:h="4019"/><w:pgMar w:top="0" w:right="0" w:bottom="0" w:left="-1" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocxWriter::sectionXML(c.page.width, c.page.height, c.defaultSize, c.margins), c.want);
    }
}

// The picture's left edge of 100 points becomes 1270000. Its top is 842 - (500 + 150) = 192 points
// below the page top, which becomes 2438400. The stacking value is 100 plus the picture number,
// here 103.
TEST(DrawingsTest, PictureAnchor)
{
    DocxWriter::DrawingIds ids;
    // Uses up ids 1 and 2, so the drawing gets id 3.
    ids.next();
    ids.next();
    const ImageRegions::Extracted picture{{100, 500, 200, 150}, {1, 2, 3}, {400, 300}};
    EXPECT_EQ(DocxWriter::pictureAnchorXML(3, picture, 842, ids),
              R"(<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="103" behindDoc="1" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:posOffset>1270000</wp:posOffset></wp:positionH><wp:positionV relativeFrom="page"><wp:posOffset>2438400</wp:posOffset></wp:positionV><wp:extent cx="2540000" cy="1905000"/><wp:wrapNone/><wp:docPr id="3" name="Picture 3"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="3" name="image3.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdImg3"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2540000" cy="1905000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)");
}

// The last argument switches a picture from lying behind the text without wrapping to standing in
// front with the text kept above and below. Position and size do not depend on it.
TEST(DrawingsTest, APictureBesideTextKeepsTheTextAboveAndBelowIt)
{
    DocxWriter::DrawingIds ids;
    const ImageRegions::Extracted picture{{100, 500, 200, 150}, {1, 2, 3}, {400, 300}};
    const std::string behind = DocxWriter::pictureAnchorXML(1, picture, 842, ids);
    const std::string beside = DocxWriter::pictureAnchorXML(2, picture, 842, ids, true);
    EXPECT_NE(behind.find(R"(behindDoc="1")"), std::string::npos);
    EXPECT_NE(behind.find("<wp:wrapNone/>"), std::string::npos);
    EXPECT_NE(beside.find(R"(behindDoc="0")"), std::string::npos);
    // The extent, the wrap element and docPr are matched as one string because their order
    // matters: the schema fixes the sequence of an anchor's children.
    EXPECT_NE(beside.find(R"(<wp:extent cx="2540000" cy="1905000"/><wp:wrapTopAndBottom/><wp:docPr id="2" name="Picture 2"/>)"),
              std::string::npos)
        << beside;
    // The anchor is a run, so it needs a paragraph around it before the whole document can be
    // checked.
    EXPECT_THAT(test::docx::documentFaults(test::docx::documentAround("<w:p>" + beside + "</w:p>")), testing::IsEmpty());
}

// The picture covers x 100 to 300 and y 500 to 650. The letter beside it starts at x 320, and the
// one below ends at 488 + 10 = 498, two points short of the picture. A space inside the picture
// does not count as text.
TEST(DrawingsTest, APictureCarriesTheTextStandingOnIt)
{
    const ImageRegions::Extracted picture{{100, 500, 200, 150}, {1, 2, 3}, {400, 300}};
    struct Case {
        const char* name;
        std::vector<ExtractedChar> chars;
        bool carries;
    };
    const Case cases[] = {
        {"a letter on it", {{"a", {150, 600, 5, 10}}}, true},
        {"a letter beside it", {{"a", {320, 600, 5, 10}}}, false},
        {"a letter just below it", {{"a", {150, 488, 5, 10}}}, false},
        {"only a space on it", {{" ", {150, 600, 5, 10}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExtractedPage page(0, {595, 842}, c.chars, {}, {}, TextSource::embedded);
        EXPECT_EQ(DocxWriter::carriesText(picture, page), c.carries);
    }
}

// An inline picture has an extent but no position, stacking or wrapping, so no page height is
// passed.
TEST(DrawingsTest, PictureInline)
{
    DocxWriter::DrawingIds ids;
    // With one id used up, the drawing id is 2 while the picture number is 3. This shows that the
    // name, the file name and the relationship follow the number, and only the two id attributes
    // follow the counter.
    ids.next();
    const ImageRegions::Extracted picture{{100, 500, 200, 150}, {1, 2, 3}, {400, 300}};
    EXPECT_EQ(DocxWriter::pictureInlineXML(3, picture, ids),
              R"(<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="2540000" cy="1905000"/><wp:docPr id="2" name="Picture 3"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="2" name="image3.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdImg3"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2540000" cy="1905000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)");
}

// The frame is larger than the table's box: it starts 4 points further left and up and is 12
// points wider and higher. So x is 50 - 4 = 46 points (584200), the top is 842 - 700 - 4 = 138
// points (1752600), and the size is 312 by 112. The stacking value is written as given and also
// names the frame, while the id comes from the counter. An empty paragraph follows the table
// inside the text box.
TEST(DrawingsTest, TableFrame)
{
    DocxWriter::DrawingIds ids;
    EXPECT_EQ(DocxWriter::tableFrameXML("<w:tbl/>", 2800, {50, 600, 300, 100}, 842, ids),
              R"(<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="2800" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:posOffset>584200</wp:posOffset></wp:positionH><wp:positionV relativeFrom="page"><wp:posOffset>1752600</wp:posOffset></wp:positionV><wp:extent cx="3962400" cy="1422400"/><wp:wrapNone/><wp:docPr id="1" name="Table Frame 2800"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="3962400" cy="1422400"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent><w:tbl/><w:p/></w:txbxContent></wps:txbx><wps:bodyPr wrap="square" lIns="0" tIns="0" rIns="0" bIns="0" anchor="t"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice></mc:AlternateContent></w:r>)");
}

// Stacking values that meet across pages and engines (pictures from 100,
// frames at whatever the caller stacks them) never make two drawings share
// an id, and the drawings sit in their parents in schema order.
TEST(DrawingsTest, OneCounterKeepsIdsApartWhateverTheStacking)
{
    // One counter serves both the pictures and the frames. With a counter for each kind, their ids
    // would both start at 1 and clash within the document.
    DocxWriter::DrawingIds ids;
    std::string body = std::string(DocxWriter::kHolderParagraphOpening);
    const ImageRegions::Extracted picture{{10, 10, 20, 20}, {1}, {40, 40}};
    for (int n = 1; n <= 3; ++n)
        body += DocxWriter::pictureAnchorXML(n, picture, 842, ids);
    // This table is complete, with properties, grid, row and cell, because the whole document is
    // put through the structure check below.
    const std::string table = "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc><w:p/>"
                              "</w:tc></w:tr></w:tbl>";
    // The first two frames share 103 with the third picture, whose stacking value is 100 + 3.
    for (const std::int64_t stacking : {103, 103, 7016})
        body += DocxWriter::tableFrameXML(table, stacking, {50, 50, 100, 100}, 842, ids);
    body += "</w:p>";
    const std::string document = test::docx::documentAround(body);
    EXPECT_THAT(test::docx::documentFaults(document), testing::IsEmpty());
    std::vector<std::string> docPr;
    // The raw string needs its own delimiter because the pattern itself contains a closing
    // parenthesis followed by a quote, which would end a plain one.
    const std::regex id(R"re(<wp:docPr id="(\d+)")re");
    for (std::sregex_iterator it(document.begin(), document.end(), id), end; it != end; ++it)
        docPr.push_back((*it)[1]);
    EXPECT_THAT(docPr, testing::ElementsAre("1", "2", "3", "4", "5", "6"));
    // Picture 3 and two frames carry this value, so equal stacking is allowed as long as the ids
    // differ.
    EXPECT_EQ(test::docx::occurrences(document, "relativeHeight=\"103\""), 3u);
}

// Panels are clipped to the page, small or narrow ones are dropped, and one lying within a larger
// panel is left out. The rest come back largest first.
TEST(DrawingsTest, CanvasPanels)
{
    ExtractedPage page;
    page.size = {595, 842};
    page.colourPanels = {
        {{10, 10, 100, 100}, "111111"},     // inside the large one, with 2 points to spare
        {{0, 0, 595, 300}, "EEEEEE"},       // the largest: first
        {{500, 600, 200, 200}, "222222"},   // clipped to the page: 95 wide
        {{300, 400, 40, 300}, "333333"},    // 40 wide: too narrow
        {{300, 400, 100, 24}, "444444"},    // 24 high: too low
        {{100, 400, 90, 90}, "555555"},     // 8,100 is under 2 % of the page
        {{-2, -2, 599, 304}, "666666"},     // just larger than the first: kept first
    };
    const auto panels = DocxWriter::canvasPanels(page);
    ASSERT_EQ(panels.size(), 2u);
    // Clipping takes 599 by 304 at (-2, -2) down to 595 by 302 at the origin. That covers the 595
    // by 300 panel, which therefore does not appear.
    EXPECT_EQ(panels[0], (ColourPanel{{0, 0, 595, 302}, "666666"}));
    // Clipped to 95 by 200, this panel still has 19,000 square points, well over 2 % of the page,
    // which is about 10,020.
    EXPECT_EQ(panels[1], (ColourPanel{{500, 600, 95, 200}, "222222"}));
    // A page without width has no area to measure panels against, so the answer is an empty list.
    page.size = {0, 842};
    EXPECT_TRUE(DocxWriter::canvasPanels(page).empty());
}

// A glyph height of zero stands for an unmeasured one; the font size then follows from the height
// of the box.
BilingualPage::ResolvedLine canvasLine(std::string text, Rect box, double glyphHeight = 0)
{
    BilingualPage::ResolvedLine line;
    line.text = std::move(text);
    line.box = box;
    line.glyphHeight = glyphHeight;
    return line;
}

// Writes the lines on an A4 page with 2000 as the stacking value of the first line and a fresh
// counter, so ids start at 1 in each call. The structure check runs on each result, so callers
// only look for what matters to them.
std::string canvas(const std::vector<BilingualPage::ResolvedLine>& lines, std::span<const SizeSpot> sizes = {},
                   std::span<const ColourPanel> panels = {})
{
    DocxWriter::DrawingIds ids;
    const std::string xml = DocxWriter::canvasXML({lines, 2000, panels, sizes, {}, {595, 842}}, ids);
    EXPECT_THAT(test::docx::documentFaults(test::docx::documentAround(xml)), testing::IsEmpty());
    return xml;
}

// The frame starts 2 points left of and above the line: 100 - 2 = 98 points (1244600) and 842 -
// 710 - 2 = 130 points (1651000). Its height is 10 + 8 = 18 points. The font size is 0.85 of the
// box height, 8.5 points, written as 17 half-points.
TEST(DrawingsTest, CanvasTextFrame)
{
    auto line = canvasLine("Total", {100, 700, 40, 10});
    line.colourHex = "336699";
    EXPECT_EQ(canvas({line}),
              std::string(DocxWriter::kHolderParagraphOpening) +
                  R"(<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="2000" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:posOffset>1244600</wp:posOffset></wp:positionH><wp:positionV relativeFrom="page"><wp:posOffset>1651000</wp:posOffset></wp:positionV><wp:extent cx="797560" cy="228600"/><wp:wrapNone/><wp:docPr id="1" name="Text Frame 0"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="797560" cy="228600"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p><w:pPr><w:spacing w:after="0"/></w:pPr><w:r><w:rPr><w:color w:val="336699"/><w:sz w:val="17"/><w:szCs w:val="17"/></w:rPr><w:t xml:space="preserve">Total</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr wrap="none" lIns="0" tIns="0" rIns="0" bIns="0" anchor="t"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice></mc:AlternateContent></w:r></w:p>)");
    // Without lines or panels not even the holder paragraph is written.
    EXPECT_EQ(canvas({}), "");
}

TEST(DrawingsTest, CanvasLinesAndBands)
{
    using testing::HasSubstr;
    using testing::Not;
    // The band covers the top of the page, from y 600 to 842, and lies behind the lines on it.
    const std::vector<ColourPanel> bands{{{0, 600, 595, 242}, "DDEEFF"}};
    const std::string xml = canvas({canvasLine("   ", {72, 780, 40, 10}), canvasLine(" Harbour ", {72, 760, 60, 10}),
                                    canvasLine("harbour!", {80, 762, 60, 10}), canvasLine("Total", {72, 740, 40, 10}),
                                    canvasLine("total", {72, 741, 40, 10})},
                                   {}, bands);
    // Bands stack at 500, below the 2000 where text frames begin, so a band cannot cover the text.
    EXPECT_THAT(xml, HasSubstr(R"(relativeHeight="500")"));
    EXPECT_THAT(xml, HasSubstr(R"(name="Band 0")"));
    EXPECT_THAT(xml, HasSubstr(R"(<a:srgbClr val="DDEEFF"/>)"));
    // A blank line is skipped but keeps its index.
    EXPECT_THAT(xml, Not(HasSubstr(R"(name="Text Frame 0")")));
    // A line's stacking value is 2000 plus its index, so the second line gets 2001 although the
    // blank first line wrote nothing.
    EXPECT_THAT(xml, HasSubstr(R"(relativeHeight="2001")"));
    EXPECT_THAT(xml, HasSubstr(R"(<w:t xml:space="preserve">Harbour</w:t>)"));  // trimmed
    // A repeat of seven letters over the line is left out; one of five is not.
    EXPECT_THAT(xml, Not(HasSubstr(R"(name="Text Frame 2")")));
    EXPECT_THAT(xml, HasSubstr(R"(name="Text Frame 3")"));
    EXPECT_THAT(xml, HasSubstr(R"(name="Text Frame 4")"));
    // One band and three text frames, for the lines with index 1, 3 and 4.
    EXPECT_EQ(test::docx::occurrences(xml, "<wp:docPr id="), 4u);
}

TEST(DrawingsTest, CanvasFramePlacement)
{
    // Right to left, 200 wide at the right margin: 258 wide, ending 4 right of the line.
    const std::string arabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645";
    std::string xml = canvas({canvasLine(arabic, {340, 700, 200, 12})});
    EXPECT_THAT(xml, testing::HasSubstr("<wp:posOffset>3632200</wp:posOffset>"));
    // 3276600 is 258 points. The offset above is 286 points, and 286 + 258 = 544, which is 4 past
    // the line's right edge at 540.
    EXPECT_THAT(xml, testing::HasSubstr(R"(<wp:extent cx="3276600")"));
    // In a right-to-left paragraph Word takes "left" as the side where the text starts, so the
    // line is aligned to the right.
    EXPECT_THAT(xml, testing::HasSubstr(R"(<w:pPr><w:bidi/><w:spacing w:after="0"/><w:jc w:val="left"/></w:pPr>)"));
    EXPECT_THAT(xml, testing::HasSubstr("<w:rtl/>"));
    EXPECT_THAT(xml, testing::Not(testing::HasSubstr("<w:spacing w:val=")));  // the text fits its box
    // Past the right page edge the frame moves left to end on it.
    xml = canvas({canvasLine("Overflowing", {500, 700, 100, 12})});
    // 5829300 is 459 points, which leaves 136 points up to the page edge at 595. The line's own
    // box would have ended at 600.
    EXPECT_THAT(xml, testing::HasSubstr("<wp:posOffset>5829300</wp:posOffset>"));
    // Right-to-left text wider than its box is tightened, at most 1.5 points a character.
    xml = canvas({canvasLine(arabic, {340, 700, 20, 12})});
    // Character spacing is in twentieths of a point, so -30 is the limit of 1.5 points. It is
    // written before the size, as the schema orders run properties.
    EXPECT_THAT(xml, testing::HasSubstr(R"(<w:spacing w:val="-30"/><w:sz w:val="20"/>)"));
}

// A measured size that lies within a line's box sets that line's font size. Lines without one are
// estimated from their glyph height, and an estimate close to the median of the measured sizes
// takes the median instead.
TEST(DrawingsTest, CanvasSizesSnapToTheMedian)
{
    // The spots fall into the first three boxes. Their median is 10 points, or 20 half-points.
    const std::vector<SizeSpot> sizes{{{80, 705}, 10}, {{80, 685}, 10}, {{80, 665}, 12}};
    const std::string xml = canvas({canvasLine("one", {72, 700, 40, 10}), canvasLine("two", {72, 680, 40, 10}),
                                    canvasLine("three", {72, 660, 40, 10}),
                                    canvasLine("close", {300, 500, 40, 10}, 12.5),   // 21 → the median 20
                                    canvasLine("far", {300, 400, 40, 10}, 20)},      // 34 stays
                                   sizes);
    // Two measured lines and the snapped one. The measured 12 points keeps its 24, so only
    // estimates are snapped.
    EXPECT_EQ(test::docx::occurrences(xml, R"(<w:sz w:val="20"/>)"), 3u);
    EXPECT_EQ(test::docx::occurrences(xml, R"(<w:sz w:val="24"/>)"), 1u);
    EXPECT_EQ(test::docx::occurrences(xml, R"(<w:sz w:val="34"/>)"), 1u);
    EXPECT_EQ(DocxWriter::measuredWidth("", 20), 0);
    // Only the order of the widths is checked, so the test holds no exact text measurements.
    EXPECT_GT(DocxWriter::measuredWidth("Harbour", 24), DocxWriter::measuredWidth("Harbour", 12));
}

}  // namespace
}  // namespace quillo::convert
