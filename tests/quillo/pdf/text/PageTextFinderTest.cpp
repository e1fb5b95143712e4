/*
 * Runs the page text finder on PDFs written for each test and checks the strings, boxes, sizes and
 * colours of the lines it returns. A page with a text layer is compared with what pdftotext
 * reports for the same file; a page without one goes through a recogniser, either a fake with
 * fixed answers or the engine's own. The fixture joins engine, fake recogniser and finder, and its
 * lines() waits for the asynchronous result, so failures reach the test as exceptions. Some tests
 * build a second finder to change the recogniser, or call the static steps without rendering a
 * page.
 */
#include "quillo/pdf/text/PageTextFinder.h"

#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/PageGeometry.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "tests/platform/vision/fixtures/TextImages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numbers>
#include <regex>

namespace quillo::pdf {
namespace {

using concurrency::syncWait;
using graphics::Rect;
using graphics::Size;
using Path = std::filesystem::path;

// A recogniser that reports what it was given and answers with fixed lines.
class FakeRecognizer final : public TextRecognizer {
public:
    std::vector<RecognizedLine> lines;
    bool fails = false;
    // Atomic so that the count holds even if recognition runs on another thread than the test.
    std::atomic<int> calls{0};
    Size lastSize;

    std::vector<RecognizedLine> recognizeLines(const imaging::Image& image) override
    {
        // Counted before the throw below, so a failed recognition counts as a call too.
        ++calls;
        lastSize = {double(image.width), double(image.height)};
        if (fails)
            throw std::runtime_error("recognition is not available");
        return lines;
    }
};

// One line of `pdftotext -bbox-layout`, in fractions of its page. The tool
// gives boxes in the space of the page as shown but the page size as stored,
// so the size is turned with the page.
struct ToolLine {
    std::string text;
    Rect box;
};

// Gives the reference lines for one page, with pageIndex counted from 0. The result is empty if
// the output names no page size, and the callers' size checks then fail. Markup entities are not
// decoded, so texts compared with it should hold no ampersands or angle brackets.
std::vector<ToolLine> toolLines(const Path& file, int pageIndex)
{
    // pdftotext counts pages from 1.
    const auto page = std::to_string(pageIndex + 1);
    const auto result = quillo::test::runTool({"pdftotext", "-bbox-layout", "-f", page, "-l", page, file.string(), "-"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string& xml = result.output;
    std::smatch m;
    const std::regex pageSize(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re");
    if (!std::regex_search(xml, m, pageSize))
        return {};
    double w = std::stod(m[1]), h = std::stod(m[2]);
    const auto document = pdfdoc::Document::open(file);
    if (const int r = pdfdoc::normalizedRotation(document->page(pageIndex)->rotation()); r == 90 || r == 270)
        std::swap(w, h);
    std::vector<ToolLine> out;
    // The lazy body stops at the first closing tag; a greedy one would run on to the last line of
    // the page and make a single match.
    const std::regex line(R"re(<line xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([\s\S]*?)</line>)re");
    const std::regex word(R"re(<word[^>]*>([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), line); it != std::sregex_iterator(); ++it) {
        const auto& l = *it;
        ToolLine t;
        const double x0 = std::stod(l[1]), y0 = std::stod(l[2]), x1 = std::stod(l[3]), y1 = std::stod(l[4]);
        // The tool gives two corners, while Rect wants an origin and a size.
        t.box = {x0 / w, y0 / h, (x1 - x0) / w, (y1 - y0) / h};
        const std::string body = l[5];
        // Words are joined with single spaces, the spacing the finder's strings are compared
        // against.
        for (auto wi = std::sregex_iterator(body.begin(), body.end(), word); wi != std::sregex_iterator(); ++wi)
            t.text += (t.text.empty() ? "" : " ") + (*wi)[1].str();
        out.push_back(t);
    }
    return out;
}

class PageTextFinderTest : public quillo::test::HomeTest {
protected:
    PageTextFinderTest()
        : engine([this](const std::string& name, const std::string& extension) {
              return home() / (name + "." + extension);
          }),
          recognizer(std::make_shared<FakeRecognizer>()),
          finder(engine, recognizer)
    {
    }

    // Blocks until the finder is done. An exception from the finder passes through, which the
    // failure test relies on.
    std::vector<FoundTextLine> lines(const Path& file, int page = 0, std::optional<std::string> password = {})
    {
        return syncWait(finder.lines(file, page, std::move(password)));
    }

    // Members are built in the order they are declared, and finder is constructed from the other
    // two, so it has to stay last.
    PDFEngine engine;
    std::shared_ptr<FakeRecognizer> recognizer;
    PageTextFinder finder;
};

TEST_F(PageTextFinderTest, TextLayerLinesMatchPdftotextOnTurnedAndUprightPages)
{
    using quillo::test::pdf::FixturePage;
    const std::string text = "Invoice 2024-117\nTotal due: 1,250.00 EUR\nPaid by transfer";
    struct Case {
        const char* name;
        FixturePage page;
    };
    // The last case catches a forgotten page origin. Turned by 90, the stored offsets of 30 and
    // -20 points would move the boxes by 30 / 792 ≈ 0.038 across and 20 / 612 ≈ 0.033 down, well
    // over the tolerance of 0.012 used below.
    const Case cases[] = {
        {"portrait", FixturePage(text)},
        {"landscape", FixturePage(text, {842, 595})},
        {"turned 90", FixturePage(text, {612, 792}, 90)},
        {"turned 180", FixturePage(text, {612, 792}, 180)},
        {"turned 270", FixturePage(text, {612, 792}, 270)},
        {"media box away from the origin", FixturePage(text, {612, 792}, 90, Rect{-20, 30, 612, 792})},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path file = home() / ("lines-" + std::to_string(++n) + ".pdf");
        quillo::test::pdf::writeTextPDF(file, {c.page});
        const auto found = lines(file);
        const auto expected = toolLines(file, 0);
        // These sizes must be asserted, not just expected, because the loop indexes both lists
        // with the same i.
        ASSERT_EQ(found.size(), 3u);
        ASSERT_EQ(expected.size(), 3u);
        for (std::size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE(found[i].string);
            EXPECT_TRUE(found[i].isVector);
            EXPECT_EQ(found[i].string, expected[i].text);
            // Both are fractions of the page as displayed, origin top-left.
            const double tolerance = 0.012;
            // Opposite edges are compared instead of origin and size, so that each edge is held to
            // the tolerance by itself. On a side of 792 points it allows about 9.5 points.
            EXPECT_NEAR(found[i].rect.x, expected[i].box.x, tolerance);
            EXPECT_NEAR(found[i].rect.y, expected[i].box.y, tolerance);
            EXPECT_NEAR(found[i].rect.x + found[i].rect.width, expected[i].box.x + expected[i].box.width, tolerance);
            EXPECT_NEAR(found[i].rect.y + found[i].rect.height, expected[i].box.y + expected[i].box.height, tolerance);
            EXPECT_EQ(found[i].colorHex >> 16, found[i].colorHex & 0xFF) << "black text samples as a grey";
            EXPECT_TRUE(found[i].isDarkText());
            // Shifts of 0, 8 and 16 pick out blue, green and red.
            for (int shift : {0, 8, 16})
                EXPECT_GE((found[i].backgroundHex >> shift) & 0xFF, 0xF8u) << "white paper, antialiasing averaged in";
        }
        EXPECT_NE(found[0].id, found[1].id);
    }
    // The recogniser is shared by the six cases, so this one check covers them together.
    EXPECT_EQ(recognizer->calls, 0) << "pages with a text layer are never recognised";
}

// A 612 × 792 page turned by 90 whose 24-point text reads upright on screen.
void writeUprightTurnedPDF(const Path& file)
{
    const Path drawn = file.string() + ".drawn.pdf";
    {
        graphics::PDFContext context(drawn);
        auto& canvas = context.beginPage({612, 792});
        // A point (x, y) of the text lands at (y, 792 - x), so the line runs up the left side of
        // the stored page. Its origin (40, 40) goes to (40, 752), and the turn by 90 brings that
        // back to (40, 40) on the 792 × 612 display.
        canvas.translate(0, 792);
        canvas.rotate(-std::numbers::pi / 2);
        graphics::TextStyle style;
        style.font.size = 24;
        canvas.drawText("Upright on a turned page", style, {40, 40, 700, 60});
        // A failed ASSERT leaves this helper but not the test that called it; it also needs the
        // function to return void.
        ASSERT_TRUE(context.finish());
    }
    auto document = pdfdoc::Document::open(drawn);
    document->page(0)->setRotation(90);
    ASSERT_TRUE(document->write(file));
}

TEST_F(PageTextFinderTest, SizesAreFractionsOfTheShorterSideOfThePageAsShown)
{
    const Path upright = home() / "upright.pdf";
    quillo::test::pdf::writeTextPDF(upright, {quillo::test::pdf::FixturePage("Upright on a plain page")});
    const Path turned = home() / "turned.pdf";
    writeUprightTurnedPDF(turned);

    const auto plain = lines(upright);
    const auto rotated = lines(turned);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(rotated.size(), 1u);
    // The same 24-point text on the same paper: the same relative size, and
    // a wide, low box on the landscape display.
    EXPECT_NEAR(rotated[0].relativeSize, plain[0].relativeSize, 0.002);
    // The height fraction times 792 gives points, and dividing by 612 relates them to the shorter
    // side; 0.82 is the share of the box height taken as type size.
    EXPECT_NEAR(plain[0].relativeSize, 0.82 * plain[0].rect.height * 792 / 612, 1e-9);
    // Holds only if the line box is more than 20 points high, which rules out a size that is
    // consistent but far too small.
    EXPECT_GT(plain[0].relativeSize, 20 * 0.82 / 612);
    // A box left in the stored page's axes would be tall and narrow here.
    EXPECT_GT(rotated[0].rect.width, rotated[0].rect.height * 5);
    const auto expected = toolLines(turned, 0);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_NEAR(rotated[0].rect.y, expected[0].box.y, 0.012);
    EXPECT_NEAR(rotated[0].rect.x, expected[0].box.x, 0.012);
}

TEST_F(PageTextFinderTest, PagesWithoutATextLayerAreRecognised)
{
    const Path file = home() / "scan.pdf";
    quillo::test::pdf::writeTextPDF(file, {quillo::test::pdf::FixturePage("")});  // only the red square
    // The square: 60 points in the bottom-left corner of 612 × 792.
    const Rect square{2.0 / 612, (792 - 58.0) / 792, 56.0 / 612, 56.0 / 792};
    // One answer to be trimmed, one to be dropped as blank, and one lying over empty paper.
    recognizer->lines = {{"  Total: 12  \n", square}, {" \t ", {0.2, 0.2, 0.3, 0.02}}, {"Paper", {0.4, 0.4, 0.2, 0.02}}};
    const auto found = lines(file);
    EXPECT_EQ(recognizer->calls, 1);
    // 144 dpi is two pixels per point: 2 × 612 = 1224 and 2 × 792 = 1584.
    EXPECT_EQ(recognizer->lastSize, (Size{1224, 1584})) << "rendered at 144 dpi";
    ASSERT_EQ(found.size(), 2u) << "a blank string makes no line";
    EXPECT_EQ(found[0].string, "Total: 12");
    EXPECT_FALSE(found[0].isVector);
    // The recogniser's box is taken over as it is.
    EXPECT_DOUBLE_EQ(found[0].rect.x, square.x);
    EXPECT_DOUBLE_EQ(found[0].rect.height, square.height);
    // Height × 0.92 in units of the shorter side.
    EXPECT_NEAR(found[0].relativeSize, square.height * 0.92 * 1584 / 1224, 1e-9);
    EXPECT_EQ(found[0].colorHex, 0xCC2222u);
    // Nothing but white lies under this box, so white is also its darkest pixel and is kept as the
    // ink.
    EXPECT_EQ(found[1].colorHex, 0xFFFFFFu);
    EXPECT_EQ(found[1].backgroundHex, 0xFFFFFFu);

    // The recogniser now throws, and the finder turns that into an empty result instead of passing
    // it on.
    recognizer->fails = true;
    EXPECT_TRUE(lines(file).empty()) << "a failed recognition finds nothing";

    // A null recogniser is allowed: a page without a text layer then has no lines.
    PageTextFinder withoutRecognition(engine, nullptr);
    EXPECT_TRUE(syncWait(withoutRecognition.lines(file, 0, std::nullopt)).empty());
}

TEST_F(PageTextFinderTest, TheEngineRecogniserReadsAScannedPage)
{
    const Path file = home() / "scanned.pdf";
    const auto picture = quillo::test::vision::textImage(1224, 612, {{"Invoice 2026", {120, 200}}},
                                                         quillo::test::vision::kLatinFamily, 72);
    // 1224 pixels over 612 points is 144 dpi, the same scale at which the finder renders the page.
    quillo::test::vision::writeScanPDF(file, {{picture, {612, 306}, 0}});
    // Hides the fixture's finder, so the fake recogniser plays no part in this test.
    PageTextFinder finder(engine, makeEngineTextRecognizer());
    const auto found = syncWait(finder.lines(file, 0, std::nullopt));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].string, "Invoice 2026");
    EXPECT_FALSE(found[0].isVector);
    // Drawn from (120, 200) px of 1224 × 612: the box starts there, as fractions.
    EXPECT_NEAR(found[0].rect.x, 120.0 / 1224, 0.02);
    EXPECT_NEAR(found[0].rect.y, 200.0 / 612, 0.04);
}

// A scanned page with an English line and an Arabic one: read with every
// installed language, both lines are found, the Arabic one in Arabic; read
// without the Arabic model, the Arabic line is no line at all (the page
// keeps it as it is), never Latin letters.
TEST_F(PageTextFinderTest, ALineTheRecogniserCannotReadIsLeftAsItIs)
{
    const auto installed = PDFEngine::supportedRecognitionLanguages();
    // Skipping ends the test here, so a machine without the Arabic data reports a skip and not a
    // failure.
    if (std::find(installed.begin(), installed.end(), "ar-SA") == installed.end())
        GTEST_SKIP() << "needs the Arabic recognition data (scripts/setup installs it)";
    const Path file = home() / "scanned.pdf";
    const std::string arabic = "مرحبا بالعالم";
    auto picture = quillo::test::vision::textImage(1224, 612, {{"Thank you for your order", {120, 160}}},
                                                   quillo::test::vision::kLatinFamily, 56);
    const auto second = quillo::test::vision::textImage(1224, 612, {{arabic, {120, 360}}},
                                                        quillo::test::vision::kArabicFamily, 56);
    // With alpha forced to opaque, the smaller packed value is the darker pixel for greys. Both
    // pictures must have the same size, since one index runs through both.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)  // both on one picture: the darker of the two
        picture.pixels[i] = std::min(picture.pixels[i] | 0xFF000000u, second.pixels[i] | 0xFF000000u);
    quillo::test::vision::writeScanPDF(file, {{picture, {612, 306}, 0}});

    PageTextFinder everyLanguage(engine, makeEngineTextRecognizer());
    auto found = syncWait(everyLanguage.lines(file, 0, std::nullopt));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].string, "Thank you for your order");
    EXPECT_EQ(found[1].string, arabic);

