/*
 * Tests the way from a WordprocessingML body to a workbook or a presentation, first stage by stage
 * and then as a whole. Small builders put text, cells and tables into a body, and officePages
 * turns it into pages of placed blocks. The tests check those blocks, or pass the pages on to
 * SpreadsheetSheets and Slides::presentation; cellValue is tested alone on cell texts. The last
 * fixture runs convert on PDFs drawn for it and reads the results from outside. Lengths in the XML
 * are twentieths of a point or EMUs, 12,700 to the point, while the pages hold points.
 */
#include "QuilloConvert/service/Conversions.h"
#include "QuilloConvert/service/OfficeBody.h"
#include "QuilloConvert/service/Slides.h"
#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/QuilloConvert/service/ServicePages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <regex>

namespace quillo::convert::service {
namespace {

namespace fs = std::filesystem;

// A body as the converter writes it, around the given content, ending with
// a section of a page 400 × 600 points with margins of 20.
std::string body(const std::string& content)
{
    // The declarations cover each prefix that the content of these tests uses, so a new fragment
    // with another prefix needs its own added here. Section properties at the end of the body
    // belong to the last page: content without a section of its own therefore gives one page, and
    // an earlier page must be closed by a paragraph that carries its own w:sectPr.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
           " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
           " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
           " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
           " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
           " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
           " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><w:body>" +
           content +
           "<w:sectPr><w:pgSz w:w=\"8000\" w:h=\"12000\"/><w:pgMar w:top=\"400\" w:right=\"400\" w:bottom=\"400\""
           " w:left=\"400\"/></w:sectPr></w:body></w:document>";
}

// Both arguments go into the XML as they are. Text must hold no bare ampersand or angle bracket,
// and properties must be whole elements allowed in w:pPr. The size is in half-points, so 24 is
// type of 12 points.
std::string paragraph(const std::string& text, const std::string& properties = {})
{
    return "<w:p><w:pPr>" + properties + "</w:pPr><w:r><w:rPr><w:sz w:val=\"24\"/></w:rPr><w:t>" + text +
           "</w:t></w:r></w:p>";
}

// Properties land in w:tcPr, which is where spans and vertical merges are read from. An empty text
// still gets its paragraph, as a w:tc has to hold one; the cells that continue a vertical merge
// are written so.
std::string cell(const std::string& text, const std::string& properties = {})
{
    return "<w:tc><w:tcPr>" + properties + "</w:tcPr>" + paragraph(text) + "</w:tc>";
}

// A table of three grid columns 1,000 twentieths wide, a row of cells each.
std::string table(const std::vector<std::string>& rows, const std::string& properties = {})
{
    // The grid is three columns whatever the rows hold, so the spans of a row should add up to
    // three: one plain cell and one with a w:gridSpan of 2, for example. A cell that goes on with
    // a vertical merge still counts, since the XML keeps it in its row.
    std::string out = "<w:tbl><w:tblPr>" + properties +
                      "</w:tblPr><w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/>"
                      "</w:tblGrid>";
    for (const auto& row : rows)
        out += "<w:tr>" + row + "</w:tr>";
    return out + "</w:tbl>";
}

// Looks at the first page alone and gives the first table there. The reference points into the
// caller's vector, so pages must be a named variable that outlives it, not the temporary result of
// officePages. Throwing makes a missing table fail the test without returning a dangling
// reference.
const OfficeTable& onlyTable(const std::vector<OfficePage>& pages)
{
    for (const auto& block : pages.at(0).blocks)
        if (const auto* t = std::get_if<OfficeTable>(&block))
            return *t;
    throw std::runtime_error("no table");
}

// Each cell as "text@column+columns×rows", a row a line.
std::string layout(const OfficeTable& table)
{
    // Columns count from zero, and the columns and rows after them are spans: "First half@1+2x1"
    // starts in the second column, two wide and one high. Each cell leaves a space behind it, the
    // last of a row too, so the expected strings have one before the line break.
    std::string out;
    for (const auto& row : table.rows) {
        for (const auto& c : row)
            out += c.text() + "@" + std::to_string(c.column) + "+" + std::to_string(c.columns) + "x" +
                   std::to_string(c.rows) + " ";
        out += "\n";
    }
    return out;
}

// A case compares the whole layout as one string, which pins the order of the cells within a row
// as well as their columns and spans.
TEST(OfficeBodyTest, TablesKeepTheirSpansAndRightToLeftTablesTheirOwnColumnOrder)
{
    const std::string vMergeStart = "<w:vMerge w:val=\"restart\"/>";
    // A w:vMerge without a value continues the cell above. Such a cell is not expected in the
    // layout: the one that started the merge has two rows instead, and the next row's first entry
    // is at column 1.
    const std::string vMergeGoOn = "<w:vMerge/>";
    const std::string span2 = "<w:gridSpan w:val=\"2\"/>";
    struct Case {
        const char* name;
        std::string xml;
        std::string cells;
        bool rightToLeft;
    };
    // Where Arabic cells are written left to right, the columns are mirrored: the new column is 3
    // less the old column and less the span. The heading at column 1 over two columns goes to 3 -
    // 1 - 2 = 0, and the single cell at column 0 goes to 3 - 0 - 1 = 2. With w:bidiVisual the
    // first cell written is already the rightmost, so mirroring it again would turn the table
    // round.
    const Case cases[] = {
        {"a plain grid", table({cell("a") + cell("b") + cell("c"), cell("1") + cell("2") + cell("3")}),
         "a@0+1x1 b@1+1x1 c@2+1x1 \n1@0+1x1 2@1+1x1 3@2+1x1 \n", false},
        {"a header over two columns and a cell over two rows",
         table({cell("Staff", vMergeStart) + cell("First half", span2), cell("", vMergeGoOn) + cell("Q1") + cell("Q2"),
                cell("Tea") + cell("312") + cell("298")}),
         "Staff@0+1x2 First half@1+2x1 \nQ1@1+1x1 Q2@2+1x1 \nTea@0+1x1 312@1+1x1 298@2+1x1 \n", false},
        {"Arabic cells written left to right are put right to left",
         table({cell("النمو") + cell("المبيعات") + cell("المنطقة"), cell("4.8") + cell("3500") + cell("الشمال")}),
         "المنطقة@0+1x1 المبيعات@1+1x1 النمو@2+1x1 \nالشمال@0+1x1 3500@1+1x1 4.8@2+1x1 \n", true},
        {"a span in a right-to-left table keeps its columns",
         table({cell("الاسم") + cell("الربع الأول", span2), cell("أ") + cell("ب") + cell("ج")}),
         "الربع الأول@0+2x1 الاسم@2+1x1 \nج@0+1x1 ب@1+1x1 أ@2+1x1 \n", true},
        {"a table the body marks right to left is already in its order",
         table({cell("المنطقة") + cell("المبيعات") + cell("النمو")}, "<w:bidiVisual/>"),
         "المنطقة@0+1x1 المبيعات@1+1x1 النمو@2+1x1 \n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pages = officePages(body(c.xml));
        ASSERT_EQ(pages.size(), 1u);
        const auto& t = onlyTable(pages);
        EXPECT_EQ(layout(t), c.cells);
        EXPECT_EQ(t.rightToLeft, c.rightToLeft);
        // The table's width comes out as three grid columns even where a row lists only two cells
        // because of a span or a merge.
        EXPECT_EQ(t.columnCount(), 3u);
    }
}

TEST(OfficeBodyTest, PagesAreSectionsWithTheirTextWhereItStands)
{
    // Section properties inside a paragraph end the page that the paragraph is on, so the text
    // before it is page one and all that follows is page two. In twentieths, 16000 by 8000 is a
    // page of 800 by 400 points.
    const std::string firstSection =
        "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"16000\" w:h=\"8000\"/><w:pgMar w:top=\"0\" w:left=\"0\" w:right=\"0\""
        " w:bottom=\"0\"/></w:sectPr></w:pPr></w:p>";
    // The offsets are from the page's corner, not the margins, and are in EMUs: 1270000 / 12700 =
    // 100 and 2540000 / 12700 = 200, with an extent of 50 by 10. The same content has a choice and
    // a fallback, and reading both would put the text on the page twice.
    const std::string frame =
        "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:positionH "
        "relativeFrom=\"page\"><wp:posOffset>1270000</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\">"
        "<wp:posOffset>2540000</wp:posOffset></wp:positionV><wp:extent cx=\"635000\" cy=\"127000\"/><a:graphic>"
        "<a:graphicData><wps:wsp><wps:txbx><w:txbxContent>" +
        paragraph("framed", "<w:bidi/>") +
        "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
        "<mc:Fallback><w:t>fallback</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>";
    // The inline extent is 254000 / 12700 = 20 points each way, unlike the 40 by 30 of the
    // picture's own box, so the test can tell which of the two the frame was taken from.
    const std::string picture =
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"254000\" cy=\"254000\"/><a:graphic><a:graphicData><pic:pic>"
        "<pic:blipFill><a:blip r:embed=\"rIdImg1\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
        "</w:drawing></w:r></w:p>";
    const std::string xml = body(paragraph("first page") + firstSection +
                                 paragraph("title", "<w:spacing w:before=\"200\" w:after=\"100\"/>") +
                                 paragraph("body", "<w:ind w:left=\"400\"/><w:jc w:val=\"center\"/>") + frame + picture);
    // The relationship rIdImg1 counts from one and the media list from zero, so it leads to this
    // first entry. The box counts up from the page's foot while frames count down from its top:
    // 600 - (300 + 30) = 270.
    ImageRegions::Extracted stood;
    stood.box = {50, 300, 40, 30};  // y up: its top 330 points above the page's foot
    const std::vector<ImageRegions::Extracted> media{stood};
    const auto pages = officePages(xml, media);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].width, 800);
    EXPECT_EQ(pages[0].height, 400);
    EXPECT_EQ(pages[1].width, 400);
    EXPECT_EQ(pages[1].height, 600);
    ASSERT_EQ(pages[1].blocks.size(), 4u);
    const auto& title = std::get<OfficeTextBox>(pages[1].blocks[0]);
    // The left margin, 400 / 20 = 20. The top is 20 and the space before, 200 / 20 = 10, and the
    // width is what the two margins leave, 400 - 20 - 20 = 360.
    EXPECT_EQ(title.frame.x, 20);
    EXPECT_EQ(title.frame.y, 30) << "the top margin and the space before";
    EXPECT_EQ(title.frame.width, 360);
    const auto& next = std::get<OfficeTextBox>(pages[1].blocks[1]);
    EXPECT_EQ(next.frame.x, 40) << "indented";
    // The title's height is taken from the title itself, so the test holds whatever line height
    // the layout works out. The 5 is its space after, 100 / 20.
    EXPECT_NEAR(next.frame.y, title.frame.y + title.frame.height + 5, 1e-9) << "below the title and its space after";
    EXPECT_EQ(next.paragraphs[0].alignment, "center");
    const auto& framed = std::get<OfficeTextBox>(pages[1].blocks[2]);
    EXPECT_EQ(framed.frame, (Frame{100, 200, 50, 10}));
    EXPECT_TRUE(framed.paragraphs[0].rightToLeft);
    EXPECT_EQ(framed.paragraphs[0].text(), "framed") << "never the fallback";
    const auto& placed = std::get<OfficePicture>(pages[1].blocks[3]);
    EXPECT_EQ(placed.media, 0u);
    EXPECT_EQ(placed.frame, (Frame{50, 270, 40, 30})) << "where it stood on the page";

