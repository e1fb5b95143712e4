/*
 * Checks the way from a photographed page of questions to a printable sheet. The static functions
 * that recognise numbers and group lines are tested on plain values; detection, sheet layout and
 * preview run on generated pictures, with results read back through PDF tools or by decoding
 * pixels. Frames are fractions of the picture, so most expected positions follow from the 400 ×
 * 1000 test photo. The tools qpdf, pdfinfo, pdftoppm and pdfimages have to be available.
 */
#include "quillo/capture/QuestionSetter.h"

#include "quillo/capture/ImagePipeline.h"
#include "quillo/pdf/engine/PDFEngineError.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "tests/platform/vision/fixtures/TextImages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillo::capture {
namespace {

using Bytes = std::vector<std::uint8_t>;
using concurrency::syncWait;
using test::runTool;

// Makes a recognised line at a fixed left edge and width, so grouping can depend only on the text,
// the vertical position and the height.
pdf::RecognizedText line(std::string text, double y, double height = 0.04)
{
    return {std::move(text), 0.9f, {0.1, y, 0.6, height}};
}

TEST(QuestionSetter, KnowsAQuestionNumberWhenALineOpensWithOne)
{
    // A number needs a closing mark and at most two digits: "[12]" passes, while "123." and a bare
    // "42" do not. Leading white space is skipped, and digits of other scripts and circled numbers
    // count too.
    const struct {
        const char* line;
        bool numbered;
    } cases[] = {
        {"1. What is two plus two?", true},
        {"2) Name a colour", true},
        {"(3) Explain", true},
        {"[12] Compare", true},
        {"4\u3001Describe", true},
        {"  \t7: Tabs and spaces first", true},
        {"\u0663. Arabic-Indic digit", true},
        {"\u2460. Circled number", true},
        {"123. Three digits", false},
        {"42", false},
        {"Q1. A letter first", false},
        {"1 - no mark", false},
        {"", false},
        {" \t ", false},
        {"(", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuestionSetter::startsWithNumber(c.line), c.numbered) << c.line;
}

TEST(QuestionSetter, GroupsLinesIntoBlocksByNumberAndGap)
{
    // Evenly spaced: the unnumbered second line joins the first question.
    auto items = QuestionSetter::groupQuestions(
        {line("2) Second question", 0.20), line("1. First question", 0.10), line("continues here", 0.15)});
    ASSERT_EQ(items.size(), 2u);
    // The frame is the union of both lines: from 0.10 to 0.15 + 0.04 = 0.19, hence a height of
    // 0.09.
    EXPECT_EQ(items[0], (QuestionItem{1, "1. First question continues here", {0.1, 0.10, 0.6, 0.09}, true}));
    EXPECT_EQ(items[1].id, 2);
    EXPECT_EQ(items[1].text, "2) Second question");
    EXPECT_TRUE(items[1].startedWithNumber);

    // A gap of more than 1.4 line heights (0.04) opens a block without a number.
    items = QuestionSetter::groupQuestions({line("1. Read the text", 0.10), line("A paragraph", 0.14 + 0.057)});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[1].startedWithNumber);
    items = QuestionSetter::groupQuestions({line("1. Read the text", 0.10), line("still the same", 0.14 + 0.055)});
    EXPECT_EQ(items.size(), 1u);

    EXPECT_TRUE(QuestionSetter::groupQuestions({}).empty());
}

class QuestionSheetTest : public test::HomeTest {
protected:
    // Created after the HomeTest base, as members always follow base classes. Keep it in the
    // fixture rather than in a static, which would be created outside the test's own home.
    QuestionSetter setter{storage::FileStore::fromEnvironment()};

    // A white photo of 400 × 1000 pixels with a black band of the given rows.
    static Bytes photo(int bandTop = 200, int bandHeight = 100)
    {
        imaging::Image image(400, 1000);
        std::fill(image.pixels.begin(), image.pixels.end(), 0xFFFFFFFFu);
        for (int y = bandTop; y < bandTop + bandHeight; ++y)
            for (int x = 50; x < 350; ++x)
                image.at(x, y) = 0xFF000000u;
        return imaging::encodePNG(image).value();
    }

