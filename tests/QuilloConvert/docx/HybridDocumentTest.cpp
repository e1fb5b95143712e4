/*
 * Checks how pages become a DOCX body: which go to the port engine, how text, tables and pictures
 * land in the flow or in frames, and how sections, numbering and progress follow page order. Tests
 * build pages with PageMaker, replace analysis steps in a Run with fakes, and pass both to the
 * fixture's convert. That writes a PDF of blank pages of the same sizes, runs hybridDocument on
 * the extracted pages, and returns the body with the route lines caught from stdout. With a blank
 * PDF, expected content comes from the extracted pages, pictures and fakes.
 */
#include "QuilloConvert/docx/HybridDocument.h"

#include "QuilloConvert/docx/Drawings.h"

#include "tests/QuilloConvert/docx/DocumentChecks.h"
#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/QuilloConvert/docx/PageFixtures.h"
#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/support/TestHome.h"

#include "platform/pdf/Document.h"
#include "platform/vision/TextRecognition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <sstream>

namespace quillo::convert {
namespace {

using DocxWriter::HybridAnalysis;
using test::docx::occurrences;
using test::docx::PageMaker;
using test::docx::ScopedVariable;
using testing::HasSubstr;
using testing::Not;

// Reads nothing: the analysis fakes decide what recognition would have found.
class SilentRecognizer final : public VisionWords::Recognizer {
public:
    std::vector<vision::TextObservation> recognize(const imaging::Image&, const std::vector<std::string>&) const override
    {
        ++calls;
        return {};
    }
    // Mutable because recognize is const; the count lets a test show that recognition was never
    // asked.
    mutable int calls = 0;
};

// The neutral analysis that each test starts from and then overrides one step at a time, so a
// changed result can be put down to that step.
HybridAnalysis nothingFound()
{
    // The steps are given by position, so their order must match the members of HybridAnalysis:
    // refillTables, canvasTable, bilingualLayout, imagePageLines and a last yes/no step. A member
    // added or moved there has to be followed here.
    return {
        [](std::vector<DetectedTable> tables, const ExtractedPage&, const PageImage&) {
            // The tables come back as they went in, with no lines around them; returning an empty
            // result instead would drop the tables found on the page.
            return TableText::Refilled{std::move(tables), {}};
        },
        [](const ExtractedPage&, const PageImage&, ProductionQuality) { return std::optional<HybridAnalysis::Lines>(); },
        [](const ExtractedPage&, const PageImage&) { return std::optional<BilingualPage::Layout>(); },
        [](const ExtractedPage&, const PageImage&) { return std::optional<HybridAnalysis::Lines>(); },
        [](const ExtractedPage&, const PageImage&, ProductionQuality) { return false; },
    };
}

// Sets only text and box; the other fields of the line keep their defaults.
BilingualPage::ResolvedLine resolved(std::string text, Rect box)
{
    BilingualPage::ResolvedLine line;
    line.text = std::move(text);
    line.box = box;
    return line;
}

// Six lines of prose in one column from the top.
PageMaker& prose(PageMaker& page, double x = 72, double top = 780, int lines = 6)
{
    // Lines are 14 points apart going down, as y grows upwards: five lines from 780 stand at 780,
    // 766, 752, 738 and 724. The page is handed back by reference so that panels can be chained
    // on.
    for (int i = 0; i < lines; ++i)
        page.line("The quick brown fox jumps", x, top - 14 * i);
    return page;
}

// Label/value rows, the values at 215: beside prose at 72, no gutter opens
// between labels and values, so each row stays one line.
PageMaker& pairs(PageMaker& page, int rows, double top)
{
    for (int i = 0; i < rows; ++i) {
        // Label and value are two separate texts at the same height, which is what lets a row
        // count as a pair.
        page.text("Name", 72, top - 14 * i);
        page.text("Alice Smith", 215, top - 14 * i);
    }
    return page;
}

struct Converted {
    DocxBody body;
    std::vector<std::string> routes;  // the debug lines printed
};

class HybridDocumentTest : public test::HomeTest {
protected:
    // What a test can vary in one conversion. The defaults route pages, open the PDF, add no
    // pictures and use no helpers.
    struct Run {
        HybridAnalysis analysis = nothingFound();
        bool routes = true;
        bool withPDF = true;
        bool merge = false;
        ImageMap images;
        unsigned helpers = 0;
        std::vector<int>* progress = nullptr;  // each page's report, when given
    };