    EXPECT_TRUE(officePages("<w:document").empty()) << "a body that is not well-formed";
}

TEST(CellValueTest, NumbersDatesPercentagesAndAmountsAreTypedWithTheirFormat)
{
    struct Case {
        const char* text;
        std::optional<TypedValue> value;
    };
    // Dates are day counts with 1900-01-01 as 1. Spreadsheets also count a 29 February 1900 that
    // never was, so 1 March is 31 + 29 + 1 = 61. A date with slashes is typed only if its order is
    // certain: 15 can't be a month, but 03/04 can be read both ways and stays text. So do leading
    // zeros, which a number would lose. Byte escapes stand in a literal of their own before
    // digits, because a hex escape would take the digits after it as well.
    const Case cases[] = {
        {"12", TypedValue{12, ""}},
        {"24.50", TypedValue{24.5, "0.00"}},
        {"1,250.5", TypedValue{1250.5, "#,##0.0"}},
        {"1,234", TypedValue{1234, "#,##0"}},
        {"\xE2\x80\x8E" "3500" "\xE2\x80\x8F", TypedValue{3500, ""}},  // wrapped in direction marks
        {"\xE2\x88\x92" "7.25", TypedValue{-7.25, "0.00"}},           // a typeset minus
        {"12%", TypedValue{0.12, "0%"}},
        {"4.5 %", TypedValue{0.045, "0.0%"}},
        {"$1,250.00", TypedValue{1250, "\"$\"#,##0.00"}},
        {"-$5", TypedValue{-5, "\"$\"0"}},
        {"12.50 \xE2\x82\xAC", TypedValue{12.5, "0.00\" \xE2\x82\xAC\""}},
        {"(1,250.00)", TypedValue{-1250, "#,##0.00;(#,##0.00)"}},
        {"2024-03-15", TypedValue{45366, "yyyy-mm-dd"}},
        {"15/03/2024", TypedValue{45366, "dd/mm/yyyy"}},
        {"03/15/2024", TypedValue{45366, "mm/dd/yyyy"}},
        {"15.03.2024", TypedValue{45366, "dd.mm.yyyy"}},
        {"15 March 2024", TypedValue{45366, "d mmmm yyyy"}},
        {"Mar 15, 2024", TypedValue{45366, "mmm d, yyyy"}},
        {"1900-03-01", TypedValue{61, "yyyy-mm-dd"}},
        {"03/04/2024", std::nullopt},  // the third of April or the fourth of March
        {"2023-02-29", std::nullopt},
        {"0042", std::nullopt},
        {"12 24.50 294.00", std::nullopt},
        {"Tea312298", std::nullopt},
        {"2024-117", std::nullopt},
        // Arabic-Indic digits: the number, shown in those digits.
        {"١٥", TypedValue{15, "[$-2000401]0"}},
        {"١٬٢٥٠٫٥", TypedValue{1250.5, "[$-2000401]#,##0.0"}},
        {"١٢٪", TypedValue{0.12, "[$-2000401]0%"}},
        {"٠٠٤٢", std::nullopt},
        {"٢٠٢٤-٠٣-١٥", std::nullopt},  // a date so written stays as written
        {"١٥ ريال", std::nullopt},
        {"%", std::nullopt},
        {"$", std::nullopt},
        {"(abc)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty optional means that the cell stays text. Value and format are compared
        // together, so 0.12 without its "0%" would fail.
        EXPECT_EQ(cellValue(c.text), c.value);
    }
}

TEST(SpreadsheetSheetsTest, TablesBecomeSheetsWithMergesAndTheRestATextSheet)
{
    // This paragraph closes the first page, though the name speaks of the second: the report, the
    // first table and the thanks stand before it.
    const std::string page2 = "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"8000\" w:h=\"12000\"/></w:sectPr></w:pPr></w:p>";
    const auto pages = officePages(
        body(paragraph("Report") +
             table({cell("Staff", "<w:vMerge w:val=\"restart\"/>") + cell("First half", "<w:gridSpan w:val=\"2\"/>"),
                    cell("", "<w:vMerge/>") + cell("2023") + cell("12%")}) +
             paragraph("Thanks") + page2 + paragraph("Second page") +
             table({cell("المنطقة") + cell("المبيعات") + cell("النمو")}, "<w:bidiVisual/>")));
    ASSERT_EQ(pages.size(), 2u);
    SpreadsheetSheets gathered;
    for (const auto& page : pages)
        gathered.add(page);
    // The gatherer is given up here, as sheets() is called on it as an rvalue, so all pages must
    // have been added before.
    const auto sheets = std::move(gathered).sheets();
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].name, "Table 1");
    // A merge is first row, first column, last row, last column, all from zero and inclusive.
    // "Staff" covers rows 0 to 1 of column 0, and "First half" columns 1 to 2 of row 0. Positions
    // covered by a merge get no cell of their own in the list below.
    EXPECT_EQ(sheets[0].merges, (std::vector<SheetMerge>{{0, 0, 1, 0}, {0, 1, 0, 2}}));
    EXPECT_EQ(sheets[0].cells, (std::vector<SheetCell>{{0, 0, std::string("Staff"), ""},
                                                        {0, 1, std::string("First half"), ""},
                                                        {1, 1, 2023.0, ""},
                                                        {1, 2, 0.12, "0%"}}));
    EXPECT_FALSE(sheets[0].rightToLeft);
    // Tables are numbered through the whole document, not from one on each page, and the text of
    // all pages shares a single sheet after them.
    EXPECT_EQ(sheets[1].name, "Table 2");
    EXPECT_TRUE(sheets[1].rightToLeft);
    EXPECT_EQ(std::get<std::string>(sheets[1].cells[0].value), "المنطقة");
    EXPECT_EQ(sheets[2].name, "Text");
    EXPECT_EQ(sheets[2].cells, (std::vector<SheetCell>{{0, 0, std::string("Report"), ""},
                                                        {1, 0, std::string("Thanks"), ""},
                                                        {3, 0, std::string("Second page"), ""}}))
        << "a blank row between two pages";

