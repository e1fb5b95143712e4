#include "QuilloConvert/docx/Drawings.h"

#include "tests/QuilloConvert/docx/DocumentChecks.h"
#include "tests/QuilloConvert/docx/PackageChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace quillo::convert {
namespace {

using DocxWriter::Margins;

TEST(DrawingsTest, SectionSizesAndMargins)
{
    struct Case {
        const char* name;
        Size page;
        bool defaultSize;
        std::optional<Margins> margins;
        std::string want;
    };
    const Case cases[] = {
        {"A4 without margins", {595, 842}, false, std::nullopt,
         R"(<w:sectPr><w:pgSz w:w="11900" w:h="16840"/><w:pgMar w:top="284" w:right="284" w:bottom="284" w:left="284" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"},
        {"a port page's margins", {612, 792}, false, Margins{56.7, 56.7, 70.9, 4},
         R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1418" w:right="1134" w:bottom="80" w:left="1134" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"},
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

TEST(DrawingsTest, PictureAnchor)
{
    DocxWriter::DrawingIds ids;
    ids.next();
    ids.next();
    const ImageRegions::Extracted picture{{100, 500, 200, 150}, {1, 2, 3}, {400, 300}};
    EXPECT_EQ(DocxWriter::pictureAnchorXML(3, picture, 842, ids),
              R"(<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="103" behindDoc="1" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:posOffset>1270000</wp:posOffset></wp:positionH><wp:positionV relativeFrom="page"><wp:posOffset>2438400</wp:posOffset></wp:positionV><wp:extent cx="2540000" cy="1905000"/><wp:wrapNone/><wp:docPr id="3" name="Picture 3"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="3" name="image3.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdImg3"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2540000" cy="1905000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)");
}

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
    DocxWriter::DrawingIds ids;
    std::string body = std::string(DocxWriter::kHolderParagraphOpening);
    const ImageRegions::Extracted picture{{10, 10, 20, 20}, {1}, {40, 40}};
    for (int n = 1; n <= 3; ++n)
        body += DocxWriter::pictureAnchorXML(n, picture, 842, ids);
    const std::string table = "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc><w:p/>"
                              "</w:tc></w:tr></w:tbl>";
    for (const std::int64_t stacking : {103, 103, 7016})
        body += DocxWriter::tableFrameXML(table, stacking, {50, 50, 100, 100}, 842, ids);
    body += "</w:p>";
    const std::string document =
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" mc:Ignorable=\"wps\"><w:body>" +
        body + DocxWriter::sectionXML(595, 842, false, std::nullopt) + "</w:body></w:document>";
    EXPECT_THAT(test::docx::documentFaults(document), testing::IsEmpty());
    std::vector<std::string> docPr;
    const std::regex id(R"re(<wp:docPr id="(\d+)")re");
    for (std::sregex_iterator it(document.begin(), document.end(), id), end; it != end; ++it)
        docPr.push_back((*it)[1]);
    EXPECT_THAT(docPr, testing::ElementsAre("1", "2", "3", "4", "5", "6"));
    EXPECT_EQ(test::docx::occurrences(document, "relativeHeight=\"103\""), 3u);
}

}  // namespace
}  // namespace quillo::convert