    // Runs one conversion and checks the resulting XML for faults each time, so a test that looks
    // at a single detail still fails on a malformed document.
    Converted convert(const std::vector<ExtractedPage>& pages, const Run& run)
    {
        ExtractedDocument document{pages, home() / "pages.pdf", nullptr};
        std::vector<test::convert::CairoPage> blank;
        // One blank page per extracted page, at the same size, so that page numbers and dimensions
        // agree between the PDF and the extraction.
        for (const ExtractedPage& page : pages)
            blank.emplace_back(page.size, std::vector<test::convert::CairoText>{});
        if (!pages.empty())
            test::convert::writeCairoPDF(document.url, blank);
        // Null both when a test asks for no PDF and when there are no pages, since no file was
        // written in that case.
        const auto pdf = run.withPDF && !pages.empty() ? pdfdoc::Document::open(document.url) : nullptr;
        // Dereferences run.progress, which may be null; that holds only because the callback is
        // passed on just below when the pointer is set.
        const PageProgress onPage = [&](int done, int total) {
            EXPECT_EQ(total, static_cast<int>(pages.size()));
            run.progress->push_back(done);
        };
        const DocxWriter::HybridInput input{document, run.merge, true, run.images, pdf.get(), run.routes,
                                            run.progress ? &onPage : nullptr};
        // The capture has to start before the conversion and be collected after it, as the route
        // lines are printed to stdout along the way. GoogleTest allows one stdout capture at a
        // time, so a test must not open its own around convert.
        testing::internal::CaptureStdout();
        Converted out;
        DocxWriter::hybridDocument(out.body, input, run.analysis, &m_recognizer, run.helpers);
        std::istringstream printed(testing::internal::GetCapturedStdout());
        // Keeps the route lines whole, with their two leading spaces, so expected strings must
        // carry them too. Other output is dropped.
        for (std::string line; std::getline(printed, line);)
            if (line.starts_with("  [route]"))
                out.routes.push_back(line);
        EXPECT_THAT(test::docx::documentFaults(out.body.documentXML), testing::IsEmpty());
        return out;
    }