    PageTextFinder englishOnly(engine, makeEngineTextRecognizer({"en-US"}));
    found = syncWait(englishOnly.lines(file, 0, std::nullopt));
    // The message looks at found[1] only after checking the size, because the assertion can also
    // fail with no line at all.
    ASSERT_EQ(found.size(), 1u) << (found.size() > 1 ? found[1].string : "");
    EXPECT_EQ(found[0].string, "Thank you for your order");
}

TEST_F(PageTextFinderTest, RecognisedLinesFollowTheRules)
{
    // The box is already top-left; the size is the box height over the shorter side.
    const auto line = PageTextFinder::line({"Hello", {0.1, 0.18, 0.5, 0.02}}, {1000, 1000}, nullptr);
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->rect.y, 0.18);
    // 0.92 × 0.02 × 1000 / 1000 = 0.0184, with the same factor as for the scanned square.
    EXPECT_NEAR(line->relativeSize, 0.0184, 1e-12);
    // Without a sampler the line gets the default ink and white paper.
    EXPECT_EQ(line->colorHex, 0x111111u);
    EXPECT_EQ(line->backgroundHex, 0xFFFFFFu);
    // A string that is blank after trimming gives no line, just as in the full search.
    EXPECT_FALSE(PageTextFinder::line({"\n", {0.1, 0.1, 0.1, 0.1}}, {1000, 1000}, nullptr));
}

