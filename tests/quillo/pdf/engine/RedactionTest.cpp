/*
 * Checks that a redacted page becomes a single picture with the chosen regions covered, while the
 * other pages are copied with their text. Most tests pass the engine a map from zero-based page
 * index to regions, given as fractions of the page, and then inspect the written file with outside
 * tools: text, fonts, images, pixels and raw bytes. The text recognition and raw byte tests first
 * show that their probe finds the hidden content in the source, so that its later absence means
 * something.
 */
#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/RecognizedText.h"
#include "quillo/pdf/engine/Redaction.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/engine/TextHelpers.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/Tools.h"

#include <sstream>

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;
using quillo::test::haveTool;
using quillo::test::runTool;

const std::vector<std::string> kEnglish{"en-US"};

// The fonts pdffonts lists for one page (1-based).
int fontCount(const std::filesystem::path& file, int page)
{
    const auto n = std::to_string(page);
    const auto result = runTool({"pdffonts", "-f", n, "-l", n, file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    int lines = 0;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);)
        lines += !line.empty();
    // Non-empty lines were counted, so a page without fonts gives 2 - 2 = 0.
    return lines - 2;  // the heading and its rule
}

std::string recognized(const imaging::Image& picture)
{
    std::string all;
    // The newline keeps words of neighbouring lines from running together into a match.
    for (const auto& line : PDFEngine::recognizeText(picture, kEnglish))
        all += line.string + "\n";
    return all;
}

// The top of the page at 200 dpi, where the fixture's text line is.
imaging::Image pageTop(const std::filesystem::path& file, int pageIndex)
{
    const auto page = imaging::decode(PDFEngine::pagePNGData(file, pageIndex, std::nullopt, 200));
    imaging::Image top(page->width, 400);
    // This works as a crop because rows are stored one after another from the top and both
    // pictures have the same width. The page needs at least 400 rows; a 792-point page has 2200 at
    // 200 dpi.
    std::copy_n(page->pixels.begin(), top.pixels.size(), top.pixels.begin());
    return top;
}

// Two pages sharing one resource dictionary that names both pages'
// pictures: 4 × 1 RGB pixels whose bytes spell a marker.
std::string sharedResourcesPDF()
{
    // Position gives the object number: entry i becomes object i + 1, and the references are
    // written by hand to match, so inserting an entry means renumbering. The resources hang on the
    // page tree node and are inherited by both pages. Each /Length must equal its stream: 32 bytes
    // for the drawing operators, 4 × 1 × 3 = 12 for the pixels.
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 5 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
        "<< /XObject << /ImA 8 0 R /ImB 9 0 R >> >>",
        "<< /Length 32 >>\nstream\nq 100 0 0 100 50 50 cm /ImA Do Q\nendstream",
        "<< /Length 32 >>\nstream\nq 100 0 0 100 50 50 cm /ImB Do Q\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Length 12 >>\nstream\nPUBLICIMAGEA\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Length 12 >>\nstream\nHIDDENIMAGEB\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the byte where the object starts. The
        // first is 9, the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // One more than the objects, for the free entry 0 that heads the table: nine objects give ten
    // entries.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::string number = std::to_string(offset);
        // An entry has a fixed length of 20 bytes, with the offset padded to ten digits: 9 becomes
        // 0000000009.
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Root 1 0 R /Size " + std::to_string(objects.size() + 1) + " >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The file with every stream written out uncompressed.
std::string uncompressed(const std::filesystem::path& file)
{
    // Compressed streams would hide a marker from a plain byte search. The final "-" sends the
    // result to standard output.
    return runTool({"qpdf", "--qdf", "--object-streams=disable", file.string(), "-"}).output;
}

class RedactionTest : public EngineTest {
protected:
    void SetUp() override
    {
        three = textPDF("three.pdf", {{"Opening page"}, {"Secret Number 4711"}, {"Closing page"}});
    }
    std::filesystem::path three;
    // Over the second page's line of text: 850 × 176 pixels at 200 dpi.
    const NormalizedRect region{0.05, 0.03, 0.5, 0.08};
};

TEST_F(RedactionTest, aRedactedPageKeepsNothingButItsPicture)
{
    struct Case {
        const char* name;
        RedactionStyle style;
    };
    // Asked for at their weakest: a see-through fill, the smallest blocks,
    // no blur at all.
    const Case cases[] = {
        {"solid", RedactionStyle::solid({1, 0, 0, 0.3})},
        {"pixelate", RedactionStyle::pixelate(1)},
        {"blur", RedactionStyle::blur(0)},
    };
    // The probe has to work on the untouched page first; otherwise a failure to recognise any text
    // would pass for a redaction.
    ASSERT_NE(recognized(pageTop(three, 1)).find("Secret"), std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto redacted = syncWait(engine.redact(three, {{1, {region}}}, c.style, 200, c.name, std::nullopt));
        expectQpdfCheck(redacted);
        const auto pages = toolPages(redacted);
        ASSERT_EQ(pages.size(), 3u);
        EXPECT_EQ(pages[1].size, (graphics::Size{612, 792}));
        EXPECT_EQ(toolPageTexts(redacted), (std::vector<std::string>{"Opening page", "", "Closing page"}));
        EXPECT_EQ(fontCount(redacted, 2), 0);
        // The first page still has its fonts, so it was copied and not turned into a picture.
        EXPECT_GT(fontCount(redacted, 1), 0);
        const auto images = toolImages(redacted);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].page, 2);
        // 612 / 72 × 200 = 1700, and 792 / 72 × 200 = 2200 for the height.
        EXPECT_EQ(images[0].width, 1700);
        EXPECT_EQ(images[0].height, 2200);
        // Nothing of the hidden line can be read back from the picture.
        const std::string read = recognized(pageTop(redacted, 1));
        EXPECT_EQ(read.find("Secret"), std::string::npos) << read;
        EXPECT_EQ(read.find("4711"), std::string::npos) << read;
    }
}