    EXPECT_TRUE(SpreadsheetSheets{}.sheets().empty());
    SpreadsheetSheets blank;
    blank.add(officePages(body(paragraph(" ")))[0]);
    EXPECT_TRUE(std::move(blank).sheets().empty()) << "a page with nothing on it gives no sheet";
}

class SlidesTest : public test::HomeTest { };

// Every a:tr of every a:tbl, as its a:tc elements' opening tags.
std::vector<std::vector<std::string>> tableRows(const std::string& slide)
{
    std::vector<std::vector<std::string>> rows;
    // The lazy match ends a row at its nearest closing tag; a greedy one would run on to the last
    // row of the slide. The dot doesn't match a line break, so this relies on a row being written
    // on one line.
    const std::regex row("<a:tr [^>]*>(.*?)</a:tr>");
    // A space or a bracket must follow a:tc, which keeps a:tcPr from being counted as a cell.
    const std::regex tc("<a:tc[ >][^>]*>|<a:tc>");
    for (auto r = std::sregex_iterator(slide.begin(), slide.end(), row); r != std::sregex_iterator(); ++r) {
        // A named copy, because the iterators over the cells point into this string for as long as
        // the loop runs.
        const std::string inner = (*r)[1];
        std::vector<std::string> cells;
        for (auto c = std::sregex_iterator(inner.begin(), inner.end(), tc); c != std::sregex_iterator(); ++c)
            cells.push_back(c->str());
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(SlidesTest, EachPageIsASlideWithItsTablesTextAndPictures)
{
    // One page with each kind of block: a shaded heading, a table with merges, an Arabic table
    // written left to right, a right-to-left paragraph and a picture. The Arabic table has no
    // w:bidiVisual, so its order on the slide shows that the mirroring done in officePages reaches
    // the presentation.
    const auto pages = officePages(body(
        paragraph("Quarterly figures", "<w:shd w:val=\"clear\" w:fill=\"223355\"/>") +
        table({cell("Staff", "<w:vMerge w:val=\"restart\"/>") + cell("First half", "<w:gridSpan w:val=\"2\"/>"),
               cell("", "<w:vMerge/>") + cell("Q1") + cell("Q2")}) +
        table({cell("النمو") + cell("المبيعات") + cell("المنطقة"), cell("4.8") + cell("2024") + cell("الشمال")}) +
        paragraph("ارتفعت المبيعات بنسبة 12% في عام 2024", "<w:bidi/>") +
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"254000\" cy=\"254000\"/><a:graphic><a:graphicData><pic:pic>"
        "<pic:blipFill><a:blip r:embed=\"rIdImg1\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing></w:r></w:p>"));
    ImageRegions::Extracted picture;
    picture.box = {20, 20, 20, 20};
    picture.data = {0x89, 'P', 'N', 'G'};
    const std::vector<ImageRegions::Extracted> media{picture};
    const auto file = home() / "deck.pptx";
    test::docx::writeBytes(file, Slides::presentation(pages, media));
    const auto names = test::docx::checkArchive(file, test::docx::Reading::parts);
    EXPECT_NE(std::find(names.begin(), names.end(), "ppt/media/image1.png"), names.end());

    const auto presentation = test::docx::entryText(file, "ppt/presentation.xml");
    // The page of 400 by 600 points in EMUs: 400 × 12700 = 5080000 and 600 × 12700 = 7620000.
    EXPECT_NE(presentation.find("<p:sldSz cx=\"5080000\" cy=\"7620000\"/>"), std::string::npos)
        << "the slide at the page's shape: " << presentation;
    const auto slide = test::docx::entryText(file, "ppt/slides/slide1.xml");
    EXPECT_EQ(test::docx::occurrences(slide, "<a:tbl>"), 2u);
    const auto rows = tableRows(slide);
    // Two rows from each of the two tables. Unlike the workbook's list of cells, a slide's table
    // keeps the covered positions, marked hMerge or vMerge, so the rows with spans have three
    // cells too.
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), 3u) << "a cell for every grid column";
    EXPECT_EQ(rows[0], (std::vector<std::string>{"<a:tc rowSpan=\"2\">", "<a:tc gridSpan=\"2\">", "<a:tc hMerge=\"1\">"}));
    EXPECT_EQ(rows[1][0], "<a:tc vMerge=\"1\">");
    EXPECT_NE(slide.find("<a:tblPr firstRow=\"1\" rtl=\"1\"/>"), std::string::npos) << "the Arabic table runs right to left";
    // Its first cell, the rightmost, is the region's heading.
    const auto arabicTable = slide.substr(slide.find("rtl=\"1\"/>"));
    // The source wrote these two headings the other way round.
    EXPECT_LT(arabicTable.find("المنطقة"), arabicTable.find("النمو"));
    EXPECT_NE(slide.find("<a:pPr algn=\"r\" rtl=\"1\">"), std::string::npos);
    EXPECT_NE(slide.find("ارتفعت المبيعات بنسبة 12% في عام 2024"), std::string::npos)
        << "letters and digits as written, in logical order";
    EXPECT_NE(slide.find("<a:solidFill><a:srgbClr val=\"223355\"/></a:solidFill></p:spPr>"), std::string::npos)
        << "the dark band behind the heading";
    EXPECT_NE(slide.find("<a:blip r:embed=\"rIdImg1\"/>"), std::string::npos);
    EXPECT_NE(test::docx::entryText(file, "ppt/slides/_rels/slide1.xml.rels").find("../media/image1.png"),
              std::string::npos);
}