    // GoogleTest builds a new fixture for each test, so the call count starts at 0 and then adds
    // up over the conversions of that one test.
    SilentRecognizer m_recognizer;
};

// One page per case, compared with the complete route line. This pins the decision itself (port)
// together with the findings it rests on: canvas lines, pairs, anchored tables, bilingual layout,
// tables left and production quality.
TEST_F(HybridDocumentTest, PageRoutes)
{
    ScopedVariable debug("QUILLO_PORT_DEBUG", "");
    auto page = [] { return PageMaker(0); };
    const HybridAnalysis none = nothingFound();
    HybridAnalysis canvas = nothingFound();
    // Two lines found, hence canvas=2 in the route of the canvas case.
    canvas.canvasTable = [](const ExtractedPage&, const PageImage&, ProductionQuality) {
        return std::optional(HybridAnalysis::Lines{resolved("one", {72, 700, 50, 10}), resolved("two", {72, 680, 50, 10})});
    };
    HybridAnalysis bilingual = nothingFound();
    // Tried on the two-column page, which goes to the port engine without it; a layout found here
    // keeps the page from going.
    bilingual.bilingualLayout = [](const ExtractedPage&, const PageImage&) {
        BilingualPage::Band band;
        band.left.lines = {"Welcome"};
        band.right.lines = {"\u0645\u0631\u062D\u0628\u0627"};
        band.top = 780;
        return std::optional(BilingualPage::Layout{{band}, 0.5, 72, 520, 300});
    };
    HybridAnalysis recognised = nothingFound();
    recognised.imagePageLines = [](const ExtractedPage&, const PageImage&) {
        return std::optional(HybridAnalysis::Lines{resolved("read", {72, 700, 50, 10})});
    };
    // The refill keeps none of the ruled tables found, so the page has no
    // table to write, and only the port parse still sees the grid.
    HybridAnalysis refillDropsTables = nothingFound();
    refillDropsTables.refillTables = [](std::vector<DetectedTable>, const ExtractedPage&, const PageImage&) {
        return TableText::Refilled{};
    };
    HybridAnalysis anchored = nothingFound();
    // A line beside the kept table turns the page into a canvas: the route shows canvas=1 and
    // anchored=1, and tables drops to 0 because the table now counts as anchored.
    anchored.refillTables = [](std::vector<DetectedTable> tables, const ExtractedPage&, const PageImage&) {
        return TableText::Refilled{std::move(tables), {resolved("around", {72, 780, 80, 10})}};
    };

    // The blocks share no height: the left one runs from 780 to 724, the right one from 600 to
    // 544. No row therefore holds text from both, and the route counts no pairs.
    auto twoColumns = [&] {
        PageMaker p = page();
        prose(p, 72, 780, 5);
        prose(p, 330, 600, 5);
        return p;
    };
    auto table = [&] {
        PageMaker p = page();
        // Three vertical and three horizontal rules give two columns of 200 points and two rows of
        // 20. The two prose lines at 780 and 766 stay above the top rule at 700.
        p.ruledTable({72, 272, 472}, {700, 680, 660}, {{"Name", "Value"}, {"Town", "Leeds"}});
        prose(p, 72, 780, 2);
        return p;
    };
    struct Case {
        const char* name;
        PageMaker page;
        const HybridAnalysis* analysis;
        std::string want;
    };
    PageMaker panels = page();
    prose(panels).panel({0, 0, 100, 100}, "EEEEEE").panel({200, 0, 100, 100}, "DDDDDD");
    // The same prose and panels as the page before, but letter-spaced text makes the production
    // poor. The pair of cases shows that panels alone do not send a page to the port engine.
    PageMaker poor = page().withLetterSpacedText();
    prose(poor).panel({0, 0, 100, 100}, "EEEEEE").panel({200, 0, 100, 100}, "DDDDDD");
    PageMaker poorColumns = page().withLetterSpacedText();
    prose(poorColumns, 72, 780, 5);
    prose(poorColumns, 330, 600, 5);
    // Four pair rows and 3 + 3 prose lines: 4 of 10 is 40 %, enough to keep the page here in spite
    // of its two columns.
    PageMaker share40 = page();
    pairs(share40, 4, 780);
    prose(share40, 72, 700, 3);
    prose(share40, 330, 600, 3);
    // Four pair rows and 5 + 5 prose lines: 4 of 14 is about 29 %, too few to hold the page back.
    // With the page above, this brackets the limit between 29 % and 40 %.
    PageMaker share29 = page();
    pairs(share29, 4, 780);
    prose(share29, 72, 700, 5);
    prose(share29, 330, 600, 5);
    PageMaker one = page();
    prose(one);
    // Several cases reuse a page with another analysis, and so show which finding wins: two
    // columns or a ruled table give port=true by themselves, but port=false once a canvas, a
    // bilingual layout or an anchored table is found. Two columns also win over poor production,
    // where panels do not.
    const Case cases[] = {
        {"prose in one column", one, &none,
         "  [route] p0 port=false canvas=0 pairs=0 free=0 anchored=0 bilingual=false tables=0 production=good"},
        {"more than one colour panel", panels, &none,
         "  [route] p0 port=true canvas=0 pairs=0 free=0 anchored=0 bilingual=false tables=0 production=good"},
        {"panels, but not of good production", poor, &none,
         "  [route] p0 port=false canvas=0 pairs=0 free=0 anchored=0 bilingual=false tables=0 production=poor"},
        {"prose in two columns", twoColumns(), &none,
         "  [route] p0 port=true canvas=0 pairs=0 free=0 anchored=0 bilingual=false tables=0 production=good"},
        {"columns before production", poorColumns, &none,
         "  [route] p0 port=true canvas=0 pairs=0 free=0 anchored=0 bilingual=false tables=0 production=poor"},
        {"a ruled table", table(), &none,
         "  [route] p0 port=true canvas=0 pairs=0 free=0 anchored=0 bilingual=false tables=1 production=good"},
        {"a grid only the port parse keeps", table(), &refillDropsTables,
         "  [route] p0 port=true canvas=0 pairs=0 free=0 anchored=0 bilingual=false tables=0 production=good"},
        {"40 % pairs stay, whatever the columns", share40, &none,
         "  [route] p0 port=false canvas=0 pairs=4 free=0 anchored=0 bilingual=false tables=0 production=good"},
        {"29 % pairs and two columns go", share29, &none,
         "  [route] p0 port=true canvas=0 pairs=4 free=0 anchored=0 bilingual=false tables=0 production=good"},
        {"a canvas page", twoColumns(), &canvas,
         "  [route] p0 port=false canvas=2 pairs=0 free=0 anchored=0 bilingual=false tables=0 production=good"},
        {"a bilingual page", twoColumns(), &bilingual,
         "  [route] p0 port=false canvas=0 pairs=0 free=0 anchored=0 bilingual=true tables=0 production=good"},
        {"a page read from its rendering", page(), &recognised,
         "  [route] p0 port=false canvas=1 pairs=0 free=0 anchored=0 bilingual=false tables=0 production=good"},
        {"a canvas with its ruled table", table(), &anchored,
         "  [route] p0 port=false canvas=1 pairs=0 free=0 anchored=1 bilingual=false tables=0 production=good"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run run;
        run.analysis = *c.analysis;
        const auto out = convert({c.page}, run);
        // ElementsAre with one element also demands that exactly one route line is printed for the
        // page.
        EXPECT_THAT(out.routes, testing::ElementsAre(c.want));
    }
}

TEST_F(HybridDocumentTest, WithoutRoutingEveryPageIsWrittenHereSilently)
{
    // The variable is set here as well, so the missing route lines cannot be put down to it being
    // absent.
    ScopedVariable debug("QUILLO_PORT_DEBUG", "1");
    PageMaker page(0);
    page.ruledTable({72, 272, 472}, {700, 680, 660}, {{"Name", "Value"}, {"Town", "Leeds"}});
    Run run;
    run.routes = false;
    const auto out = convert({page}, run);
    EXPECT_TRUE(out.routes.empty());
    EXPECT_EQ(occurrences(out.body.documentXML, "<w:tbl>"), 1u);
    // A width of type pct counts fiftieths of a percent, so 5000 is the full text width.
    EXPECT_THAT(out.body.documentXML, HasSubstr(R"(<w:tblW w:w="5000" w:type="pct"/>)"));
    EXPECT_THAT(out.body.documentXML, HasSubstr(">Leeds<"));
}

TEST_F(HybridDocumentTest, ItemsInOrderWithTheirSpaceBefore)
{
    // From the top (842 − 14.2 = 827.8): a line 30 below, a table 30 below
    // it, pairs 10 below that, and a line 600 further down.
    PageMaker page(0);
    page.line("Opening line of the page that runs wide", 72, 787.8);  // top 797.8
    // The top rule is 30 points below the line's 787.8, and the bottom rule at 717.8 leaves 10
    // points to the first pair's top at 707.8.
    page.ruledTable({72, 272, 472}, {757.8, 737.8, 717.8}, {{"Name", "Value"}, {"Town", "Leeds"}});
    for (int i = 0; i < 3; ++i) {                               // tops 707.8, 693.8, 679.8
        page.text("Label", 72, 697.8 - 14 * i);
        page.text("Value", 250, 697.8 - 14 * i);
    }
    page.line("Far below", 72, 40);                             // top 50: 619.8 below 669.8
    Run run;
    run.routes = false;
    const std::string xml = convert({page}, run).body.documentXML;
    std::vector<std::string> spaces;
    // Collects each space before in document order, whether it sits on a text paragraph or on a
    // spacer. Values are twentieths of a point: a gap of 30 points is expected as 400, that is 20
    // points, and the gap of 619.8 stops at 10000, or 500 points.
    const std::regex before(R"re(w:before="(\d+)")re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), before), end; it != end; ++it)
        spaces.push_back((*it)[1]);
    // The line, the table's spacer, the pairs (no spacer for 10 points), the far line capped.
    EXPECT_THAT(spaces, testing::ElementsAre("400", "400", "10000"));
    const auto opening = xml.find("Opening line"), table = xml.find("<w:tbl><w:tblPr><w:tblW w:w=\"5000\"");
    const auto pairTable = xml.find("<w:tblInd"), far = xml.find("Far below");
    EXPECT_LT(opening, table);
    EXPECT_LT(table, pairTable);
    EXPECT_LT(pairTable, far);
    // Tells the two values of 400 apart: just one belongs to a spacer paragraph, with an exact
    // line height of 14 twentieths, or 0.7 points, so that it adds almost nothing besides its
    // space.
    EXPECT_EQ(occurrences(xml, R"(<w:spacing w:before="400" w:after="0" w:line="14" w:lineRule="exact"/>)"), 1u);
}

TEST_F(HybridDocumentTest, ColumnsGetASpacerOnlyFromSpace41)
{
    // The first band starts 18 points below the upper margin and the second 30 points, one on each
    // side of the limit for a spacer.
    for (const double top : {827.8 - 18, 827.8 - 30}) {
        SCOPED_TRACE(top);
        HybridAnalysis bilingual = nothingFound();
        bilingual.bilingualLayout = [top](const ExtractedPage&, const PageImage&) {
            BilingualPage::Band band;
            band.left.lines = {"Left"};
            band.top = top;
            return std::optional(BilingualPage::Layout{{band}, 0.5, 72, 520, 300});
        };
        PageMaker page(0);
        page.line("Left", 72, 700);
        Run run;
        run.routes = false;
        run.analysis = bilingual;
        const std::string xml = convert({page}, run).body.documentXML;
        // Matches a spacer only when it stands directly before the table. The tops are 809.8 and
        // 797.8, so the test against 800 expects none for the first and one for the second.
        EXPECT_EQ(occurrences(xml, "w:line=\"14\" w:lineRule=\"exact\"/></w:pPr></w:p><w:tbl>"), top < 800 ? 1u : 0u);
        // The two column widths add up to 8960 twentieths, which is the 448 points between the
        // layout's 72 and 520.
        EXPECT_EQ(occurrences(xml, "<w:gridCol w:w=\"4560\"/><w:gridCol w:w=\"4400\"/>"), 1u);
        EXPECT_THAT(xml, Not(HasSubstr("w:before=\"0\" w:after=\"0\"/>")));  // no prose with a layout
    }
}

// Covers the frame around the content: a document without pages, the section of each page, and the
// different margins of port pages.
TEST_F(HybridDocumentTest, SkeletonAndSections)
{
    const auto empty = convert({}, {}).body;
    // Compared in full, so a change to the default page is noticed. Sizes are twentieths of a
    // point: 11900 by 16840 is 595 by 842 points, and the margin of 284 is the 14.2 points used in
    // the spacing tests.
    EXPECT_EQ(empty.documentXML,
              std::string(DocxWriter::kDocumentOpening) +
                  R"(<w:sectPr><w:pgSz w:w="11900" w:h="16840"/><w:pgMar w:top="284" w:right="284" w:bottom="284" w:left="284" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>)");
    EXPECT_TRUE(empty.media.empty());

    // Two plain pages: a break after the first at its size, the second's size at the end.
    PageMaker letter(0, {612, 792}), a4(1);
    prose(letter);
    prose(a4);
    const std::string xml = convert({letter, a4}, {}).body.documentXML;
    EXPECT_EQ(occurrences(xml, "<w:sectPr>"), 2u);
    // A section that is not the last has its properties inside a paragraph, which ends the page;
    // the last section's stand directly in the body. The 612 by 792 page gives 12240 by 15840.
    const auto first = xml.find(R"(<w:p><w:pPr><w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="284")");
    ASSERT_NE(first, std::string::npos);
    // Searches backwards from the break, so the first page's prose must come before it. If none
    // did, rfind would return npos and the comparison would fail.
    EXPECT_LT(xml.rfind("The quick", first), first);
    EXPECT_THAT(xml, testing::EndsWith(
                         R"(<w:sectPr><w:pgSz w:w="11900" w:h="16840"/><w:pgMar w:top="284" w:right="284" w:bottom="284" w:left="284" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>)"));

    // A port page closes with the parse's margins and a bottom of 4 points,
    // also when it is the last.
    PageMaker columns(0), last(1);
    prose(columns, 72, 780, 5);
    prose(columns, 330, 600, 5);
    prose(last, 72, 780, 5);
    prose(last, 330, 600, 5);
    const std::string port = convert({columns, last}, {}).body.documentXML;
    // 4 points are 80 twentieths. Two matches mean that both pages, the last included, got the
    // port margins and not the usual 284.
    EXPECT_EQ(occurrences(port, R"(w:bottom="80" w:left=")"), 2u);
    EXPECT_THAT(port, Not(HasSubstr(R"(w:bottom="284")")));
}

TEST_F(HybridDocumentTest, PicturesNumberedAcrossPagesAndTriagedOnCanvasPagesOnly)
{
    ImageMap images;
    // Box in points, data, then size in pixels: this one covers the whole 595 by 842 page at two
    // pixels per point.
    const ImageRegions::Extracted whole{{0, 0, 595, 842}, {1, 2, 3}, {1190, 1684}};
    const ImageRegions::Extracted small{{100, 100, 50, 50}, {1, 2, 3}, {100, 100}};
    images[0] = {whole, small};  // a port page (two columns): both stay
    images[1] = {whole, small};  // read from its rendering: the whole-page picture goes
    images[2] = {small};
    PageMaker port(0), read(1), plain(2);
    prose(port, 72, 780, 5);
    prose(port, 330, 600, 5);
    prose(plain);
    Run run;
    run.images = images;
    // Answers for page 1 alone, the page without text, making it a canvas page; the other two are
    // left to their own text.
    run.analysis.imagePageLines = [](const ExtractedPage& page, const PageImage&) {
        return page.index == 1 ? std::optional(HybridAnalysis::Lines{resolved("read", {72, 700, 50, 10})})
                               : std::nullopt;
    };
    const auto out = convert({port, read, plain}, run);
    ASSERT_EQ(out.body.media.size(), 4u);
    // Pictures 1 and 2 are the port page's, so index 2 is the first from page 1. Finding the small
    // box there shows that the whole-page picture was dropped before numbering, leaving no gap in
    // the ids.
    EXPECT_EQ(out.body.media[2].box, small.box);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(occurrences(out.body.documentXML, "r:embed=\"rIdImg" + std::to_string(n) + "\""), 1u) << n;
    // The last, clear of the text of a page written here, stands in the line.
    EXPECT_EQ(occurrences(out.body.documentXML, "relativeHeight=\"104\""), 0u);
    EXPECT_EQ(occurrences(out.body.documentXML, "<wp:inline"), 1u);
    // On the port page, the small picture clear of the text keeps the text
    // above and below it; the whole-page one carries the text, behind it.
    EXPECT_EQ(occurrences(out.body.documentXML, "<wp:wrapTopAndBottom/>"), 1u);
    EXPECT_THAT(out.body.documentXML, HasSubstr(R"(relativeHeight="102" behindDoc="0")"));
    EXPECT_THAT(out.body.documentXML, HasSubstr(R"(relativeHeight="101" behindDoc="1")"));
}

TEST_F(HybridDocumentTest, PicturesClearOfTextStandInTheirPlaceAndTextStaysClearOfThem)
{
    // A heading, a figure with its caption under it, body text; a second
    // picture carries a label of the page's text, so it stays behind it.
    PageMaker page(0);
    // The figure takes up heights 560 to 760, between the heading at 780 and the caption, whose
    // top is 550. The label at (420, 300) falls inside the second picture, which spans 400 to 550
    // across and 250 to 350 in height.
    page.line("Harbour works", 72, 780);
    page.line("Figure 1: the new quay", 72, 540);
    page.line("Body text follows here", 72, 500);
    page.text("label", 420, 300);
    ImageMap images;
    const ImageRegions::Extracted figure{{100, 560, 300, 200}, {1, 2, 3}, {600, 400}};
    const ImageRegions::Extracted background{{400, 250, 150, 100}, {1, 2, 3}, {300, 200}};
    images[0] = {figure, background};
    Run run;
    run.routes = false;
    run.images = images;
    const auto out = convert({page}, run);
    const std::string& xml = out.body.documentXML;
    // In the flow between the heading and the caption, indented to its place,
    // after the space left above it; the labelled one behind the text.
    const auto heading = xml.find(">Harbour works<"), inLine = xml.find("<wp:inline"), caption = xml.find(">Figure 1: the new quay<");
    // Has to hold before the order is compared: without an inline picture the position would be
    // npos, and the rest of the checks would say little.
    ASSERT_NE(inLine, std::string::npos) << xml;
    EXPECT_LT(heading, inLine);
    EXPECT_LT(inLine, caption);
    EXPECT_EQ(occurrences(xml, "<wp:inline"), 1u);
    // The indent counts from the margin, not the page edge: 100 points are 2000 twentieths, less
    // the margin of 284, which leaves 1716.
    EXPECT_THAT(xml, HasSubstr(R"(<w:ind w:left="1716"/></w:pPr><w:r><w:drawing><wp:inline)"));
    EXPECT_EQ(occurrences(xml, "behindDoc=\"1\""), 1u);
    // Numbered as written: the one behind the text first, at the page's top.
    EXPECT_THAT(xml, HasSubstr(R"(name="Picture 1")"));
    EXPECT_THAT(xml, HasSubstr(R"(<wp:docPr id="2" name="Picture 2"/>)"));
    ASSERT_EQ(out.body.media.size(), 2u);
    // The input lists the figure first, yet the media follow the order of writing, so the
    // background comes out as number 1.
    EXPECT_EQ(out.body.media[0].box, background.box);
    EXPECT_EQ(out.body.media[1].box, figure.box);
}

TEST_F(HybridDocumentTest, WithoutThePDFTheRenderingStepsAreLeftOut)
{
    PageMaker page(0);
    page.ruledTable({72, 272, 472}, {700, 680, 660}, {{"Name", "Value"}, {"Town", "Leeds"}});
    Run run;
    run.withPDF = false;
    run.routes = false;
    // One flag for both steps: the page with a table would call for the refill, and the empty
    // second page for being read from its rendering.
    bool asked = false;
    run.analysis.refillTables = [&](std::vector<DetectedTable> tables, const ExtractedPage&, const PageImage&) {
        asked = true;
        return TableText::Refilled{std::move(tables), {}};
    };
    run.analysis.imagePageLines = [&](const ExtractedPage&, const PageImage&) {
        asked = true;
        return std::optional<HybridAnalysis::Lines>();
    };
    const auto out = convert({page, PageMaker(1)}, run);
    EXPECT_FALSE(asked);
    // The table is still written from the extracted page alone; only the steps that need a
    // rendering are skipped.
    EXPECT_EQ(occurrences(out.body.documentXML, "<w:tbl>"), 1u);
    EXPECT_EQ(m_recognizer.calls, 0);
}

TEST_F(HybridDocumentTest, CanvasPageWithFramedTable)
{
    PageMaker page(0);
    page.ruledTable({72, 272, 472}, {700, 680, 660}, {{"Name", "Value"}, {"Town", "Leeds"}});
    page.panel({50, 500, 400, 300}, "DDEEFF");
    Run run;
    run.routes = false;
    run.analysis.refillTables = [](std::vector<DetectedTable> tables, const ExtractedPage&, const PageImage&) {
        return TableText::Refilled{std::move(tables), {resolved("Title line", {72, 780, 80, 10})}};
    };
    // Both pages are built with index 0, so the heights expected below depend on the page's place
    // in the list and not on its index.
    const std::string xml = convert({PageMaker(0), page}, run).body.documentXML;
    // The second page (position 1): band 1500 + 0, text frame 3000, table frame 3800.
    EXPECT_THAT(xml, HasSubstr(R"(relativeHeight="1500")"));
    EXPECT_THAT(xml, HasSubstr(R"(relativeHeight="3000")"));
    EXPECT_THAT(xml, HasSubstr(R"(relativeHeight="3800")"));
    EXPECT_THAT(xml, HasSubstr(R"(name="Table Frame 3800")"));
    EXPECT_THAT(xml, HasSubstr(">Leeds<"));
    // One each for the band, the text frame and the table frame; the empty first page adds none.
    EXPECT_EQ(occurrences(xml, "<wp:docPr id=\""), 3u);
}

// The page's text in the order it is written: each paragraph's runs joined,
// a table as "[table]"; frames and their text are left out.
std::vector<std::string> flowOf(const std::string& xml)
{
    std::vector<std::string> out;
    // Bare tags are matched on purpose: "<w:p>" does not catch "<w:pPr>", nor "<w:tbl>" its
    // properties, while the anchor is left open because attributes follow it. Only the text
    // alternative fills the capture group.
    const std::regex piece(R"(<w:tbl>|</w:tbl>|<wp:anchor|</wp:anchor>|<w:p>|<w:t xml:space="preserve">([^<]*)</w:t>)");
    bool inTable = false, inFrame = false;
    // The order of the branches matters, as "<w:tbl>" also begins with "<w:t". Outside a frame the
    // table branch takes it first; inside one it reaches the text branch, where the frame check
    // keeps it out.
    for (std::sregex_iterator it(xml.begin(), xml.end(), piece), end; it != end; ++it) {
        const std::string m = (*it)[0];
        if (m == "<wp:anchor")
            inFrame = true;
        else if (m == "</wp:anchor>")
            inFrame = false;
        else if (m == "</w:tbl>")
            inTable = false;
        else if (m == "<w:tbl>" && !inFrame) {
            out.push_back("[table]");
            inTable = true;
        } else if (m == "<w:p>" && !inTable && !inFrame)
            out.emplace_back();
        else if (m.starts_with("<w:t") && !inFrame && !inTable)
            out.back() += (*it)[1];
    }
    // Removes paragraphs without text, such as spacers and section breaks, so that expected lists
    // name only what can be read.
    std::erase(out, std::string());
    return out;
}

TEST_F(HybridDocumentTest, ACanvasOfProseFlowsAsRightToLeftParagraphsInReadingOrder)
{
    // Arabic lines set right to left: their right edges aligned, their left
    // ones ragged. Line n reads "سطر" and n.
    auto arabic = [](int n, double right, double top, double width) {
        // Built from the right edge and the top: a line with right 523, top 780 and width 400 gets
        // its left at 123 and its lower edge at 770.
        return resolved("\u0633\u0637\u0631 " + std::to_string(n), {right - width, top - 10, width, 10});
    };
    struct Case {
        const char* name;
        HybridAnalysis::Lines lines;
        bool table;  // a ruled table on the page, between lines 3 and 4
        std::vector<std::string> flow;  // empty: frames, not paragraphs
    };
    HybridAnalysis::Lines oneColumn, twoColumns, grid, withTable;
    for (int i = 0; i < 6; ++i)
        oneColumn.push_back(arabic(i + 1, 523, 780 - 14 * i, 400 - 20 * (i % 3)));
    // The heading spans 72 to 523. Below it the left column ends at 285 and the right one starts
    // at 323, leaving a gutter of 38 points. Left and right lines are added in turn, so the
    // expected order can only come from their positions.
    twoColumns.push_back(arabic(0, 523, 800, 451));  // a heading across both
    for (int i = 0; i < 4; ++i) {
        twoColumns.push_back(arabic(11 + i, 285, 760 - 14 * i, 200 - 10 * (i % 2)));  // the left column
        twoColumns.push_back(arabic(21 + i, 523, 760 - 14 * i, 200 - 10 * (i % 2)));  // the right one
    }
    // Four short lines in each of three rows, 40 points wide with right edges at 130, 260, 390 and
    // 520: too scattered to be read as columns of prose.
    for (int i = 0; i < 12; ++i)
        grid.push_back(arabic(i + 1, 130 + 130 * (i % 4), 780 - 40 * (i / 4), 40));
    // The first three lines have tops from 780 to 752 and the last three from 558 to 530, leaving
    // room for the table ruled from 720 to 680.
    for (int i = 0; i < 3; ++i)
        withTable.push_back(arabic(i + 1, 523, 780 - 14 * i, 400));
    for (int i = 3; i < 6; ++i)
        withTable.push_back(arabic(i + 1, 523, 600 - 14 * i, 400));
    auto line = [](int n) { return "\u0633\u0637\u0631 " + std::to_string(n); };
    const Case cases[] = {
        {"one column", oneColumn, false, {line(1), line(2), line(3), line(4), line(5), line(6)}},
        {"two columns: the heading, then the right column, then the left",
         twoColumns, false,
         {line(0), line(21), line(22), line(23), line(24), line(11), line(12), line(13), line(14)}},
        {"a grid of short lines stays framed", grid, false, {}},
        {"a table between the lines", withTable, true, {line(1), line(2), line(3), "[table]", line(4), line(5), line(6)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageMaker page(0);
        if (c.table)
            page.ruledTable({123, 323, 523}, {720, 700, 680}, {{"Name", "Value"}, {"Town", "Leeds"}});
        Run run;
        run.routes = false;
        const auto lines = c.lines;
        // With a table, the lines must arrive through the refill, which keeps the table and
        // reports them as text around it. Without one they come as a canvas.
        if (c.table)
            run.analysis.refillTables = [lines](std::vector<DetectedTable> tables, const ExtractedPage&, const PageImage&) {
                return TableText::Refilled{std::move(tables), lines};
            };
        else
            run.analysis.canvasTable = [lines](const ExtractedPage&, const PageImage&, ProductionQuality) {
                return std::optional(lines);
            };
        const std::string xml = convert({page}, run).body.documentXML;
        if (c.flow.empty()) {
            // Framed text gets one frame per line, so the grid must give 12.
            EXPECT_EQ(occurrences(xml, "name=\"Text Frame "), c.lines.size());
            continue;
        }
        EXPECT_THAT(xml, Not(HasSubstr("<wp:anchor")));
        EXPECT_EQ(flowOf(xml), c.flow);
        // The bool counts as 1, taking the "[table]" entry off: 7 entries with a table mean 6
        // right-to-left paragraphs.
        EXPECT_EQ(occurrences(xml, "<w:bidi/>"), c.flow.size() - c.table);
    }
}

}  // namespace
}  // namespace quillo::convert

namespace quillo::convert {
namespace {

// Pages analysed side by side come out as they do one after another: the
// same body, pictures numbered across the pages in page order, the routes
// printed and the progress reported page by page in order, even when the
// first page's analysis ends after those of later pages.
TEST_F(HybridDocumentTest, PagesAnalysedSideBySideAreWrittenInPageOrder)
{
    ScopedVariable debug("QUILLO_PORT_DEBUG", "");
    constexpr int kPages = 12;
    std::vector<ExtractedPage> pages;
    ImageMap images;
    for (int p = 0; p < kPages; ++p) {
        PageMaker page(p);
        // The four kinds of page take turns, so each occurs three times among the twelve and
        // neighbouring pages need different work.
        switch (p % 4) {
        case 0: prose(page, 72, 780, 4); break;
        case 1: prose(page, 72, 780, 5); prose(page, 330, 600, 5); break;  // two columns: the port engine's
        case 2: page.ruledTable({72, 272, 472}, {700, 680, 660}, {{"Name", "Value"}, {"Town", "Leeds"}}); break;
        case 3: break;  // no text: read from its rendering
        }
        pages.push_back(page);
        // The width names the page, 50 for page 0 up to 61 for page 11, so a picture out of order
        // shows up in the media list.
        images[p] = {ImageRegions::Extracted{{100, 100, 50.0 + p, 50}, {1, 2, 3}, {100, 100}}};
    }
    // Page 0's analysis waits (within a deadline) until page 8's has run,
    // when there are helpers to run it.
    std::mutex mutex;
    std::condition_variable ran;
    bool eighthRan = false, waited = false;
    Run run;
    run.images = images;
    run.analysis.canvasTable = [&](const ExtractedPage& page, const PageImage&, ProductionQuality) {
        // The step may be called from several threads at once, so the flags are read and written
        // under the lock. They are captured by reference and must outlive both conversions.
        std::unique_lock lock(mutex);
        if (page.index == 8) {
            eighthRan = true;
            ran.notify_all();
        } else if (page.index == 0 && run.helpers > 0) {
            waited = ran.wait_for(lock, std::chrono::seconds(10), [&] { return eighthRan; });
        }
        // Page 4 has prose of its own; the canvas line puts one canvas page among pages of other
        // kinds.
        return page.index == 4 ? std::optional(HybridAnalysis::Lines{resolved("canvas", {72, 700, 50, 10})})
                               : std::nullopt;
    };
    run.analysis.imagePageLines = [](const ExtractedPage& page, const PageImage&) {
        return std::optional(HybridAnalysis::Lines{resolved("read " + std::to_string(page.index), {72, 700, 50, 10})});
    };
    std::vector<int> progress;
    run.progress = &progress;
    const auto serial = convert(pages, run);
    // Both conversions report into the same vector, so the first result is copied and the vector
    // cleared; otherwise it would hold 24 entries.
    const std::vector<int> inOrder = progress;
    progress.clear();
    run.helpers = 3;
    const auto sideBySide = convert(pages, run);
    EXPECT_TRUE(waited) << "page 8 was not analysed while page 0 was";

    EXPECT_EQ(sideBySide.body.documentXML, serial.body.documentXML);
    // Asserted before the loop, which indexes the list by page.
    ASSERT_EQ(sideBySide.body.media.size(), static_cast<std::size_t>(kPages));
    for (int p = 0; p < kPages; ++p)
        EXPECT_EQ(sideBySide.body.media[static_cast<std::size_t>(p)].box.width, 50.0 + p) << p;
    EXPECT_EQ(sideBySide.routes, serial.routes);
    ASSERT_EQ(sideBySide.routes.size(), static_cast<std::size_t>(kPages));
    // The space after the number keeps "p1" from also matching "p10" and "p11".
    for (int p = 0; p < kPages; ++p)
        EXPECT_TRUE(sideBySide.routes[static_cast<std::size_t>(p)].starts_with("  [route] p" + std::to_string(p) + " "));
    EXPECT_EQ(progress, inOrder);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const std::string& xml = sideBySide.body.documentXML;
    // Pages 3 and 7 are read from their rendering and page 4 is the canvas, so their texts must
    // appear in the order 3, 4, 7, with 7 checked against both.
    EXPECT_LT(xml.find(">read 3<"), xml.find(">read 7<"));
    EXPECT_LT(xml.find(">canvas<"), xml.find(">read 7<"));
}

}  // namespace
}  // namespace quillo::convert