TEST_F(RedactionTest, aSolidRegionIsUniformlyTheOpaqueFill)
{
    if (!haveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const auto redacted = syncWait(
        engine.redact(three, {{1, {region}}}, RedactionStyle::solid({1, 0, 0, 0.3}), 200, "Solid", std::nullopt));
    const auto prefix = (home() / "extracted").string();
    ASSERT_EQ(runTool({"pdfimages", "-png", "-f", "2", "-l", "2", redacted.string(), prefix}).exitCode, 0);
    // pdfimages numbers its files from 000, and page 2 holds a single picture.
    const std::string picture = prefix + "-000.png";
    // Gives the number of distinct colours in the crop, then its first pixel as RGB from 0 to 255.
    // With a count of 1, that pixel speaks for the whole crop.
    auto describe = [&](const std::string& crop) {
        return runTool({"convert", picture, "-crop", crop, "+repage", "-format",
                        "%k %[fx:int(255*p{0,0}.r+0.5)],%[fx:int(255*p{0,0}.g+0.5)],%[fx:int(255*p{0,0}.b+0.5)]",
                        "info:"})
            .output;
    };
    // The region exactly: 0.05 × 1700, 0.03 × 2200, 0.5 × 1700, 0.08 × 2200.
    EXPECT_EQ(describe("850x176+85+66"), "1 255,0,0");
    // Beside it the page is still drawn: the fixture's square in the corner.
    EXPECT_EQ(describe("100x100+10+2080"), "1 204,34,34");
}

TEST_F(RedactionTest, theFloorsAndTheOpaqueFill)
{
    // The floor seen here is a quarter of the shorter side: 176 / 4 = 44 replaces 1, while 60 is
    // above it and stays. For tiny regions a fixed minimum takes over: 4 / 4 = 1 becomes 2 for
    // pixelate, and 2 / 4 = 0.5 becomes 1 for blur.
    EXPECT_DOUBLE_EQ(RedactionStyle::pixelate(1).effectiveAmount(850, 176), 44);
    EXPECT_DOUBLE_EQ(RedactionStyle::pixelate(60).effectiveAmount(850, 176), 60);
    EXPECT_DOUBLE_EQ(RedactionStyle::pixelate(0).effectiveAmount(4, 4), 2);
    EXPECT_DOUBLE_EQ(RedactionStyle::blur(0).effectiveAmount(2, 100), 1);
    EXPECT_DOUBLE_EQ(RedactionStyle::blur(3).effectiveAmount(40, 100), 10);
    EXPECT_EQ(RedactionStyle::solid({0.2, 0.4, 0.6, 0.1}).effectiveColor(), (graphics::Color{0.2, 0.4, 0.6, 1}));
}

TEST_F(RedactionTest, thePictureIsTheUprightPageAtTheResolution)
{
    const auto turned = textPDF("turned.pdf", {{"Sideways", {612, 792}, 90}});
    struct Case {
        const char* name;
        std::filesystem::path file;
        double dpi;
        graphics::Size points;
        int width, height;
    };
    // At 72 dpi one pixel covers one point. The turned page is measured as displayed: 792 / 72 ×
    // 100 = 1100 wide and 612 / 72 × 100 = 850 high.
    const Case cases[] = {
        {"below 72 dpi renders at 72", three, 36, {612, 792}, 612, 792},
        {"200 dpi", three, 200, {612, 792}, 1700, 2200},
        {"a turned page is drawn upright", turned, 100, {792, 612}, 1100, 850},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PDFEngine::openDocument(c.file, std::nullopt);
        const std::vector<NormalizedRect> regions{{0, 0, 0.1, 0.1}};
        const auto one = engine.redactedPage(*document->page(0), regions, RedactionStyle::solid({0, 0, 0, 1}), c.dpi);
        ASSERT_EQ(one->pageCount(), 1);
        const auto page = one->page(0);
        // For the turned page, no rotation remains while the displayed size has its sides swapped,
        // so the turn is in the picture itself.
        EXPECT_EQ(page->rotation(), 0);
        EXPECT_EQ(PDFGeometry::displaySize(*page), c.points);
        EXPECT_TRUE(nilIfBlank(page->text()) == std::nullopt);
        const auto written = file(std::string(c.name) + ".pdf");
        ASSERT_TRUE(one->write(written));
        const auto images = toolImages(written);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].width, c.width);
        EXPECT_EQ(images[0].height, c.height);
    }
}