// The whole route on a drawn report: its ruled table on a sheet of its own,
// cell for cell, and a PDF without text fails instead of giving an empty
// workbook.
class ConversionRouteTest : public test::HomeTest { };

TEST_F(ConversionRouteTest, ExcelHoldsTheTableCellForCellAndANothingPDFFails)
{
    const auto pdf = home() / "report.pdf";
    test::service::writeReport(pdf, 2);
    ConversionRequest request{OutputFormat::xlsx, pdf, home() / "report.xlsx", home(), 100};
    convert(request, [](Phase, int, int) {});
    // The script prints a number with its format and a text bare, so a number stored as text would
    // show up in the comparison. "0042" is expected as text, and 1250.5 keeps two decimals through
    // its format alone.
    const auto cells = test::runTool(
        {"/usr/bin/python3", "-c",
         "import openpyxl, sys\n"
         "wb = openpyxl.load_workbook(sys.argv[1])\n"
         "print(wb.sheetnames)\n"
         "for row in wb['Table 1'].iter_rows():\n"
         "    print([(c.value, c.number_format) if c.data_type == 'n' else c.value for c in row])\n",
         request.result.string()});
    ASSERT_EQ(cells.exitCode, 0) << cells.output;
    EXPECT_EQ(cells.output, "['Table 1', 'Text']\n"
                            "['Item', 'Count', 'Price']\n"
                            "['Rope', (12, 'General'), (1250.5, '#,##0.00')]\n"
                            "['Anchor', (3, 'General'), (89, 'General')]\n"
                            "['Lamp', '0042', (-7.25, '0.00')]\n");

    const auto blank = home() / "blank.pdf";
    test::convert::writeCairoPDF(blank, {test::convert::CairoPage({300, 300}, {})});
    ConversionRequest nothing{OutputFormat::xlsx, blank, home() / "blank.xlsx", home(), 100};
    // Caught by hand because the message is checked as well as the type. Any other exception
    // leaves the test and fails it.
    try {
        convert(nothing, [](Phase, int, int) {});
        ADD_FAILURE() << "a PDF with nothing to put on a sheet converted";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "The PDF has no text or table to put on a sheet.");
    }
    // A failed conversion must leave no file under the name of the result.
    EXPECT_FALSE(fs::exists(nothing.result));
}

