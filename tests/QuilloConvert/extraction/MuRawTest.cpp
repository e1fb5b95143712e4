/*
 * Checks how the glyphs of a page become blocks, lines, spans and characters, and how that
 * description is written as JSON. Most tests build an ExtractedPage by hand and pass it to
 * MuRaw::lines, so that one distance or flag at a time decides the outcome; the JSON tests build
 * the MuRaw structures directly. The last test takes a written PDF through PDFExtractor,
 * MuRaw::lines and MuRaw::json, lets jq parse the result, and reads the trace and summary printed
 * to stderr. Input geometry has y upwards, the JSON has y downwards.
 */
#include "QuilloConvert/extraction/MuRaw.h"

#include "QuilloConvert/extraction/PDFExtractor.h"
#include "tests/QuilloConvert/extraction/fixtures/PdfBuilder.h"
#include "tests/QuilloConvert/extraction/fixtures/CapturedStderr.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/pdf/Document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>


namespace quillo::convert {
namespace {

// Builds a glyph whose pen moves from x to x + width along a level baseline. The gaps in the tests
// below run from that end point to the next origin and are measured in sizes; with the default
// size of 10, one point is 0.1 size.
ExtractedGlyph glyph(std::optional<std::string> text, double x, double y, double width, double size = 10,
                     bool newObject = false)
{
    ExtractedGlyph g;
    g.text = std::move(text);
    g.origin = {x, y};
    g.end = {x + width, y};
    g.size = size;
    g.newObject = newObject;
    return g;
}

// The page size matters to the tests: a glyph at y 900 lies above the 792 points and is dropped.
ExtractedPage pageWith(std::vector<ExtractedGlyph> glyphs)
{
    ExtractedPage page;
    page.size = {612, 792};
    page.glyphs = std::move(glyphs);
    page.glyphStyles = {{"Helvetica", 0.9, -0.2}};
    return page;
}

// Flattens the blocks, so a line that moves to another block goes unnoticed here; a test that
// cares must count the blocks as well.
std::vector<std::string> lineTexts(const MuRaw::Page& page)
{
    std::vector<std::string> out;
    for (const auto& block : page.blocks)
        for (const auto& line : block.lines)
            out.push_back(line.text());
    return out;
}

TEST(MuRawLineBuilderTest, SpacesLinesAndBlocksFromGeometry)
{
    struct Case {
        const char* name;
        std::vector<ExtractedGlyph> glyphs;
        std::vector<std::string> lines;
        std::size_t blocks;
    };
    // In the spacing cases "a" ends at x 106, so "b" at 107, 109 and 115 leaves gaps of 0.1, 0.3
    // and 0.9 size: joined, spaced, and cut into a new line. Going down, 700 to 688 is 1.2 sizes
    // and stays in the block, while 700 to 680 is 2 sizes and opens another. The new object case
    // also steps down only 1.2 sizes, but starts 10 points right of the line above.
    const Case cases[] = {
        {"0.1 size after the pen: no space", {glyph("a", 100, 700, 6), glyph("b", 107, 700, 6)}, {"ab"}, 1},
        {"0.3 size after: a space", {glyph("a", 100, 700, 6), glyph("b", 109, 700, 6)}, {"a b"}, 1},
        {"after a space character no second one", {glyph("a", 100, 700, 6), glyph(" ", 106, 700, 3), glyph("b", 112, 700, 6)}, {"a b"}, 1},
        {"0.9 size after: a new line", {glyph("a", 100, 700, 6), glyph("b", 115, 700, 6)}, {"a", "b"}, 1},
        {"overprinted copy is dropped", {glyph("a", 100, 700, 6), glyph("a", 100, 700, 6), glyph("b", 106, 700, 6)}, {"ab"}, 1},
        {"1.2 size below: a new line", {glyph("a", 100, 700, 6), glyph("b", 94, 688, 6)}, {"a", "b"}, 1},
        {"2 sizes below: a new block", {glyph("a", 100, 700, 6), glyph("b", 94, 680, 6)}, {"a", "b"}, 2},
        {"new object far from the line start: a new block", {glyph("a", 100, 700, 6), glyph("b", 110, 688, 6, 10, true)}, {"a", "b"}, 2},
        {"right to left stays one line without spaces",
         {glyph("\u0628", 200, 700, 6), glyph("\u0627", 150, 700, 6), glyph("\u0644", 100, 700, 6)}, {"\u0628\u0627\u0644"}, 1},
        {"word spaces drawn apart ahead of a right-to-left line stay in it",
         {glyph(" ", 110, 700, 3), glyph(" ", 130, 700, 3), glyph("\u0628", 100, 700, 6), glyph("\u0627", 118, 700, 6),
          glyph("\u0644", 136, 700, 6)},
         {"  \u0628\u0627\u0644"}, 1},
        {"a line drawn right half first is joined",
         {glyph("d", 120, 700, 6), glyph("e", 126, 700, 6), glyph("a", 100, 700, 6), glyph("b", 106, 700, 6),
          glyph("c", 112, 700, 6), glyph("x", 100, 688, 6)},
         {"abc de", "x"}, 1},
        {"a new block never joins the pieces",
         {glyph("d", 120, 700, 6), glyph("e", 126, 700, 6), glyph("a", 100, 700, 6), glyph("b", 106, 700, 6),
          glyph("c", 112, 700, 6), glyph("x", 100, 680, 6)},
         {"de", "abc", "x"}, 2},
        {"ligature gives three characters", {glyph("\uFB03", 100, 700, 6)}, {"ffi"}, 1},
        {"a tab is a plain space", {glyph("a", 100, 700, 6), glyph("\t", 106, 700, 3), glyph("b", 109, 700, 6)}, {"a b"}, 1},
        {"a zero-width space stays", {glyph("\u200B", 100, 700, 0)}, {"\u200B"}, 1},
        {"a glyph above the page is dropped", {glyph("a", 100, 900, 6)}, {}, 0},
        {"a glyph starting left of the page stays", {glyph("a", -3, 700, 6)}, {"a"}, 1},
    };
    // The two cases drawn right half first differ only in where "x" lies. At y 688 it continues
    // the block, and "abc", which ends at 118, is joined to "de" at 120 with a space. At y 680 it
    // opens a new block, and the two pieces stay separate lines in the order they were drawn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = MuRaw::lines(pageWith(c.glyphs));
        EXPECT_EQ(lineTexts(page), c.lines);
        EXPECT_EQ(page.blocks.size(), c.blocks);
    }
}

TEST(MuRawLineBuilderTest, SpansSplitOnStyleAndRaisedCharacters)
{
    // Raised by 3 points, or 0.3 size, which is enough to be marked as superscript but not enough
    // to start a new line.
    auto raised = glyph("2", 106, 703, 6);
    // Shares its origin with "b" but is another character, so it does not count as an overprinted
    // copy and is kept.
    auto other = glyph("c", 112, 700, 6, 10.04);
    auto page = MuRaw::lines(pageWith({glyph("a", 100, 700, 6), raised, glyph("b", 112, 700, 6), other}));
    ASSERT_EQ(page.blocks.size(), 1u);
    const auto& spans = page.blocks[0].lines.at(0).spans;
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].text(), "a");
    EXPECT_EQ(spans[1].text(), "2");
    // The lowest bit of flags marks a raised span.
    EXPECT_EQ(spans[1].flags & 1, 1);
    EXPECT_EQ(spans[2].text(), "bc");  // sizes 10 and 10.04 share a span
    // The span keeps the size of its first character instead of averaging 10 and 10.04.
    EXPECT_DOUBLE_EQ(spans[2].size, 10);
    const auto ligature = MuRaw::lines(pageWith({glyph("\uFB03", 100, 700, 6)}));
    const auto& ffi = ligature.blocks.at(0).lines.at(0).spans.at(0).chars;
    ASSERT_EQ(ffi.size(), 3u);
    // The three letters of the ligature are not given a third of the width each; they share the
    // box of the one glyph.
    EXPECT_EQ(ffi[0].bbox, ffi[2].bbox);
}