TEST_F(RedactionTest, regionsOfPagesTheDocumentLacksOrEmptyListsChangeNothing)
{
    std::vector<double> progress;
    // Page 0 has an empty list and pages 5 and -1 do not exist, so nothing qualifies, yet the call
    // writes a copy instead of failing.
    const auto redacted = syncWait(engine.redact(three, {{0, {}}, {5, {region}}, {-1, {region}}},
                                                 RedactionStyle::solid({0, 0, 0, 1}), 200, "Same", std::nullopt,
                                                 [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(toolPageTexts(redacted), (std::vector<std::string>{"Opening page", "Secret Number 4711", "Closing page"}));
    EXPECT_TRUE(toolImages(redacted).empty());
    // The three pages take the progress to 0.95, and a last report of 1.0 makes four.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_NEAR(progress[2], 0.95, 1e-9);
    EXPECT_DOUBLE_EQ(progress[3], 1.0);
    ASSERT_EQ(stamps().size(), 1u);
    EXPECT_EQ(stamps()[0].file, redacted);

    // A map with no entries at all is refused, unlike the one above, whose entries merely match
    // nothing.
    auto failure = failureOf([&] {
        syncWait(engine.redact(three, {}, RedactionStyle::blur(4), 200, "None", std::nullopt));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, PDFEngineFailure::emptyPageSelection());
    const auto locked = file("locked.pdf");
    fx::writeEncryptedCopy(three, locked, "user", "owner");
    failure = failureOf([&] {
        syncWait(engine.redact(locked, {{0, {region}}}, RedactionStyle::blur(4), 200, "Locked", std::nullopt));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::documentIsLocked, locked));
    const auto unlocked = syncWait(engine.redact(locked, {{0, {region}}}, RedactionStyle::blur(4), 200, "Unlocked", "user"));
    // Read with the source's user password, because the output keeps the protection of its source.
    EXPECT_EQ(toolPageTexts(unlocked, "user"), (std::vector<std::string>{"", "Secret Number 4711", "Closing page"}));
    EXPECT_EQ(runTool({"qpdf", "--requires-password", unlocked.string()}).exitCode, 0) << "still protected";
}

TEST_F(RedactionTest, copiedPagesDoNotCarryTheRedactedPagesPictures)
{
    const auto shared = file("shared.pdf");
    fx::writeBytes(shared, sharedResourcesPDF());
    ASSERT_NE(uncompressed(shared).find("HIDDENIMAGEB"), std::string::npos);
    // The picture spans 50 to 150 of 200 points, or 0.25 to 0.75, so a region from 0.2 to 0.8
    // covers it. At 72 dpi the 200-point page becomes a picture 200 pixels wide, easy to tell from
    // the 4-pixel original.
    const auto redacted = syncWait(engine.redact(shared, {{1, {{0.2, 0.2, 0.6, 0.6}}}},
                                                 RedactionStyle::solid({0, 0, 0, 1}), 72, "Shared", std::nullopt));
    const std::string written = uncompressed(redacted);
    EXPECT_NE(written.find("PUBLICIMAGEA"), std::string::npos);
    // The first page inherits a dictionary that names both pictures, so copying it whole would
    // carry the hidden one along.
    EXPECT_EQ(written.find("HIDDENIMAGEB"), std::string::npos);
    const auto images = toolImages(redacted);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].page, 1);
    EXPECT_EQ(images[0].width, 4);
    EXPECT_EQ(images[1].page, 2);
    EXPECT_EQ(images[1].width, 200);
}

TEST_F(RedactionTest, cancellingMidwayLeavesNoOutput)
{
    const auto five = textPDF("five.pdf", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    int calls = 0;
    EXPECT_THROW(syncWait(concurrency::taskFrom([&]() -> Task<void> {
                     // The token belongs to the task that awaits the redaction, so cancelling it
                     // from the progress callback stops the work being waited for.
                     const auto token = co_await concurrency::currentCancellation();
                     RedactionRegions regions;
                     for (int i = 0; i < 5; ++i)
                         regions[i] = {region};
                     co_await engine.redact(five, regions, RedactionStyle::pixelate(8), 100, "Cancelled", std::nullopt,
                                            [&](double) {
                                                // After the first page is done.
                                                ++calls;
                                                token.cancel();
                                            });
                 })),
                 concurrency::CancellationError);
    // The second page never gets to report, and neither an output file nor a stamp may remain.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fileNamesIn(workspace()).empty());
    EXPECT_TRUE(stamps().empty());
}

}  // namespace
}  // namespace quillo::pdf::test