// Pictures of many pages wait beside the result while the pages are laid
// out and come into the presentation whole, each on its page's slide, and
// nothing is left beside the result.
TEST_F(ConversionRouteTest, PowerPointTakesEveryPagesPictureWhole)
{
    const auto pdf = home() / "pictures.pdf";
    std::vector<test::convert::CairoPage> pages;
    // The picture grows by 20 points from page to page, 200 to 260 wide, so no two pages hold the
    // same one.
    for (int i = 0; i < 4; ++i)
        pages.emplace_back(graphics::Size{400, 300},
                           std::vector<test::convert::CairoText>{{"Page " + std::to_string(i + 1) + " of the album",
                                                                  "Liberation Sans 14", {30, 20}}},
                           std::vector<graphics::Rect>{{40, 60, 200 + 20.0 * i, 150}});
    test::convert::writeCairoPDF(pdf, pages);
    // The result has a folder to itself, apart from the PDF and the work folder, so that the count
    // of entries at the end sees only what the conversion left there.
    const auto out = home() / "out" / "pictures.pptx";
    fs::create_directories(out.parent_path());
    convert({OutputFormat::pptx, pdf, out, home() / "work"}, [](Phase, int, int) {});
    const auto names = test::docx::checkArchive(out, test::docx::Reading::parts);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("ppt/media/"); }),
              4);
    for (int i = 1; i <= 4; ++i) {
        const std::string slide = "ppt/slides/slide" + std::to_string(i) + ".xml";
        EXPECT_NE(test::docx::entryText(out, slide).find("<p:pic>"), std::string::npos) << slide;
        // A PNG starts with the byte 0x89 and then the letters, so the three characters from
        // position 1 are compared.
        EXPECT_EQ(test::docx::entryText(out, "ppt/media/image" + std::to_string(i) + ".png").substr(1, 3), "PNG");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace quillo::convert::service
