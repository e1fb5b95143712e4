/*
 * Runs small hand-written page contents through GraphicsCollector and checks the rules, fills,
 * images, glyphs and text runs that come back. A test describes its page with PdfBuilder or a
 * plain content string; the fixture writes it to the test's home, opens it as a ContentFile and
 * hands page 0, the catalog and a scan budget to the collector. Results are in page coordinates,
 * with y growing upwards and the matrices already applied. Lists are compared in order, so the
 * tests also fix the sequence in which drawing operators are reported.
 */
#include "QuilloConvert/extraction/GraphicsCollector.h"

#include "tests/QuilloConvert/extraction/fixtures/PdfBuilder.h"
#include "tests/QuilloConvert/extraction/fixtures/CapturedStderr.h"
#include "tests/support/TestHome.h"

#include "platform/pdf/ContentStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>


namespace quillo::convert {
namespace {

using test::convert::helveticaResources;
using test::convert::PdfBuilder;

class GraphicsCollectorTest : public test::HomeTest {
protected:
    // Writes the PDF, opens it and collects from its first page. A file that does not open records
    // a failure and gives an empty result: EXPECT does not leave the function, so the check after
    // it keeps opened from being dereferenced. ASSERT is no choice here, as it needs a function
    // returning void.
    GraphicsCollector::Result collect(const PdfBuilder& pdf, pdfcontent::ScanBudget budget = {})
    {
        const auto file = home() / ("page" + std::to_string(++m_count) + ".pdf");
        pdf.write(file);
        auto opened = pdfcontent::ContentFile::open(file);
        EXPECT_TRUE(opened);
        if (!opened)
            return {};
        return GraphicsCollector::collect(opened->page(0), opened->catalog(), budget);
    }

    // The default resources are an empty dictionary, so content that shows text has to be given
    // fonts, as with helveticaResources().
    GraphicsCollector::Result collect(const std::string& content, const std::string& resources = "<< >>")
    {
        PdfBuilder pdf;
        pdf.addPage(content, resources);
        return collect(pdf);
    }

