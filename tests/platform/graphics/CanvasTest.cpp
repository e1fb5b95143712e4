/*
 * Draws through Canvas onto two kinds of target: a bitmap, whose pixels are read back, and a PDF
 * in the test's home directory, which is examined with command-line tools or reopened as a
 * Document. The PDF tests share one order: draw page by page, call finish(), and only then read
 * the file. Text is checked by measured sizes, by rendered pixels and by where its lines lie in
 * the reopened PDF. The line width and transform tests at the end of their groups need no canvas
 * and compare plain numbers.
 */
#include "platform/graphics/Canvas.h"

#include "platform/graphics/FontMetrics.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>

namespace quillo::graphics {
namespace {

using test::runTool;

// Drops the alpha byte, so that a comparison looks at the colour alone: 0xFFFF0000 becomes
// 0xFF0000.
std::uint32_t rgb(std::uint32_t p) { return p & 0xFFFFFF; }

class CanvasTest : public test::HomeTest {
protected:
    std::filesystem::path file(const std::string& name) const { return home() / name; }
};

TEST_F(CanvasTest, bitmapFillsStrokesAndClips)
{
    // A new bitmap reads as white wherever nothing was drawn; the 0xFFFFFF checks below rest on
    // that.
    BitmapContext bitmap(100, 100);
    ASSERT_TRUE(bitmap.isValid());
    auto& canvas = bitmap.canvas();
    canvas.setFillColor(Color::rgb(0xFF0000));
    canvas.fillRect({10, 10, 20, 20});

    // The clip lasts until the matching restore(). Left in place, it would hide the green bar and
    // the dashed line, which both lie below y = 50.
    canvas.save();
    canvas.clipToRect({50, 0, 50, 50});
    canvas.setFillColor(Color::rgb(0x0000FF));
    canvas.beginPath();
    canvas.addEllipse({40, 10, 40, 30});  // the left part is clipped away
    canvas.fillPath();
    canvas.restore();

    canvas.save();
    // The shift comes before the turn, so the bar turns about (50, 75): 40 wide and 4 tall, it
    // ends up covering x 48 to 52 and y 55 to 95. That is why (50, 60) is green, while (30, 75),
    // which the bar would reach unturned, stays white.
    canvas.translate(50, 75);
    canvas.rotate(std::numbers::pi / 2);  // a horizontal bar drawn turned is vertical
    canvas.setFillColor(Color::rgb(0x00FF00));
    canvas.fillRect({-20, -2, 40, 4});
    canvas.restore();

    canvas.setStrokeColor(Color::black());
    canvas.setLineWidth(2);
    // Four units drawn, four left out, starting at x = 0: x = 2 falls in the first dash and x = 6
    // in the first gap. A width of 2 around y = 98 covers y 97 to 99, so pixel row 98 is filled
    // whole.
    const double dash[] = {4, 4};
    canvas.setDash(dash);
    canvas.beginPath();
    canvas.moveTo({0, 98});
    canvas.lineTo({100, 98});
    canvas.strokePath();

    const auto image = bitmap.image();
    EXPECT_EQ(rgb(image.at(20, 20)), 0xFF0000u);
    EXPECT_EQ(rgb(image.at(5, 5)), 0xFFFFFFu);
    EXPECT_EQ(rgb(image.at(60, 25)), 0x0000FFu);
    // This point is inside the ellipse, whose centre is (60, 25) and half-width 20, so only the
    // clip can have kept it white.
    EXPECT_EQ(rgb(image.at(45, 25)), 0xFFFFFFu);  // outside the clip
    EXPECT_EQ(rgb(image.at(50, 60)), 0x00FF00u);
    EXPECT_EQ(rgb(image.at(30, 75)), 0xFFFFFFu);
    EXPECT_EQ(rgb(image.at(2, 98)), 0x000000u);   // in a dash
    EXPECT_EQ(rgb(image.at(6, 98)), 0xFFFFFFu);   // in a gap
}

TEST_F(CanvasTest, blendModesAndAlphaCombineColours)
{
    BitmapContext bitmap(20, 10);
    auto& canvas = bitmap.canvas();
    canvas.setFillColor(Color::rgb(0xFFFF00));
    canvas.fillRect({0, 0, 20, 10});
    canvas.setBlendMode(BlendMode::multiply);
    canvas.setFillColor(Color::rgb(0x00FFFF));
    canvas.fillRect({0, 0, 10, 10});
    canvas.setBlendMode(BlendMode::normal);
    // Black at half alpha halves what lies beneath: the yellow's red goes from 255 to about 128,
    // and its blue stays 0. The tolerance of 2 allows for rounding.
    canvas.setAlpha(0.5);
    canvas.setFillColor(Color::black());
    canvas.fillRect({10, 0, 10, 10});
    const auto image = bitmap.image();
    EXPECT_EQ(rgb(image.at(5, 5)), 0x00FF00u);  // yellow × cyan
    const auto half = image.at(15, 5);
    EXPECT_NEAR(double((half >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(half & 0xFF, 0u);
}

TEST_F(CanvasTest, drawsDecodedImagesUpright)
{
    BitmapContext bitmap(40, 80);
    // Orientation 6 asks for a quarter turn clockwise, which makes the stored 80 × 40 picture 40 ×
    // 80, the size of the target rectangle, and brings its left edge to the top.
    const auto jpeg = test::pdf::makeJPEG(80, 40, 6, 0.95);  // stored sideways
    ASSERT_TRUE(bitmap.canvas().drawEncodedImage(jpeg, {0, 0, 40, 80}));
    const auto image = bitmap.image();
    EXPECT_GT((image.at(20, 10) >> 16) & 0xFF, 200u);  // red on top once turned
    EXPECT_GT(image.at(20, 60) & 0xFF, 200u);          // blue below
    // Bytes that are no picture are reported through the return value, not by an exception.
    const std::vector<std::uint8_t> junk{1, 2, 3};
    EXPECT_FALSE(bitmap.canvas().drawEncodedImage(junk, {0, 0, 10, 10}));
}

// A picture drawn on page after page (a signature, a logo) is written into
// the PDF once and shown by every page; a different picture in between is
// its own, each page shows what it was given, and a page showing one
// picture twice is still a sound file.
TEST_F(CanvasTest, aPictureDrawnAgainIsWrittenOnce)
{
    // Encodes a 30 × 20 opaque picture of one colour as PNG, so that a page showing it has a known
    // colour at its centre.
    const auto solid = [](std::uint32_t colour) {
        imaging::Image image(30, 20);
        std::fill(image.pixels.begin(), image.pixels.end(), 0xFF000000u | colour);
        return *imaging::encodePNG(image);
    };
    const auto red = solid(0xFF0000), blue = solid(0x0000FF);
    const auto jpeg = test::pdf::makeJPEG(40, 30, 1, 0.9);
    // Pages 1 to 6 in order: red twice, blue, red again, then the JPEG twice. The entries point at
    // the vectors above, so a repeated picture is the very same bytes.
    const std::vector<const std::vector<std::uint8_t>*> drawn{&red, &red, &blue, &red, &jpeg, &jpeg};
    {
        PDFContext pdf(file("pictures.pdf"));
        for (const auto* picture : drawn)
            ASSERT_TRUE(pdf.beginPage({100, 100}).drawEncodedImage(*picture, {10, 10, 80, 80}));
        // Page 7 shows the JPEG twice on one page, the case qpdf is asked about below.
        Canvas& twice = pdf.beginPage({100, 100});
        ASSERT_TRUE(twice.drawEncodedImage(jpeg, {0, 0, 40, 40}));
        ASSERT_TRUE(twice.drawEncodedImage(jpeg, {50, 50, 40, 40}));
        ASSERT_TRUE(pdf.finish());
    }
    const auto check = runTool({"qpdf", "--check", file("pictures.pdf").string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // pdfimages prints a row for each image a page shows: the page number first, the type third,
    // and the object number and generation in the eleventh and twelfth columns. Equal object
    // numbers on two pages mean that the picture is stored once.
    const auto list = runTool({"pdfimages", "-list", file("pictures.pdf").string()});
    ASSERT_EQ(list.exitCode, 0);
    std::map<int, std::string> objectOfPage;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
        // Heading and ruler rows do not start with a digit, and rows of another type, such as soft
        // masks, are passed over. The size is tested first so that the fields read here exist, and
        // the cast is there because isdigit is undefined for negative values.
        if (f.size() >= 12 && std::isdigit(static_cast<unsigned char>(f[0][0])) && f[2] == "image")
            objectOfPage[std::stoi(f[0])] = f[10] + " " + f[11];
    }
    // Six pages from the list and the one with two pictures make 7 entries; the two rows of page 7
    // share a key. Once this holds, the lookups below do not quietly add empty entries for absent
    // pages.
    ASSERT_EQ(objectOfPage.size(), drawn.size() + 1) << list.output;
    EXPECT_EQ(objectOfPage[1], objectOfPage[2]) << list.output;
    EXPECT_NE(objectOfPage[3], objectOfPage[2]) << list.output;
    // Page 4 is red again but is compared with blue page 3 only, so these checks leave open
    // whether it shares the object of page 1.
    EXPECT_NE(objectOfPage[4], objectOfPage[3]) << list.output;
    EXPECT_EQ(objectOfPage[5], objectOfPage[6]) << list.output;
    EXPECT_NE(objectOfPage[5], objectOfPage[4]) << list.output;
    const auto document = pdfdoc::Document::open(file("pictures.pdf"));
    ASSERT_TRUE(document);
    // The pages with solid pictures only. The picture covers 10 to 90 of a 100-point page, so
    // pixel (25, 25) of a 50-pixel thumbnail is well inside it.
    const std::uint32_t centres[] = {0xFF0000, 0xFF0000, 0x0000FF, 0xFF0000};
    for (int i = 0; i < 4; ++i) {
        const auto picture = document->page(i)->thumbnail(pdfdoc::Box::media, 50, 50);
        ASSERT_TRUE(picture);
        const std::uint32_t p = rgb(picture->at(25, 25)), want = centres[i];
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(double((p >> shift) & 0xFF), double((want >> shift) & 0xFF), 8) << "page " << i + 1;
    }
}

TEST_F(CanvasTest, pdfPagesTakeTheirOwnSizesAndKeepText)
{
    {
        PDFContext pdf(file("pages.pdf"));
        ASSERT_TRUE(pdf.isValid());
        pdf.setCreator("Quillo");
        TextStyle latin;
        latin.font.size = 18;
        pdf.beginPage({612, 792}).drawText("Hello from the canvas", latin, {36, 36, 540, 100});
        TextStyle arabic;
        arabic.font.size = 18;
        pdf.beginPage({300, 200}).drawText("مرحبا بالعالم", arabic, {10, 10, 280, 100});
        TextStyle brand;
        brand.font.face = FontFace::brand;
        brand.font.weight = 700;
        pdf.beginPage({200, 200}).drawText("Brand", brand, {10, 10, 180, 50});
        EXPECT_EQ(pdf.pageCount(), 3);
        ASSERT_TRUE(pdf.finish());
    }
    // With a page range, pdfinfo prints a size line for each page instead of a single one. The
    // searches below match its column spacing exactly.
    const auto info = runTool({"pdfinfo", "-f", "1", "-l", "3", file("pages.pdf").string()});
    EXPECT_NE(info.output.find("Page    1 size:  612 x 792 pts"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Page    2 size:  300 x 200 pts"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Creator:         Quillo"), std::string::npos) << info.output;
    const auto text = runTool({"pdftotext", file("pages.pdf").string(), "-"});
    EXPECT_NE(text.output.find("Hello from the canvas"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("مرحبا بالعالم"), std::string::npos) << text.output;
    const auto fonts = runTool({"pdffonts", file("pages.pdf").string()});
    // The brand face is the only CFF (Type 1C) face among the candidates;
    // Arabic comes from Noto Sans Arabic.
    EXPECT_NE(fonts.output.find("Type 1C"), std::string::npos) << fonts.output;
    EXPECT_NE(fonts.output.find("NotoSansArabic"), std::string::npos) << fonts.output;
    EXPECT_EQ(runTool({"qpdf", "--check", file("pages.pdf").string()}).exitCode, 0);
}

// drawText takes the layout that measureText made for the same text, style
// and transform; anything else is laid out anew, so the picture never
// depends on what was measured before.
TEST_F(CanvasTest, textDrawnAfterAMeasureIsTheTextAsked)
{
    TextStyle style;
    style.font.size = 20;
    // Keeps the text on one line, so that a case can differ from plain only in its glyphs, weight,
    // position or colour.
    style.wraps = false;
    TextStyle bold = style;
    bold.font.weight = 700;
    TextStyle red = style;
    red.color = Color::rgb(0xFF0000);
    // Gives each drawing a bitmap of its own, so nothing drawn for one case is left beneath the
    // next.
    const auto drawn = [](const std::function<void(Canvas&)>& draw) {
        BitmapContext bitmap(240, 60);
        draw(bitmap.canvas());
        return bitmap.image().pixels;
    };
    const Rect rect{10, 10, 220, 40};
    // The reference: the same text drawn with no measure before it.
    const auto plain = drawn([&](Canvas& c) { c.drawText("Page 1 of 9", style, rect); });
    const struct {
        const char* name;
        std::function<void(Canvas&)> draw;
        std::vector<std::uint32_t> want;
    } cases[] = {
        {"the measured text", [&](Canvas& c) { c.measureText("Page 1 of 9", style); c.drawText("Page 1 of 9", style, rect); }, plain},
        {"other text than measured", [&](Canvas& c) { c.measureText("Page 2 of 9", style); c.drawText("Page 1 of 9", style, rect); }, plain},
        {"another weight than measured", [&](Canvas& c) { c.measureText("Page 1 of 9", bold); c.drawText("Page 1 of 9", style, rect); }, plain},
        {"moved after the measure",
         [&](Canvas& c) {
             // The two half-unit moves cancel, and the move by 3 is taken back by the rectangle:
             // 10 - 3 + 3 = 10. The text must land on the same pixels as plain, although the
             // transform is no longer the one it was measured under.
             c.measureText("Page 1 of 9", style);
             c.translate(0, 0.5);
             c.translate(0, -0.5);
             c.translate(3, 0);
             c.drawText("Page 1 of 9", style, {rect.x - 3, rect.y, rect.width, rect.height});
         },
         plain},
        {"another colour keeps the layout", [&](Canvas& c) { c.measureText("Page 1 of 9", style); c.drawText("Page 1 of 9", red, rect); },
         drawn([&](Canvas& c) { c.drawText("Page 1 of 9", red, rect); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as a bool, so a failure shows the name of the case rather than the contents of
        // two pixel vectors.
        EXPECT_TRUE(drawn(c.draw) == c.want);
    }
    // Without this the equalities above would also hold if no text were drawn at all: another
    // digit must change the pixels.
    EXPECT_FALSE(plain == drawn([&](Canvas& c) { c.drawText("Page 2 of 9", style, rect); }));
}

TEST_F(CanvasTest, textAlignsWrapsAndTruncates)
{
    {
        PDFContext pdf(file("layout.pdf"));
        auto& canvas = pdf.beginPage({400, 400});
        TextStyle right;
        right.alignment = TextAlignment::right;
        canvas.drawText("Right", right, {0, 0, 400, 30});
        TextStyle natural;
        canvas.drawText("مرحبا", natural, {0, 50, 400, 30});  // leading edge of Arabic is the right
        TextStyle truncated;
        truncated.wraps = false;
        truncated.truncation = Truncation::tail;
        canvas.drawText("A sentence far too long to fit in its narrow box", truncated, {0, 100, 120, 30});
        TextStyle wrapped;
        canvas.drawText("one two three four five six seven", wrapped, {0, 200, 90, 200});
        ASSERT_TRUE(pdf.finish());
    }
    auto document = pdfdoc::Document::open(file("layout.pdf"));
    const auto lines = document->page(0)->lines();
    ASSERT_GE(lines.size(), 5u);
    // Finds the first line containing the words, or nullptr. The pointer leads into lines, so it
    // is good only as long as that vector is.
    auto find = [&](const std::string& s) -> const pdfdoc::TextSelection* {
        for (const auto& l : lines)
            if (l.string.find(s) != std::string::npos)
                return &l;
        return nullptr;
    };
    ASSERT_TRUE(find("Right"));
    EXPECT_GT(find("Right")->bounds.maxX(), 390);
    ASSERT_TRUE(find("مرحبا"));
    EXPECT_GT(find("مرحبا")->bounds.maxX(), 390);
    const auto* cut = find("A sentence");
    ASSERT_TRUE(cut);
    EXPECT_LE(cut->bounds.maxX(), 121);  // cut visibly (the text layer keeps the words)
    int wrappedLines = 0;
    // Bounds count y upwards from the bottom of the page. The wrapped text was drawn in canvas y
    // 200 to 400 of a 400-point page, so it lies below 200 here, while the three single lines,
    // drawn at canvas y 0 to 130, lie above 270. The side limit is the box's 90 plus one point.
    for (const auto& l : lines)
        if (l.bounds.maxY() < 200 && l.bounds.maxX() <= 91)
            ++wrappedLines;
    EXPECT_GE(wrappedLines, 3);

    // The size of the bitmap plays no part in measuring: the single line comes out wider than 100
    // on a canvas of 10.
    BitmapContext bitmap(10, 10);
    TextStyle style;
    style.font.size = 20;
    const Size oneLine = bitmap.canvas().measureText("word word word", style);
    const Size wrappedSize = bitmap.canvas().measureText("word word word", style, 60.0);
    EXPECT_GT(oneLine.width, 100);
    EXPECT_LE(wrappedSize.width, 60);
    // More than twice the height of one line means that the text took at least three lines, one
    // for each word.
    EXPECT_GT(wrappedSize.height, oneLine.height * 2);
}

TEST(LineWidthTest, shapedWidthOfOneLineInAnInstalledFamily)
{
    // advance() is for a font of size 1, so the expected widths below multiply it by the number of
    // glyphs and by 20.
    const auto sans = FontMetrics::named("Liberation Sans", false, false);
    ASSERT_TRUE(sans);
    // Latin without kerning pairs: the glyph advances.
    EXPECT_NEAR(lineWidth("HHHH", "Liberation Sans", 20), 4 * *sans->advance(U'H') * 20, 0.05);
    // The PostScript name of Arial measures in the same face.
    EXPECT_DOUBLE_EQ(lineWidth("HHHH", "ArialMT", 20), lineWidth("HHHH", "Liberation Sans", 20));
    // Arabic letters are shaped into their joined forms, narrower than the
    // isolated letters side by side.
    const auto naskh = FontMetrics::named("GeezaPro", false, false);
    ASSERT_TRUE(naskh);
    const double joined = lineWidth("\u0628\u0628\u0628", "GeezaPro", 20);
    EXPECT_GT(joined, 0);
    // The full unit taken off keeps a mere rounding difference from passing for joined letters.
    EXPECT_LT(joined, 3 * *naskh->advance(U'\u0628') * 20 - 1);
    EXPECT_EQ(lineWidth("", "GeezaPro", 20), 0);
    // The space has a width of its own, so two words in a line measure more than twice one word.
    EXPECT_GT(lineWidth("word word", "Liberation Sans", 20), lineWidth("word", "Liberation Sans", 20) * 2);
    // Kerning pairs narrow the line below the glyphs' own advances.
    EXPECT_LT(lineWidth("AVAVAV", "Liberation Sans", 20),
              3 * (*sans->advance(U'A') + *sans->advance(U'V')) * 20 - 0.5);
}

TEST(LineWidthTest, charactersTheFamilyLacksAreMeasuredInTheFallbackFace)
{
    const auto sans = FontMetrics::named("Liberation Sans", false, false);
    ASSERT_TRUE(sans);
    // Glyph 0 is the one a font shows for characters it lacks. If the Latin face had this letter,
    // the test would pass without any fallback.
    ASSERT_EQ(sans->glyph(U'\u0628'), 0u) << "the fixture needs a letter the Latin face lacks";
    // The Arabic run is measured in a face that has it, not as missing glyphs,
    // and a line of both scripts is the sum of its two runs.
    const double arabic = lineWidth("\u0628\u0628\u0628", "Liberation Sans", 20);
    EXPECT_GT(arabic, 0);
    const double latin = lineWidth("HH", "Liberation Sans", 20);
    EXPECT_NEAR(lineWidth("HH\u0628\u0628\u0628", "Liberation Sans", 20), latin + arabic, 0.01);
    // A family that is not installed measures in fontconfig's default face.
    EXPECT_GT(lineWidth("word", "No Such Family Installed", 20), 0);
}

TEST_F(CanvasTest, lineHeightMultipleAndBaseDirectionShapeParagraphs)
{
    BitmapContext bitmap(10, 10);
    TextStyle style;
    style.font.size = 20;
    const std::string text = "one two three four five six";
    // A width of 60 breaks the text into several lines; with a single line the multiple would have
    // little to act on.
    const Size plain = bitmap.canvas().measureText(text, style, 60.0);
    style.lineHeightMultiple = 0.5;
    const Size tight = bitmap.canvas().measureText(text, style, 60.0);
    // Lines at half height bring the whole to about half, so the bound of 0.75 leaves slack.
    EXPECT_LT(tight.height, plain.height * 0.75);  // several lines, each half as tall
    // A multiple that is not a number must count as none: the size has to equal the plain one
    // exactly, not merely be finite.
    style.lineHeightMultiple = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(bitmap.canvas().measureText(text, style, 60.0), plain);

    // "123 abc" starts with a weak character: a right-to-left paragraph puts
    // its natural (leading) edge on the right.
    {
        PDFContext pdf(file("direction.pdf"));
        auto& canvas = pdf.beginPage({400, 100});
        // Neither style sets an alignment, so the base direction alone decides at which edge each
        // line starts.
        TextStyle ltr, rtl;
        ltr.baseDirection = WritingDirection::leftToRight;
        rtl.baseDirection = WritingDirection::rightToLeft;
        canvas.drawText("123 abc", ltr, {0, 0, 400, 30});
        canvas.drawText("456 def", rtl, {0, 50, 400, 30});
        ASSERT_TRUE(pdf.finish());
    }
    const auto lines = pdfdoc::Document::open(file("direction.pdf"))->page(0)->lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        SCOPED_TRACE(l.string);
        // The lines are told apart by their Latin words, so the order in which the reader returns
        // them does not matter.
        if (l.string.find("abc") != std::string::npos)
            EXPECT_LT(l.bounds.minX(), 10);
        else
            EXPECT_GT(l.bounds.maxX(), 390);
    }
}

TEST_F(CanvasTest, unwritablePDFIsReportedAndLeavesNothing)
{
    PDFContext pdf(home() / "missing" / "x.pdf");
    EXPECT_FALSE(pdf.isValid());
    // A caller may draw without looking at isValid(): beginPage() still hands out a canvas, and
    // the failure comes out again at finish() and in writeError().
    pdf.beginPage({100, 100}).fillRect({0, 0, 10, 10});
    EXPECT_FALSE(pdf.finish());
    EXPECT_EQ(pdf.writeError(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(std::filesystem::exists(home() / "missing" / "x.pdf"));
}

TEST_F(CanvasTest, letterSpacingWidensEveryCharacterAndKeepsTheText)
{
    BitmapContext bitmap(10, 10);
    TextStyle plain;
    plain.font.size = 11;
    plain.font.weight = 800;
    TextStyle tracked = plain;
    tracked.letterSpacing = 2;
    const double narrow = bitmap.canvas().measureText("RECORD", plain).width;
    const double wide = bitmap.canvas().measureText("RECORD", tracked).width;
    // Six characters: five gaps at least, six at most (pango may track the last one too).
    EXPECT_GE(wide - narrow, 5 * 2 - 0.5);
    EXPECT_LE(wide - narrow, 6 * 2 + 0.5);
    {
        PDFContext pdf(file("tracked.pdf"));
        pdf.beginPage({200, 100}).drawTextLine("RECORD", tracked, {10, 40});
        ASSERT_TRUE(pdf.finish());
    }
    // Text extraction guesses words from the gaps between letters. The spacing must not be so read
    // that the word comes out as separate letters.
    EXPECT_NE(runTool({"pdftotext", file("tracked.pdf").string(), "-"}).output.find("RECORD"), std::string::npos);
}

// A transform undone by its inverse gives each point back; one that flattens
// the plane, or holds no finite number, has none.
TEST(AffineTransformTest, invertedUndoesTheTransformOrIsAbsent)
{
    // The mirror has a determinant of -2 × 0.5 = -1, so an inverse must exist for any determinant
    // other than zero, not just for positive ones.
    const struct {
        const char* name;
        AffineTransform t;
    } invertible[] = {
        {"a quarter turn with a shift", AffineTransform::rotation(std::numbers::pi / 2).then(AffineTransform::translation(612, 40))},
        {"a mirror scaled", AffineTransform{-2, 0, 0, 0.5, 10, -3}},
        {"a shear", AffineTransform{1, 0.3, -0.7, 1, 5, 5}},
    };
    for (const auto& c : invertible) {
        const auto inverse = c.t.inverted();
        ASSERT_TRUE(inverse) << c.name;
        // The origin is moved by the shift alone; the other two points bring in the turning,
        // scaling and shearing part as well.
        for (const Point p : {Point{0, 0}, Point{100, -250}, Point{612, 792}}) {
            const Point back = inverse->apply(c.t.apply(p));
            EXPECT_NEAR(back.x, p.x, 1e-9) << c.name;
            EXPECT_NEAR(back.y, p.y, 1e-9) << c.name;
        }
    }
    // The determinant is 1 × 4 - 2 × 2 = 0. The extra parentheses keep the macro from splitting
    // its argument at the commas in the braces.
    EXPECT_FALSE((AffineTransform{1, 2, 2, 4, 0, 0}.inverted())) << "flattens the plane onto a line";
    // Here the determinant is infinite, so a test against zero alone would let it through.
    EXPECT_FALSE((AffineTransform{std::numeric_limits<double>::infinity(), 0, 0, 1, 0, 0}.inverted()));
}

}  // namespace
}  // namespace quillo::graphics