    // Returns −1 when the tool prints no page count, which no expected value matches. The 6 is the
    // length of "Pages:", and stoi skips the blanks that follow.
    static int pageCount(const std::filesystem::path& pdf)
    {
        const auto info = runTool({"pdfinfo", pdf.string()});
        const auto at = info.output.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.output.substr(at + 6));
    }
};

TEST_F(QuestionSheetTest, LaysBlocksOutWithWritingSpaceAndARule)
{
    // The band of rows 200–299 (plus 1 % padding: 4 pixels each side) as one item.
    const QuestionItem item{1, "1. Band", {0.125, 0.2, 0.75, 0.1}, true};
    const auto pdf = syncWait(setter.composeSheet(photo(), {item}, PaperSize::a4, "Questions", 1));
    EXPECT_EQ(pdf.filename(), "Questions.pdf");
    const auto check = runTool({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(pageCount(pdf), 1);
    const auto info = runTool({"pdfinfo", pdf.string()});
    EXPECT_NE(info.output.find("595 x 842 pts"), std::string::npos) << info.output;

    // At 72 dpi a point is a pixel: the crop (308 × 108) sits at (42, 42), the
    // rule 65 % down the writing space: 42 + 108 + 0.65 × 108 ≈ 220.
    const auto png = home() / "sheet";
    ASSERT_EQ(runTool({"pdftoppm", "-r", "72", "-gray", "-png", "-singlefile", pdf.string(), png.string()}).exitCode, 0);
    std::ifstream in(png.string() + ".png", std::ios::binary);
    const Bytes data{std::istreambuf_iterator<char>(in), {}};
    const auto page = imaging::decode(data).value();
    const auto grey = [&](int x, int y) { return static_cast<int>(page.at(x, y) & 0xFF); };
    EXPECT_LT(grey(200, 100), 40);   // inside the band
    EXPECT_GT(grey(200, 44), 200);   // the padding above it
    EXPECT_GT(grey(20, 100), 250);   // the margin
    // The search starts at row 160, below the end of the crop at 42 + 108 = 150, so the band
    // cannot be taken for the rule. Column 540 lies right of the crop, which ends at 350, so only
    // a line across the page's width matches all three columns. If none is found, −1 fails the
    // check below.
    int ruleRow = -1;
    for (int y = 160; y < 300 && ruleRow < 0; ++y)
        if (grey(300, y) < 245 && grey(60, y) < 245 && grey(540, y) < 245)
            ruleRow = y;
    EXPECT_NEAR(ruleRow, 220, 1.5);
}

TEST_F(QuestionSheetTest, ATallBlockStartsANewPageAndOutsideItemsAreSkipped)
{
    // The usable height is 842 − 2 × 42 = 758 points.
    const QuestionItem tall{1, "1.", {0, 0, 1, 0.9}, true};  // 400 × 900 pixels: taller than the usable 758
    const QuestionItem outside{2, "2.", {1.5, 1.5, 0.2, 0.2}, true};
    const QuestionItem band{3, "3.", {0.125, 0.2, 0.75, 0.1}, true};
    const auto pdf = syncWait(setter.composeSheet(photo(), {band, outside, tall}, PaperSize::a4, "Tall", 0));
    EXPECT_EQ(pageCount(pdf), 2);
    const auto images = runTool({"pdfimages", "-list", pdf.string()});
    // pdfimages lists the pixel size of the embedded picture, not its size on the page. The crop
    // is 400 × 904: the 4 pixels of padding are cut off at the top, left and right edges of the
    // photo and remain only at the bottom.
    EXPECT_NE(images.output.find("   400   904 "), std::string::npos) << images.output;
}

TEST_F(QuestionSheetTest, Failures)
{
    // Turns the engine's exception into its code, or nullopt when nothing is thrown. Exceptions of
    // other types pass through and fail the test, so it also checks which family of errors is
    // raised.
    const auto failure = [](auto&& run) -> std::optional<pdf::PDFEngineError> {
        try {
            run();
        } catch (const pdf::PDFEngineFailure& f) {
            return f.code();
        }
        return std::nullopt;
    };
    const QuestionItem outside{1, "1.", {2, 2, 0.1, 0.1}, true};
    EXPECT_EQ(failure([&] { syncWait(setter.composeSheet(photo(), {}, PaperSize::a4, "x", 1)); }),
              pdf::PDFEngineError::emptyPageSelection);
    // Items that all lie outside the photo are treated like an empty list, although a single one
    // among valid items is merely skipped.
    EXPECT_EQ(failure([&] { syncWait(setter.composeSheet(photo(), {outside}, PaperSize::a4, "x", 1)); }),
              pdf::PDFEngineError::emptyPageSelection);
    try {
        // The item is outside the photo as well, so this also fixes the order: the photo is
        // decoded before the items are judged.
        syncWait(setter.composeSheet(Bytes{'n', 'o'}, {outside}, PaperSize::a4, "x", 1));
        ADD_FAILURE() << "an unreadable photo was accepted";
    } catch (const ImagePipelineFailure& f) {
        EXPECT_EQ(f.code, ImagePipelineError::unreadableImage);
    }
    try {
        syncWait(setter.previewImage(Bytes{'n', 'o'}, {}, graphics::Color::black()));
        ADD_FAILURE() << "an unreadable photo was accepted";
    } catch (const ImagePipelineFailure& f) {
        EXPECT_EQ(f.code, ImagePipelineError::unreadableImage);
    }
    // Unlike the two calls above, detection reports an unreadable photo as an engine error, so
    // callers have to handle both exception types.
    EXPECT_EQ(failure([&] { syncWait(setter.detectQuestions(Bytes{'n', 'o'}, {"en-US"})); }),
              pdf::PDFEngineError::unreadableImage);
}

TEST_F(QuestionSheetTest, PreviewMarksEachItemInTheTint)
{
    // The frame covers x 200 to 280 and y 500 to 600, with the probe at (240, 550) in its centre.
    const QuestionItem item{1, "1.", {0.5, 0.5, 0.2, 0.1}, true};
    const auto jpeg = syncWait(setter.previewImage(photo(), {item}, graphics::Color::rgb(0xFF0000)));
    const auto image = imaging::decode(jpeg).value();
    ASSERT_EQ(image.width, 400);
    ASSERT_EQ(image.height, 1000);
    // Pixels are 0xAARRGGBB, so a shift of 16 reads red and 8 reads green. Under a red tint red
    // stays full while green falls to 255 × 0.86 ≈ 219; the tolerance allows for JPEG loss.
    const auto channel = [&](int x, int y, int shift) { return static_cast<int>((image.at(x, y) >> shift) & 0xFF); };
    // Inside: white washed with 14 % red. Outside: untouched white.
    EXPECT_GT(channel(240, 550, 16), 240);
    EXPECT_NEAR(channel(240, 550, 8), 255 * 0.86, 6);
    EXPECT_GT(channel(100, 900, 8), 248);
}

TEST_F(QuestionSheetTest, FindsTheQuestionsOfAPhotographedPage)
{
    const auto picture = test::vision::textImage(
        1200, 700,
        {{"1. What is two plus two?", {60, 60}}, {"Show your working.", {60, 130}}, {"2) Name a colour.", {60, 260}}},
        test::vision::kLatinFamily, 40);
    const auto items = syncWait(setter.detectQuestions(imaging::encodePNG(picture).value(), {"en-US"}));
    // The middle line has no number and sits close under the first, so three printed lines become
    // two questions.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "1. What is two plus two? Show your working.");
    EXPECT_EQ(items[1].text, "2) Name a colour.");
    EXPECT_TRUE(items[0].startedWithNumber && items[1].startedWithNumber);
    // The frames must not overlap vertically, or a sheet would show part of one question in the
    // other's crop.
    EXPECT_LT(items[0].frame.y + items[0].frame.height, items[1].frame.y);
}

}  // namespace
}  // namespace quillo::capture