TEST_F(PageTextFinderTest, WithoutARenderingTextLayerLinesGetTheDefaultColours)
{
    const Path file = home() / "plain.pdf";
    quillo::test::pdf::writeTextPDF(file, std::vector<std::string>{"Some words\nMore words"});
    const auto document = pdfdoc::Document::open(file);
    // Calls the text-layer step directly with no sampler, so the colours cannot come from a
    // picture.
    const auto found = PageTextFinder::vectorLines(*document->page(0), nullptr);
    ASSERT_EQ(found.size(), 2u);
    for (const auto& l : found) {
        EXPECT_EQ(l.colorHex, 0x111111u);
        EXPECT_EQ(l.backgroundHex, 0xFFFFFFu);
    }
}

TEST_F(PageTextFinderTest, OpeningFailuresAndMissingPages)
{
    const Path plain = home() / "plain.pdf";
    quillo::test::pdf::writeTextPDF(plain, std::vector<std::string>{"Only page"});
    const Path locked = home() / "locked.pdf";
    quillo::test::pdf::writeEncryptedCopy(plain, locked, "secret", "owner");
    const Path junk = home() / "junk.pdf";
    quillo::test::pdf::writeBytes(junk, std::string("not a PDF at all"));

    // Returns the code of the failure, or nothing if the file could be read. Another type of
    // exception is not caught here and fails the test.
    const auto failure = [&](const Path& file, std::optional<std::string> password) -> std::optional<PDFEngineError> {
        try {
            lines(file, 0, std::move(password));
        } catch (const PDFEngineFailure& f) {
            EXPECT_EQ(f.file(), file);
            return f.code();
        }
        return std::nullopt;
    };
    EXPECT_EQ(failure(junk, std::nullopt), PDFEngineError::cannotOpenDocument);
    // A missing password and a wrong one give the same error, unlike a file that cannot be read as
    // a PDF.
    EXPECT_EQ(failure(locked, std::nullopt), PDFEngineError::documentIsLocked);
    EXPECT_EQ(failure(locked, "wrong"), PDFEngineError::documentIsLocked);
    const auto unlocked = lines(locked, 0, "secret");
    ASSERT_EQ(unlocked.size(), 1u);
    EXPECT_EQ(unlocked[0].string, "Only page");
    EXPECT_EQ(unlocked[0].backgroundHex, 0xFFFFFFu) << "rendered with the same password";
    // A password given for a file that needs none does no harm.
    EXPECT_EQ(lines(plain, 0, "ignored").size(), 1u);
    // A page index outside the document, on either side, gives an empty list and no exception.
    EXPECT_TRUE(lines(plain, 1).empty());
    EXPECT_TRUE(lines(plain, -1).empty());

    const Path empty = home() / "empty.pdf";
    quillo::test::pdf::writeEmptyPDF(empty);
    EXPECT_TRUE(lines(empty).empty()) << "no page check when opening";
}

}  // namespace
}  // namespace quillo::pdf