TEST(MuRawGlyphListTest, HiddenWhiteTextAndNamelessGlyphs)
{
    auto white = glyph("w", 100, 700, 6);
    white.white = true;
    struct Case {
        const char* name;
        std::vector<ColourPanel> panels;
        bool hidden;
    };
    // The glyph starts at (100, 700), inside a panel that covers x 90 to 140 and y 690 to 720. In
    // the last case the panel begins at 100.5, half a point to the right of the origin. FFCC00 is
    // too light here, whereas PDFExtractor::removeHiddenText keeps text on that same colour, so
    // the two limits cannot be swapped for each other.
    const Case cases[] = {
        {"on a dark panel it shows", {{{90, 690, 50, 30}, "1F3A5C"}}, false},
        {"on a light panel it is hidden", {{{90, 690, 50, 30}, "FFCC00"}}, true},
        {"on no panel it is hidden", {}, true},
        {"half a point outside the panel still counts", {{{100.5, 690, 50, 30}, "1F3A5C"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = pageWith({white});
        page.colourPanels = c.panels;
        // White text is marked and not removed, so the block, line and span must still exist for
        // these lookups to succeed.
        EXPECT_EQ(MuRaw::lines(page).blocks.at(0).lines.at(0).spans.at(0).chars.at(0).hidden, c.hidden);
    }

    // A glyph without text takes the nearest text-layer character's within 0.6 size.
    for (const auto& [distance, want] : {std::pair{2.0, std::vector<std::string>{"Q"}}, std::pair{7.0, std::vector<std::string>{}}}) {
        auto page = pageWith({glyph(std::nullopt, 100, 700, 6)});
        // At size 10 the reach is 6 points: a character 2 points away lends its "Q", while one 7
        // points away does not, and the glyph then leaves no line at all.
        page.chars = {{"Q", {100 + distance, 700, 6, 10}}};
        EXPECT_EQ(lineTexts(MuRaw::lines(page)), want) << distance;
    }
}

TEST(MuRawGlyphListTest, PagesWithoutGlyphsReadTheTextLayerByRuns)
{
    ExtractedPage page;
    page.size = {612, 792};
    TextRun run;
    run.origin = {100, 700};
    run.size = 10;
    run.font = "Helvetica";
    run.ascender = 0.9;
    run.descender = -0.2;
    page.textRuns = {run};
    // Listed out of order; the run reads them left to right. The last is claimed by no run.
    page.chars = {{"b", {106, 700, 6, 10}}, {"a", {100, 700, 6, 10}}, {"z", {400, 300, 6, 12}}};
    const auto out = MuRaw::lines(page);
    // The run at (100, 700) claims both characters on its baseline and sorts them by x. "z" lies
    // 400 points lower, so it becomes a line of its own after the lines of the runs.
    EXPECT_EQ(lineTexts(out), (std::vector<std::string>{"ab", "z"}));
    const auto& orphan = out.blocks.back().lines.back().spans.back();
    EXPECT_DOUBLE_EQ(orphan.size, 10);  // its box height over 1.2
    EXPECT_EQ(orphan.font, "");

    page.textRuns[0].renderMode = 3;  // invisible runs never take characters
    // With the run out of play, "b", "a" and "z" are all unclaimed, and each stands as its own
    // line.
    EXPECT_EQ(lineTexts(MuRaw::lines(page)).size(), 3u);
}

TEST(MuRawJSONTest, CompactTextWithYDown)
{
    MuRaw::Page empty{{612, 792}, {}, {}};
    // Sizes carry one decimal even when whole, and empty lists are written out, so both keys are
    // present on an empty page.
    EXPECT_EQ(MuRaw::json(empty), R"({"width":612.0,"height":792.0,"blocks":[],"shapes":[]})");
    // A box becomes left, top, right, bottom with two decimals. The top is 792 - (700 + 12) = 80
    // and the bottom 792 - 700 = 92, so the upper edge comes first once y is turned over.
    EXPECT_EQ(MuRaw::bboxText({10, 700, 10, 12}, 792), "[10.00,80.00,20.00,92.00]");
    EXPECT_EQ(MuRaw::charJSON({"x", {72, 700}, {72, 700, 5, 10}, false}, 792),
              R"({"c":"x","origin":[72.0,92.0],"bbox":[72.00,82.00,77.00,92.00]})");
    // A URI decides the form: type 8 and the address are written, and the 5 in the second field
    // does not appear. With neither value set, the shape falls back to colour 0.
    EXPECT_EQ(MuRaw::shapeJSON({{0, 0, 10, 10}, 5, "https://example.org/a"}, 792),
              R"({"bbox":[0.00,782.00,10.00,792.00],"type":8,"uri":"https://example.org/a"})");
    EXPECT_EQ(MuRaw::shapeJSON({{0, 0, 10, 10}, std::nullopt, std::nullopt}, 792), R"({"bbox":[0.00,782.00,10.00,792.00],"color":0})");

    struct Escape {
        std::string in, out;
    };
    // A tab and a lone line feed turn into a space, while other control characters below the space
    // vanish. A line feed that follows a carriage return vanishes with it, which is why "a\r\nb"
    // gives no space. Letters outside ASCII pass through unescaped.
    const Escape escapes[] = {
        {"a\"b\\c\td", "a\\\"b\\\\c d"}, {"x\u0001y", "xy"}, {"\u00E9\u0628", "\u00E9\u0628"},
        {"a\nb", "a b"}, {"a\r\nb", "ab"}, {"a\rb", "ab"}, {"\x7F", "\x7F"},
    };
    for (const auto& e : escapes)
        EXPECT_EQ(MuRaw::jsonEscape(e.in), e.out) << e.in;

    MuRaw::Line line{{{"F", 10, 0, 0, 0.9, -0.2, {}, {}}, {"F", 12, 0, 0, 0.9, -0.2, {}, {}}}};
    // The tallest span counts, from ascender to descender: 12 * (0.9 + 0.2) = 13.2, against 11 for
    // the span of size 10. A line without spans has height 0 instead of failing.
    EXPECT_NEAR(line.spanHeight(), 13.2, 1e-12);
    EXPECT_EQ(MuRaw::Line{}.spanHeight(), 0);
    MuRaw::Block image{{line}, Rect{1, 2, 3, 4}};
    // A block that has its own rectangle answers with it and ignores the boxes of its lines.
    EXPECT_EQ(image.bbox(), (Rect{1, 2, 3, 4}));

    // One text block then one image block, numbered on.
    MuRaw::Span span{"F\"", 10, 0, 0xFF0000, 0.9, -0.2, {72, 700}, {{"a", {72, 700}, {72, 698, 5, 11}, false}}};
    MuRaw::Page page{{612, 792}, {{{MuRaw::Line{{span}}}, std::nullopt}, {{}, Rect{0, 0, 10, 10}}}, {}};
    const std::string text = MuRaw::json(page);
    EXPECT_NE(text.find(R"("number":1,"type":1,"bbox":[0.00,782.00,10.00,792.00]})"), std::string::npos) << text;
    // The quote in the font name must come out escaped, or the whole page would stop being valid
    // JSON. The colour is written in decimal, 0xFF0000 being 16711680.
    EXPECT_NE(text.find(R"("font":"F\"","size":10.0,"flags":0,"color":16711680,"ascender":0.9,"descender":-0.2,"origin":[72.0,92.0])"),
              std::string::npos)
        << text;
}

class MuRawPageTest : public test::HomeTest {
protected:
    // Runs the given call with the variable set and returns what it wrote to stderr, so a test can
    // read diagnostics without leaving the variable to be set by hand.
    std::string stderrOf(const char* variable, const std::function<void()>& run) const
    {
        return test::convert::stderrWithVariable(variable, home(), run);
    }
};

TEST_F(MuRawPageTest, ARealPageWithLinksIsValidJSON)
{
    test::convert::PdfBuilder pdf;
    // The baselines are 700, 686 and 646. At size 12 the first step of 14 stays in the block, and
    // the second of 40 opens a new one. The second link leads to a place inside the document and
    // has no URI, so it must not become a shape.
    pdf.addPage("BT /F1 12 Tf 72 700 Td (First \\(line\\)) Tj 0 -14 Td (second \"line\") Tj 0 -40 Td (Next block) Tj ET "
                "72 600 200 1 re f 0 0 1 rg 72 400 300 100 re f",
                test::convert::helveticaResources(),
                "/Annots [<< /Type /Annot /Subtype /Link /Rect [72 690 200 712] /A << /S /URI /URI (https://example.org/x) >> >> "
                "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /Dest [0 /Fit] >>]");
    const auto path = home() / "page.pdf";
    pdf.write(path);
    const auto extracted = PDFExtractor::extract(path).pages.at(0);
    auto document = pdfdoc::Document::open(path);
    const auto pdfPage = document->page(0);
    const auto described = MuRaw::lines(extracted, &*pdfPage);
    EXPECT_EQ(lineTexts(described), (std::vector<std::string>{"First (line)", "second \"line\"", "Next block"}));
    ASSERT_EQ(described.shapes.size(), 3u);  // a fill, a rule, one link with a URI
    EXPECT_EQ(described.shapes[2].uri, "https://example.org/x");
    // Links are read from the page object, so without it only the two drawn shapes remain.
    EXPECT_EQ(MuRaw::lines(extracted).shapes.size(), 2u);

    const auto json = home() / "page.json";
    std::ofstream(json) << MuRaw::json(described);
    // The filter "empty" prints nothing but still makes jq parse the whole file, so the exit code
    // alone tells whether the JSON is valid.
    const auto check = test::runTool({"jq", "empty", json.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto count = test::runTool({"jq", "[.blocks[].lines[]] | length", json.string()});
    EXPECT_EQ(count.output, "3\n");

    const std::string trace = stderrOf("QUILLO_MURAW_TRACE", [&] { MuRaw::lines(extracted); });
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u) << trace;
    // Distances in the trace are divided by the size: from the pen at (0,0), spacing is 72 / 12 =
    // 6.00 and base is 700 / 12 = 58.33. There is one trace line for each text line, and para
    // tells whether it opens a block, so only the middle one is false.
    EXPECT_TRUE(lines[0].starts_with("  [trace] 'F' p=(72,700) pen=(0,0) size=12.0 spacing=6.00 base=58.33 dir=1 run=#0@(72,700) para=true"))
        << lines[0];
    EXPECT_TRUE(lines[1].ends_with("para=false"));
    EXPECT_TRUE(lines[2].ends_with("para=true"));

    const std::string summary = stderrOf("QUILLO_MURAW_DEBUG", [&] { MuRaw::lines(extracted); });
    // The three texts have 12, 13 and 10 characters, spaces included, which gives 35 glyphs. The
    // text layer has the same 35 and the runs claim them all, so no orphans are left.
    EXPECT_EQ(summary, "  [muraw] runs 3 glyphs 35 chars 35 orphans 0 mode3 0\n");
}

}  // namespace
}  // namespace quillo::convert