    std::string stderrOf(const char* variable, const std::function<void()>& run) const
    {
        return test::convert::stderrWithVariable(variable, home(), run);
    }

private:
    // Raised before use, so the files are page1.pdf, page2.pdf and so on, and a test that loops
    // over cases writes a new file for each.
    int m_count = 0;
};

// Keeps only the rectangles, in order, so that the cases can list plain numbers.
std::vector<Rect> rectsOf(const std::vector<RuleSegment>& rules)
{
    std::vector<Rect> out;
    for (const auto& r : rules)
        out.push_back(r.rect);
    return out;
}

TEST_F(GraphicsCollectorTest, StrokesAndFillsBecomeRules)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<Rect> rules;
    };
    // A rule is the bounding box of a segment: (100, 100) to (200, 100.5) gives width 100 and
    // height 0.5. The edges of a large stroked rectangle get a thickness of 0.5 and start at its
    // sides, so 20 + 100 puts the upper one at y 120. Height 3 makes a single rule, height 5 none
    // at all. The matrix doubles (10, 10) to (20, 20) and the length 50 to 100. The curve counts
    // as a line from its start to (110, 10.25); its control points leave no trace.
    const Case cases[] = {
        {"a long thin stroked line", "100 100 m 200 100.5 l S", {{100, 100, 100, 0.5}}},
        {"a short segment is no rule", "100 100 m 105 100 l S", {}},
        {"a large stroked rectangle gives four edges", "10 20 200 100 re S",
         {{10, 20, 200, 0.5}, {10, 120, 200, 0.5}, {10, 20, 0.5, 100}, {210, 20, 0.5, 100}}},
        {"a thin stroked rectangle is one rule", "10 20 200 3 re S", {{10, 20, 200, 3}}},
        {"a rectangle too thick for a rule, too thin for edges", "10 20 200 5 re S", {}},
        {"a filled bar", "10 20 200 2 re f", {{10, 20, 200, 2}}},
        {"only the last subpath's segments", "0 0 m 100 0 l 300 300 m 300 400 l S", {{300, 300, 0, 100}}},
        {"the closing edge is never added", "10 10 m 110 10 l 110 60 l 10 60 l h S",
         {{10, 10, 100, 0}, {110, 10, 0, 50}, {10, 60, 100, 0}}},
        {"the matrix applies when the path is built", "2 0 0 2 0 0 cm 10 10 m 60 10 l S", {{20, 20, 100, 0}}},
        {"a curve keeps its end point", "10 10 m 20 30 40 30 110 10.25 c S", {{10, 10, 100, 0.25}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rectsOf(collect(c.content).rules), c.rules);
    }
}

TEST_F(GraphicsCollectorTest, FilledRectanglesBecomeShapesAndPanels)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<FillShape> shapes;
        std::vector<ColourPanel> panels;
    };
    const Rect r{10, 10, 200, 100};
    // Channels are multiplied by 255 and cut off: 0.85 gives 216.75 and so D8, 0.5 gives 127.5 and
    // so 7F. Shapes keep every large enough fill in painting order, while panels are what remains
    // visible as coloured background: white over the whole panel removes it, but white 160 wide
    // over a panel 200 wide leaves it. The 400 nines overflow a double to infinity, so that rg is
    // dropped whole and the red set before it stays.
    const Case cases[] = {
        {"light grey: a shape, no panel", "0.9 0.9 0.9 rg 10 10 200 100 re f", {{r, 0xE5E5E5}}, {}},
        {"pale blue: both", "0.8 0.85 1 rg 10 10 200 100 re f", {{r, 0xCCD8FF}}, {{r, "CCD8FF"}}},
        {"colours truncate, not round", "0.5 0 0 rg 10 10 200 100 re f", {{r, 0x7F0000}}, {{r, "7F0000"}}},
        {"white over a panel removes it", "0 0 1 rg 10 10 200 100 re f 1 g 10 10 200 100 re f",
         {{r, 0x0000FF}, {r, 0xFFFFFF}}, {}},
        {"white over 80 % keeps it", "0 0 1 rg 10 10 200 100 re f 1 g 10 10 160 100 re f",
         {{r, 0x0000FF}, {{10, 10, 160, 100}, 0xFFFFFF}}, {{r, "0000FF"}}},
        {"four points are a rectangle", "0 0 1 rg 10 10 m 210 10 l 210 110 l 10 110 l f", {{r, 0x0000FF}}, {{r, "0000FF"}}},
        {"cmyk", "0 0 0 0.5 k 10 10 200 100 re f", {{r, 0x7F7F7F}}, {{r, "7F7F7F"}}},
        {"grey after rgb replaces it", "0 0 1 rg 0.5 g 10 10 200 100 re f", {{r, 0x7F7F7F}}, {{r, "7F7F7F"}}},
        {"scn with a pattern name keeps the colour", "0 0 1 rg /P1 scn 10 10 200 100 re f", {{r, 0x0000FF}}, {{r, "0000FF"}}},
        {"sc with three numbers is rgb", "1 0 0 sc 10 10 200 100 re f", {{r, 0xFF0000}}, {{r, "FF0000"}}},
        {"too small for a shape", "0 0 1 rg 10 10 20 100 re f", {}, {}},
        {"a non-finite operand does nothing", "1 0 0 rg 0 0 " + std::string(400, '9') + ".0 rg 10 10 200 100 re f",
         {{r, 0xFF0000}}, {{r, "FF0000"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = collect(c.content);
        EXPECT_EQ(out.fillShapes, c.shapes);
        EXPECT_EQ(out.panels, c.panels);
    }
}

TEST_F(GraphicsCollectorTest, ImagesAndTheClip)
{
    const std::string image = "<< /XObject << /Im1 << /Type /XObject /Subtype /Image /Width 1 /Height 1 >> >> >>";
    PdfBuilder pdf;
    const int im = pdf.addStream("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", "\x80");
    // An image fills the unit square, so the matrix alone gives its rectangle: 100 by 50 at (10,
    // 20). A name that the resources do not hold still yields one, here 20 by 10 at (5, 5).
    pdf.addPage("q 100 0 0 50 10 20 cm /Im1 Do Q q 20 0 0 10 5 5 cm /Missing Do Q",
                "<< /XObject << /Im1 " + std::to_string(im) + " 0 R >> >>");
    EXPECT_EQ(collect(pdf).images, (std::vector<Rect>{{10, 20, 100, 50}, {5, 5, 20, 10}}));

    // The clip marks text outside it as hidden; Q brings the outer clip back.
    const std::string text = "BT /F1 10 Tf 1 0 0 1 %X %Y Tm (a) Tj ET ";
    // Fills the position into a copy of the template. std::to_string writes plain decimals such as
    // 100.500000, never an exponent, which PDF numbers do not allow.
    auto at = [&](double x, double y) {
        std::string t = text;
        t.replace(t.find("%X"), 2, std::to_string(x));
        t.replace(t.find("%Y"), 2, std::to_string(y));
        return t;
    };
    // A new clip is intersected with the current one: 0 to 100 and 50 to 150 leave 50 to 100.
    // Every call of at shows a single glyph, so records 0 to 3 follow the order of the calls, the
    // last two after Q.
    const auto out = collect("0 0 100 100 re W n q 50 50 100 100 re W n " + at(20, 20) + at(60, 60) + "Q " + at(20, 20)
                                 + at(100.5, 50),
                             helveticaResources());
    ASSERT_EQ(out.glyphRecords.size(), 4u);
    EXPECT_TRUE(out.glyphRecords[0].hidden);   // outside the narrowed clip (50, 50, 50, 50)
    EXPECT_FALSE(out.glyphRecords[1].hidden);
    EXPECT_FALSE(out.glyphRecords[2].hidden);  // the outer clip again
    EXPECT_FALSE(out.glyphRecords[3].hidden);  // within the 1-point margin
}

// Invisible text over a picture is the picture's text layer (a scan's
// recognised words): kept, and the page's text is that layer. Invisible text
// elsewhere stays hidden.
TEST_F(GraphicsCollectorTest, InvisibleTextOnAPictureIsItsTextLayer)
{
    PdfBuilder pdf;
    const int im = pdf.addStream("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", "\x80");
    const std::string resources = "<< /XObject << /Im1 " + std::to_string(im)
                                  + " 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    struct Case {
        const char* name;
        std::string content;
        bool hidden;
        bool layer;
    };
    // "3 Tr" makes text invisible. Text drawn before its picture must come out the same as text
    // drawn after it, so the decision cannot be made until the page's images are known. One
    // visible glyph is enough to stop the page's text from counting as the picture's layer, yet
    // the invisible glyphs on the picture are still kept.
    const Case cases[] = {
        {"on the picture", "q 200 0 0 200 0 0 cm /Im1 Do Q BT 3 Tr /F1 10 Tf 20 20 Td (ab) Tj ET", false, true},
        {"drawn before the picture", "BT 3 Tr /F1 10 Tf 20 20 Td (ab) Tj ET q 200 0 0 200 0 0 cm /Im1 Do Q", false, true},
        {"off the picture", "q 10 0 0 10 0 0 cm /Im1 Do Q BT 3 Tr /F1 10 Tf 100 100 Td (ab) Tj ET", true, false},
        {"beside visible text", "q 200 0 0 200 0 0 cm /Im1 Do Q BT 3 Tr /F1 10 Tf 20 20 Td (ab) Tj 0 Tr (c) Tj ET", false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds its page to a copy, so page 0 is always the case's own, and the image
        // number in the resources stays valid.
        PdfBuilder page = pdf;
        page.addPage(c.content, resources);
        const auto out = collect(page);
        ASSERT_GE(out.glyphRecords.size(), 2u);
        EXPECT_EQ(out.glyphRecords[0].hidden, c.hidden);
        EXPECT_EQ(out.textIsPictureLayer, c.layer);
        EXPECT_EQ(out.hiddenRects.empty(), !c.hidden);
    }
}

TEST_F(GraphicsCollectorTest, TextRunsGlyphsAndSamples)
{
    // Four text objects with five shows: a kerned array, two blue strings of which one is blank, a
    // white one and an invisible one.
    const auto out = collect("BT /F1 10 Tf 1 0 0 1 100 700 Tm [(A) -500 (B)] TJ ET "
                             "BT 0 0 1 rg /F1 12 Tf 100 600 Td (xy) Tj ( ) Tj ET "
                             "BT 1 1 1 rg /F1 12 Tf 100 500 Td (hello) Tj ET "
                             "BT 0 g 3 Tr /F1 12 Tf 100 400 Td (gone) Tj ET",
                             helveticaResources());
    ASSERT_GE(out.glyphRecords.size(), 2u);
    const auto& a = out.glyphRecords[0];
    const auto& b = out.glyphRecords[1];
    // Helvetica A is 0.667 em wide; the -500 moves B another 5 points.
    EXPECT_NEAR(a.end.x - a.origin.x, 6.67, 0.02);
    EXPECT_NEAR(b.origin.x - a.end.x, 5, 1e-9);
    EXPECT_EQ(a.text, "A");
    EXPECT_TRUE(a.newObject);
    EXPECT_FALSE(b.newObject);
    // A glyph refers to its style by index, so the index is checked before it is used.
    ASSERT_LT(a.style, out.glyphStyles.size());
    EXPECT_EQ(out.glyphStyles[a.style].font, "Helvetica");
    EXPECT_DOUBLE_EQ(out.glyphStyles[a.style].ascender, 1.075);

    // Each show makes one run, the TJ array included, which is why the first run holds both A and
    // B. The second run opens its text object and the third, in the same object, does not.
    ASSERT_EQ(out.textRuns.size(), 5u);
    for (std::size_t i = 0; i < out.textRuns.size(); ++i)
        EXPECT_EQ(out.textRuns[i].order, static_cast<std::int64_t>(i));
    EXPECT_EQ(out.textRuns[0].glyphs, 2);
    EXPECT_EQ(out.textRuns[1].colour, 0x0000FF);
    EXPECT_TRUE(out.textRuns[1].newObject);
    EXPECT_FALSE(out.textRuns[2].newObject);
    EXPECT_EQ(out.textRuns[4].renderMode, 3);

    // White text and invisible text leave hidden-text areas.
    ASSERT_EQ(out.hiddenRects.size(), 2u);
    // The area is larger than the text: it begins 2 points left of the origin at 100 and 4.2 below
    // the baseline at 500, and its 43 points exceed the roughly 25 that "hello" takes in Helvetica
    // at 12.
    EXPECT_DOUBLE_EQ(out.hiddenRects[0].x, 98);
    EXPECT_NEAR(out.hiddenRects[0].y, 495.8, 1e-9);
    EXPECT_NEAR(out.hiddenRects[0].width, 43, 1e-9);
    EXPECT_NEAR(out.hiddenRects[0].height, 18, 1e-9);
    EXPECT_TRUE(out.glyphRecords.back().hidden);
    const auto whiteGlyph = std::find_if(out.glyphRecords.begin(), out.glyphRecords.end(), [](const auto& g) { return g.white; });
    ASSERT_NE(whiteGlyph, out.glyphRecords.end());
    EXPECT_FALSE(whiteGlyph->hidden);  // white glyphs stay visible, marked white

    // Only coloured text gives colour samples; every run gives a size sample.
    ASSERT_EQ(out.colourSpots.size(), 2u);
    // The two samples are the blue "xy" and the blue blank; black and white do not count as
    // coloured.
    EXPECT_EQ(out.colourSpots[0].hex, "0000FF");
    EXPECT_EQ(out.sizeSpots.size(), 5u);
    EXPECT_EQ(out.styleSpots.size(), 5u);
    EXPECT_EQ(out.styleSpots[0].family, "Helvetica");
}

TEST_F(GraphicsCollectorTest, OrderCountsOperatorsAndNewObjectSurvivesEmptyStrings)
{
    // Two text-showing operators with no font, then one with: its glyph carries 2.
    const auto out = collect("BT () Tj () Tj ET BT ET BT /F1 10 Tf 10 10 Td (A) Tj ET", helveticaResources());
    ASSERT_EQ(out.glyphRecords.size(), 1u);
    EXPECT_EQ(out.glyphRecords[0].order, 2);
    EXPECT_TRUE(out.glyphRecords[0].newObject);
    ASSERT_EQ(out.textRuns.size(), 1u);
    // Runs are numbered by the runs recorded, so the two shows without a font do not advance this
    // number as they do the glyph's. The two orders must not be matched against each other.
    EXPECT_EQ(out.textRuns[0].order, 0);
    EXPECT_TRUE(out.textRuns[0].newObject);

    // The text state outlives ET: a show after it still opens the object.
    const auto empty = collect("BT /F1 10 Tf () Tj ET (B) Tj", helveticaResources());
    // The empty string leaves neither a glyph nor a run and does not use up the mark for a new
    // object, so B receives it.
    ASSERT_EQ(empty.glyphRecords.size(), 1u);
    EXPECT_TRUE(empty.glyphRecords[0].newObject);
    ASSERT_EQ(empty.textRuns.size(), 1u);
    EXPECT_TRUE(empty.textRuns[0].newObject);
}

TEST_F(GraphicsCollectorTest, FontsFromDescriptorsTablesAndDefaults)
{
    struct Case {
        const char* name;
        std::string font;
        std::string wantName;
        double ascender;
        std::int64_t flags;
        std::optional<std::string> family;
    };
    // The subset prefix is dropped, and the family is found apart from the name: CMBX12 keeps its
    // name but belongs to Latin Modern Roman. An /Ascent of 800 is 0.8 of the size; without one,
    // known metrics serve, and failing those 1.0. In the result 16 stands for bold, 2 for italic,
    // 4 for serif and 8 for fixed pitch. The PDF's own /Flags use other bits: 3 means fixed pitch
    // and serif there, so Foo-Italic gets 8 and 4, and its name adds 2.
    const Case cases[] = {
        {"subset prefix dropped; table ascender when the descriptor lacks one",
         "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Helvetica-Bold /FontDescriptor << /Flags 32 >> >>",
         "Helvetica-Bold", 1.07, 16, "Helvetica"},
        {"descriptor ascent and flags", "<< /Type /Font /Subtype /TrueType /BaseFont /Foo-Italic /FontDescriptor << /Ascent 800 /Descent 200 /Flags 3 >> >>",
         "Foo-Italic", 0.8, 8 | 4 | 2, "Foo"},
        {"known metrics without a descriptor", "<< /Type /Font /Subtype /TrueType /BaseFont /TimesNewRomanPS-BoldMT >>",
         "TimesNewRomanPS-BoldMT", 0.8911, 20, "Times New Roman"},
        {"a Type3 font without a name", "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] >>",
         "Unnamed-T3", 1.0, 0, "Unnamed"},
        {"a descendant's name", "<< /Type /Font /Subtype /Type0 /DescendantFonts [<< /BaseFont /Inner >>] >>", "Inner", 1.0, 0, "Inner"},
        {"a Type3 font named by its descriptor, bold by its weight",
         "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontDescriptor << /FontName /CAAAAA+Serifa "
         "/FontFamily (Serifa) /Flags 4 /FontWeight 700 /ItalicAngle 0 >> >>",
         "Serifa", 1.0, 16, "Serifa"},
        {"a Type3 font with only a family", "<< /Type /Font /Subtype /Type3 /FontDescriptor << /FontFamily (Serifa) /ItalicAngle -15 >> >>",
         "Serifa", 1.0, 2, "Serifa"},
        {"TeX's bold extended face", "<< /Type /Font /Subtype /Type1 /BaseFont /YSAACS+CMBX12 >>", "CMBX12", 1.0, 16, "Latin Modern Roman"},
        {"TeX's italic face", "<< /Type /Font /Subtype /Type1 /BaseFont /CMTI10 >>", "CMTI10", 1.0, 2, "Latin Modern Roman"},
        {"TeX's sans face", "<< /Type /Font /Subtype /Type1 /BaseFont /CMSS10 >>", "CMSS10", 1.0, 0, "Latin Modern Sans"},
        {"weight and slant from the descriptor",
         "<< /Type /Font /Subtype /TrueType /BaseFont /Serifa /FontDescriptor << /FontWeight 700 /ItalicAngle -12 >> >>",
         "Serifa", 1.0, 16 | 2, "Serifa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both letters are in one string, so a single run carries the font's values for the
        // checks.
        const auto out = collect("BT /F1 10 Tf 10 10 Td (AB) Tj ET", "<< /Font << /F1 " + c.font + " >> >>");
        ASSERT_EQ(out.textRuns.size(), 1u);
        EXPECT_EQ(out.textRuns[0].font, c.wantName);
        EXPECT_DOUBLE_EQ(out.textRuns[0].ascender, c.ascender);
        EXPECT_EQ(out.textRuns[0].flags, c.flags);
        ASSERT_FALSE(out.styleSpots.empty());
        EXPECT_EQ(out.styleSpots[0].family, c.family);
    }

    // A Type0 font shows two bytes per code: the run counts bytes.
    const auto two = collect("BT /F1 10 Tf 10 10 Td <00410042> Tj ET",
                             "<< /Font << /F1 << /Type /Font /Subtype /Type0 /BaseFont /X /DescendantFonts [<< /DW 500 >>] >> >> >>");
    ASSERT_EQ(two.textRuns.size(), 1u);
    EXPECT_EQ(two.textRuns[0].glyphs, 4);
    // The hex string has four bytes but two codes, so a run's glyphs can exceed the number of
    // glyph records.
    EXPECT_EQ(two.glyphRecords.size(), 2u);

    // A font only the form's default resources know.
    PdfBuilder pdf;
    const int dr = pdf.add("<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
    // The page gets no font of its own, so the glyph appears only if the lookup goes on to the
    // catalog that collect receives.
    pdf.setCatalogExtra("/AcroForm << /DR " + std::to_string(dr) + " 0 R >>");
    pdf.addPage("BT /Helv 10 Tf 10 10 Td (A) Tj ET");
    EXPECT_EQ(collect(pdf).glyphRecords.size(), 1u);
}

TEST_F(GraphicsCollectorTest, FormsNestAndSelfReferenceEndsAtTheDepthLimit)
{
    // The form names itself as object 1, which is right only while it is the first object added to
    // the builder.
    PdfBuilder pdf;
    // Form 1 draws a rule and itself: depths 1 to 8, nine rules with the page's.
    const int self = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Me 1 0 R >> >> >>",
                                   "0 0 m 50 0 l S /Me Do");
    pdf.addPage("0 10 m 50 10 l S /Me Do", "<< /XObject << /Me " + std::to_string(self) + " 0 R >> >>");
    EXPECT_EQ(collect(pdf).rules.size(), 9u);

    // A form's matrix follows the page's: (10, 10) lands at (120, 120).
    PdfBuilder moved;
    // The form's matrix applies first: (10, 10) doubles to (20, 20) and then moves by 100 each
    // way. The reverse order would give (220, 220).
    const int form = moved.addStream("<< /Type /XObject /Subtype /Form /Matrix [2 0 0 2 0 0] /BBox [0 0 100 100] >>",
                                     "10 10 m 60 10 l S");
    moved.addPage("1 0 0 1 100 100 cm /Fm Do", "<< /XObject << /Fm " + std::to_string(form) + " 0 R >> >>");
    EXPECT_EQ(rectsOf(collect(moved).rules), (std::vector<Rect>{{120, 120, 100, 0}}));
}

TEST_F(GraphicsCollectorTest, AFormDrawnAgainDrawsTheSameEachTime)
{
    // A form's operators are read once and run at every Do: its strings,
    // arrays and names must reach every run whole.
    struct Case {
        const char* name;
        std::string content;    // the form's
        std::string glyphText;  // what one draw shows
        std::size_t rules;      // one draw's
    };
    const Case cases[] = {
        {"a string", "BT /F1 10 Tf 0 0 Td (Ab) Tj ET", "Ab", 0},
        {"an array of strings and kerning", "BT /F1 10 Tf 0 0 Td [(A) -250 (b) 120 (c)] TJ ET", "Abc", 0},
        {"a font named by the form's resources", "BT /F2 10 Tf 0 0 Td (xy) ' ET 0 0 m 50 0 l S", "xy", 1},
        {"a nested form drawn from the form", "/Inner Do /Inner Do", "zz", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder pdf;
        // This form has no resources of its own and the page lists no font, so F1 has to come from
        // the form that draws it.
        const int inner = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] >>",
                                        "0 0 m 50 0 l S BT /F1 10 Tf (z) Tj ET");
        const int form = pdf.addStream(
            "<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
            "/BaseFont /Helvetica >> /F2 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> /XObject << /Inner "
                + std::to_string(inner) + " 0 R >> >> >>",
            c.content);
        // Each draw is enclosed in q and Q. Without them the matrices would add up, and the draws
        // would stand at 100, 400 and 900 instead of 100, 300 and 500.
        pdf.addPage("q 1 0 0 1 100 100 cm /Fm Do Q q 1 0 0 1 100 300 cm /Fm Do Q q 1 0 0 1 100 500 cm /Fm Do Q",
                    "<< /XObject << /Fm " + std::to_string(form) + " 0 R >> >>");
        const auto out = collect(pdf);
        std::string text;
        for (const auto& g : out.glyphRecords)
            text += g.text.value_or("?");
        // A glyph without text adds a question mark, so it shows up as a difference instead of
        // vanishing from the string.
        EXPECT_EQ(text, c.glyphText + c.glyphText + c.glyphText);
        EXPECT_EQ(out.rules.size(), 3 * c.rules);
        // Each draw lands where its own matrix puts it.
        ASSERT_EQ(out.glyphRecords.size(), 3 * c.glyphText.size());
        // The test strings are plain ASCII, so their length is the number of glyphs in a draw, and
        // draw * n is the first glyph of that draw.
        const std::size_t n = c.glyphText.size();
        for (std::size_t draw = 0; draw < 3; ++draw)
            EXPECT_NEAR(out.glyphRecords[draw * n].origin.y - out.glyphRecords[0].origin.y, 200.0 * static_cast<double>(draw), 1e-6);
    }
}

TEST_F(GraphicsCollectorTest, AnnotationAppearancesAreDrawnIntoTheirRectangles)
{
    struct Case {
        const char* name;
        std::string annotation;  // with @AP@ for the appearance stream
        std::string bbox;
        std::vector<Rect> rules;
    };
    // The appearance's box is scaled and moved onto /Rect, which gives two corners. A box of 200
    // by 20 fits as it is, so the line at height 10 lands at y 710. A box of 400 by 40 is halved:
    // the line is 50 long and lies at 705. With several states /AS has to choose one, and without
    // it nothing is guessed. In /F the value 2 is the hidden bit.
    const Case cases[] = {
        {"fitted to the rectangle", "/Subtype /Widget /Rect [100 700 300 720] /AP << /N @AP@ >>", "[0 0 200 20]", {{100, 710, 100, 0}}},
        {"a larger box is scaled down", "/Subtype /Widget /Rect [100 700 300 720] /AP << /N @AP@ >>", "[0 0 400 40]", {{100, 705, 50, 0}}},
        {"the named state", "/Subtype /Widget /Rect [0 0 200 20] /AS /Off /AP << /N << /Yes @OTHER@ /Off @AP@ >> >>", "[0 0 200 20]", {{0, 10, 100, 0}}},
        {"two states and no AS draw nothing", "/Subtype /Widget /Rect [0 0 200 20] /AP << /N << /Yes @OTHER@ /Off @AP@ >> >>", "[0 0 200 20]", {}},
        {"hidden annotations are skipped", "/Subtype /Widget /F 2 /Rect [0 0 200 20] /AP << /N @AP@ >>", "[0 0 200 20]", {}},
        {"popups are skipped", "/Subtype /Popup /Rect [0 0 200 20] /AP << /N @AP@ >>", "[0 0 200 20]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder pdf;
        const int ap = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox " + c.bbox + " >>", "0 10 m 100 10 l S");
        // The other state draws a vertical line, so choosing the wrong state gives a different
        // rectangle and not just a second copy.
        const int other = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox " + c.bbox + " >>", "0 0 m 0 50 l S");
        std::string annot = c.annotation;
        // Replaces each placeholder with a reference such as "5 0 R". The inserted text contains
        // no placeholder, so the inner loop ends.
        for (const auto& [key, value] : {std::pair<std::string, int>{"@AP@", ap}, std::pair<std::string, int>{"@OTHER@", other}})
            for (std::size_t at; (at = annot.find(key)) != std::string::npos;)
                annot.replace(at, key.size(), std::to_string(value) + " 0 R");
        // The page content is empty, so any rule found comes from the annotation.
        pdf.addPage("", "<< >>", "/Annots [<< /Type /Annot " + annot + " >>]");
        EXPECT_EQ(rectsOf(collect(pdf).rules), c.rules);
    }
}

TEST_F(GraphicsCollectorTest, DiagnosticsWhenFontDebuggingIsSet)
{
    PdfBuilder pdf;
    std::string content = "BT /F1 12 Tf ";
    for (int i = 0; i < 10; ++i)
        content += "(Hi) Tj ";
    content += "ET BT /Nope 10 Tf (x) Tj ET";
    pdf.addPage(content, helveticaResources());
    const std::string log = stderrOf("QUILLO_FONT_DEBUG", [&] { collect(pdf); });
    const std::string fontLine = "  [font] Helvetica twoByte=false type3=false Tfs=12.0 Tz=1.0 Tc=0.0 Tw=0.0 "
                                 "tm=AffineTransform(a: 1.0, b: 0.0, c: 0.0, d: 1.0, tx: 0.0, ty: 0.0) "
                                 "ctm=AffineTransform(a: 1.0, b: 0.0, c: 0.0, d: 1.0, tx: 0.0, ty: 0.0) "
                                 "codes=[\"72:H:0.722\", \"105:i:0.222\"]\n";
    // Position 0 means that nothing is logged before the first font line. The line lists each code
    // with its character and its width in ems, so 72:H:0.722 is the H.
    EXPECT_EQ(log.find(fontLine), 0u) << log;
    std::size_t lines = 0;
    // Stepping one past each match lets the next search go on. Ten identical shows leave three
    // lines, so the log for a font is capped.
    for (std::size_t at = 0; (at = log.find("  [font] Helvetica ", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 3u);
    // /Nope is not in the resources: the size changes to 10, but the name reported is still that
    // of the last font found.
    EXPECT_NE(log.find("  [font] no font for show: fontName=Helvetica size=10.0 bytes=1\n"), std::string::npos);
    EXPECT_TRUE(log.ends_with("  [annots] none\n")) << log;
}

TEST_F(GraphicsCollectorTest, BudgetsStopRunawayPages)
{
    // Each form draws the next twice, seven levels deep: 128 scans of the
    // innermost form, one rule each.
    PdfBuilder pdf;
    // The chain is built from the innermost form outwards, because a form can only refer to a
    // number already handed out.
    int previous = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] >>", "0 0 m 50 0 l S");
    for (int level = 0; level < 7; ++level)
        previous = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /N "
                                     + std::to_string(previous) + " 0 R >> >> >>",
                                 "/N Do /N Do");
    pdf.addPage("/N Do", "<< /XObject << /N " + std::to_string(previous) + " 0 R >> >>");
    EXPECT_EQ(collect(pdf).rules.size(), 128u);

    // Scans of the outer forms use up the budget as well, so 100 scans give fewer than 100 rules.
    // What was collected before the limit is still returned, not thrown away.
    pdfcontent::ScanBudget fewScans{.scans = 100};
    const auto cut = collect(pdf, fewScans);
    EXPECT_GT(cut.rules.size(), 0u);
    EXPECT_LT(cut.rules.size(), 100u);

    pdfcontent::ScanBudget fewOperators{.operators = 50};
    const auto ops = collect(pdf, fewOperators);
    EXPECT_GT(ops.rules.size(), 0u);
    // 50 / 4 is 12 in whole numbers, and one more is allowed for a last rule that is cut short of
    // its share, so at most 13.
    EXPECT_LE(ops.rules.size(), 50u / 4 + 1);  // a rule takes m, l and S and one Do

    // The page's own "/N Do" is already longer than 4 bytes, so not even the first form gets to
    // draw.
    pdfcontent::ScanBudget smallStreams{.streamBytes = 4};
    EXPECT_TRUE(collect(pdf, smallStreams).rules.empty());
}

}  // namespace
}  // namespace quillo::convert
