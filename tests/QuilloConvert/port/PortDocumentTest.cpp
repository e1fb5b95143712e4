/*
 * Checks the WordprocessingML that PortDocxMaker writes, first for the body of a single page and
 * then for a whole document. The page tests fill a WorkingPage with blocks and tables by hand and
 * search the resulting XML for spacing, order and floating. The document tests start from
 * extracted pages and look at sections, page sizes and picture numbering. Positions are in points
 * with y growing downwards, while the XML counts in twentieths of a point, so expected values are
 * often a distance times 20.
 */
#include "QuilloConvert/port/PortDocxMaker.h"

#include "tests/QuilloConvert/docx/DocumentChecks.h"
#include "tests/QuilloConvert/port/PortFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace quillo::convert {
namespace {

using test::port::fill;
using test::port::gridStrokes;
using test::port::line;
using test::port::occurrences;
using test::port::workingPage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using test::port::kHeight;
constexpr std::string_view kSpacerStart = "<w:p><w:pPr><w:spacing w:before=\"";
// The tiny paragraph, 14 twentieths or 0.7 points high, that closes a page whose last item is a
// table.
constexpr std::string_view kTrailing =
    "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"14\" w:lineRule=\"exact\"/></w:pPr></w:p>";

// Collects the first capture group of each match, in text order, so a pattern needs at least one
// group. The regex is a named local because the iterator keeps a pointer to it.
std::vector<std::string> all(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

PortTextBlock block(double top, double bottom, std::string text = "words")
{
    PortTextBlock b;
    b.lines = {line(100, top, 300, bottom, 10, std::move(text))};
    return b;
}

// Builds a grid of two columns and two rows with the inner lines halfway: table(100, 150) has its
// rows meet at 125. The strokes are put in reading order before the structure is made from them,
// and finish then takes the fills.
PortTableStructure table(double top, double bottom, double left = 100, double right = 300,
                         std::vector<PortShape> fills = {})
{
    auto strokes = gridStrokes({left, (left + right) / 2, right}, {top, (top + bottom) / 2, bottom});
    PortShape::sortReadingOrder(strokes);
    PortTableStructure t(strokes, 2, 6);
    t.finish(fills);
    return t;
}

// Drawing ids start afresh on each call, so a test's XML does not depend on pages made before it.
std::string body(const PortEngine::WorkingPage& w, std::int64_t index = 0)
{
    ExtractedPage page;
    page.index = index;
    page.size = {612, kHeight};
    DocxWriter::DrawingIds ids;
    return PortDocxMaker::pageBody(page, w, false, ids);
}

TEST(PortPageBodyTest, SpacersBeforeTables)
{
    struct Case {
        const char* name;
        std::vector<PortTextBlock> blocks;
        std::vector<PortTableStructure> lattice;
        std::vector<std::string> spacers;  // GAP of every spacer paragraph, in order
        bool trailing;
    };
    // 560 twentieths are 28 points, the way from 72 down to a table top at 100. A table directly
    // after another still gets a spacer, of 0. After a block, a gap of 1.5 gets none and one of
    // 2.5 gets 2.5 × 20 = 50. In the last case the block leaves no spacer of its own.
    const Case cases[] = {
        {"a table right after a table", {}, {table(100, 150), table(150, 200)}, {"560", "0"}, true},
        {"a table 1.5 below a block", {block(100, 110)}, {table(111.5, 150)}, {}, true},
        {"a table 2.5 below a block", {block(100, 110)}, {table(112.5, 150)}, {"50"}, true},
        {"a page ending with a block", {block(200, 210)}, {table(100, 150)}, {"560"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortEngine::WorkingPage w = workingPage();
        w.blocks = c.blocks;
        w.lattice = c.lattice;
        const std::string xml = body(w);
        // Matching the line height of 14 as well keeps ordinary text paragraphs out of the list.
        // The raw string needs its own delimiter because the pattern itself contains a bracket
        // followed by a quote.
        EXPECT_EQ(all(xml, R"re(<w:spacing w:before="(\d+)" w:after="0" w:line="14")re"), c.spacers);
        EXPECT_EQ(xml.ends_with(kTrailing), c.trailing);
    }
}

TEST(PortPageBodyTest, BlocksTakeTheDistanceToThePreviousItem)
{
    PortEngine::WorkingPage w = workingPage();
    // Two lines 10 apart at a span of 12: the pitch (10) is below the span,
    // so the space before is exactly the rounded distance.
    PortTextBlock b;
    b.lines = {line(100, 84.34, 300, 94.34, 12, "one"), line(100, 94.34, 300, 104.34, 12, "two")};
    // A value that must be replaced: if it were used, the space before would come out as 1980. The
    // distance from 72 to 84.34 is 12.34 points or 246.8 twentieths, and 246 is expected rather
    // than 247.
    b.beforeSpace = 99;
    w.blocks = {b};
    EXPECT_THAT(body(w), HasSubstr(R"(<w:spacing w:before="246" w:after="0" w:line="200" w:lineRule="exact"/>)"));

    // Both items have their top at 100, so position alone cannot order them, and the block has to
    // come first.
    w.blocks = {block(100, 110, "block")};
    w.lattice = {table(100, 150)};
    const std::string xml = body(w);
    EXPECT_LT(xml.find("block"), xml.find("<w:tbl>")) << "a block and a table with one top edge";
}

TEST(PortPageBodyTest, TallNarrowShadedStreamTablesFloat)
{
    // Both tables are 500 high and shaded all over, so width alone decides: 200 floats and 320
    // stays in the flow.
    for (const auto& [width, floats] : {std::pair{200.0, true}, std::pair{320.0, false}}) {
        PortEngine::WorkingPage w = workingPage();
        w.stream = {table(100, 600, 100, 100 + width, {fill(100, 100, 100 + width, 600, 0xEEEEEE)})};
        const std::string xml = body(w, 2);
        EXPECT_EQ(xml.find("relativeHeight=\"7032\"") != std::string::npos, floats) << width;
        // A floating table is anchored in a tiny paragraph that opens the page, with no spacer
        // ahead of it.
        EXPECT_EQ(xml.starts_with("<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"14\" w:lineRule=\"exact\"/></w:pPr><w:r><mc:AlternateContent>"),
                  floats);
    }
}

// The index is given separately from the position in the list, so a document can hold pages 3 and
// 5 without page 4.
ExtractedDocument documentOf(std::vector<std::pair<std::int64_t, Size>> pages)
{
    ExtractedDocument d;
    for (const auto& [index, size] : pages) {
        ExtractedPage p;
        p.index = index;
        p.size = size;
        d.pages.push_back(p);
    }
    return d;
}

TEST(PortDocumentTest, OneSectionPerPage)
{
    DocxBody none;
    // A document without pages still needs one section. It gets 11900 by 16840, which is 595 by
    // 842 points, with margins of 1440.
    PortDocxMaker::document(none, {}, false, {});
    EXPECT_THAT(none.documentXML,
                HasSubstr(R"(<w:body><w:sectPr><w:pgSz w:w="11900" w:h="16840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>)"));
    EXPECT_TRUE(none.documentXML.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "));

    // The counter runs on across tests in the same process, so the difference is what counts.
    const std::int64_t before = PortEngine::pagesParsed();
    DocxBody three;
    PortDocxMaker::document(three, documentOf({{0, {612, 792}}, {1, {595, 842}}, {2, {300, 400}}}), false, {});
    EXPECT_EQ(PortEngine::pagesParsed() - before, 3) << "each page is parsed once";
    EXPECT_THAT(all(three.documentXML, R"re(<w:pgSz w:w="(\d+" w:h="\d+)"/>)re"),
                ElementsAre("12240\" w:h=\"15840", "11900\" w:h=\"16840", "6000\" w:h=\"8000"));
    EXPECT_THAT(all(three.documentXML, R"re(w:bottom="(\d+)")re"), ElementsAre("80", "80", "1440"));
    // The first two sections end inside a paragraph's properties. The third belongs directly to
    // the body, as the format requires for a final section, and so does not match here.
    EXPECT_THAT(all(three.documentXML, R"re(<w:p><w:pPr>(<w:sectPr>))re"), ElementsAre("<w:sectPr>", "<w:sectPr>"));
    EXPECT_THAT(test::docx::documentFaults(three.documentXML), IsEmpty());
}

TEST(PortDocumentTest, PicturesByPageIndexNumberedAcrossTheDocument)
{
    const ImageRegions::Extracted picture{{100, 500, 200, 150}, {1, 2, 3}, {400, 300}};
    // Pictures are looked up by page index, not by position. Page 4 is not in the document, so its
    // picture must be dropped, leaving 2 + 1 = 3. The repeated picture on page 3 still counts
    // twice, and numbering carries on into page 5.
    const ImageMap images{{3, {picture, picture}}, {5, {picture}}, {4, {picture}}};
    DocxBody body;
    PortDocxMaker::document(body, documentOf({{3, {612, 792}}, {5, {612, 792}}}), false, images);
    EXPECT_EQ(body.media.size(), 3u);
    EXPECT_THAT(all(body.documentXML, R"re(r:embed="rIdImg(\d+)")re"), ElementsAre("1", "2", "3"));
    EXPECT_THAT(test::docx::documentFaults(body.documentXML), IsEmpty());
}

}  // namespace
}  // namespace quillo::convert
