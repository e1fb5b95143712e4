/*
 * Runs the engine calls that add pages or change their size, and reads each output back with tools
 * outside the engine, so that its own reader never vouches for its writer. A test usually has a
 * small source PDF written, waits for the engine's asynchronous call with syncWait, passes the
 * resulting file to expectQpdfCheck and then compares page sizes, rotations and words. Refused
 * input goes through failureOf, which hands back the failure so that its code can be compared. The
 * ruling and the paper tables need no engine and are called directly. Sizes are in points, and the
 * tool helpers that take a page count from 1.
 */
#include "quillo/pdf/engine/BlankPages.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PaperFit.h"
#include "quillo/pdf/engine/PaperSize.h"

#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;

class BlankPagesTest : public EngineTest { };

// The page count is clamped, not refused: 0 and -4 both give one page and 51 gives 50. A bad page
// size, by contrast, fails the call.
TEST_F(BlankPagesTest, blankDocumentsHaveOneToFiftyPages)
{
    struct Case {
        const char* name;
        int count;
        int want;
    };
    for (const auto& c : {Case{"none asked", 0, 1}, Case{"negative", -4, 1}, Case{"three", 3, 3}, Case{"too many", 51, 50}}) {
        SCOPED_TRACE(c.name);
        // The pages are ruled, yet the text check below expects an empty string: the ruling must
        // be drawn as graphics and the title must not appear on the page.
        const auto blank = syncWait(engine.makeBlankDocument({595, 842}, c.count, PageRuling::lined, "Notes"));
        expectQpdfCheck(blank);
        const auto pages = toolPages(blank);
        ASSERT_EQ(static_cast<int>(pages.size()), c.want);
        EXPECT_EQ(pages.front().size, (graphics::Size{595, 842}));
        EXPECT_EQ(toolPageText(blank, 1), "");
    }
    ASSERT_FALSE(stamps().empty());
    EXPECT_EQ(stamps().back().creator, std::optional<std::string>("Quillo"));

    // Each size has one bad side: too narrow, zero, not a number, or far too large. The NaN case
    // matters because every ordered comparison with NaN is false, so a plain "smaller than the
    // least" test would let it through.
    for (const graphics::Size size : {graphics::Size{20, 842}, graphics::Size{595, 0}, graphics::Size{std::nan(""), 842},
                                      graphics::Size{595, 1e9}}) {
        const auto failure = failureOf([&] { syncWait(engine.makeBlankDocument(size, 1, PageRuling::plain, "Bad")); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code(), PDFEngineError::noInputProvided);
    }
}

// Counts the runs of tinted pixels along a column (or a row): one per line
// or dot the ruling drew across it.
int runsAcross(const imaging::Image& image, int at, bool column)
{
    // A run starts where a tinted pixel follows a white one, so a line two pixels thick or blurred
    // by smoothing still counts once. Starting outside a run means that a mark touching the first
    // pixel is counted too.
    int runs = 0;
    bool inside = false;
    const int n = column ? image.height : image.width;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = column ? image.at(at, i) : image.at(i, at);
        // The mask drops the top byte, and anything short of pure white counts as tinted, so even
        // a pale ruling is found.
        const bool tinted = (p & 0xFFFFFF) != 0xFFFFFF;
        if (tinted && !inside)
            ++runs;
        inside = tinted;
    }
    return runs;
}

TEST(PageRulingDrawing, drawsTheLinesGridAndDotsOfTheTable)
{
    // At one pixel per point, on an A4 page.
    auto draw = [](PageRuling ruling) {
        // One pixel per point lets the table's positions serve directly as pixel columns and rows.
        // The counts rely on an untouched bitmap reading as white, which the plain ruling's 0 runs
        // confirm.
        graphics::BitmapContext bitmap(595, 842);
        drawRuling(ruling, bitmap.canvas(), {595, 842});
        return bitmap.image();
    };
    const auto lined = draw(PageRuling::lined);
    // Column 300 lies well between the side margins and so crosses each of the 39 lines once. The
    // margins mirror each other: 595 - 31.75 = 563.25.
    EXPECT_EQ(runsAcross(lined, 300, true), 39);
    EXPECT_EQ(runsAcross(lined, 30, true), 0);   // left of the margin at 31.75
    EXPECT_EQ(runsAcross(lined, 565, true), 0);  // right of 563.25
    const auto grid = draw(PageRuling::grid);
    // A column or row that lay on a grid line would be one long run, so both probes are at 7, away
    // from the lines. The counts agree with a step of about 14.17 points: 842 / 14.17 is 59.4 and
    // 595 / 14.17 is just under 42, giving 59 and 41.
    EXPECT_EQ(runsAcross(grid, 7, true), 59);    // between the first two vertical lines
    EXPECT_EQ(runsAcross(grid, 7, false), 41);
    const auto dotted = draw(PageRuling::dotted);
    EXPECT_EQ(runsAcross(dotted, 14, false), 41);  // the first row of dots, y = 14.17
    EXPECT_EQ(runsAcross(dotted, 14, true), 59);
    const auto plain = draw(PageRuling::plain);
    EXPECT_EQ(runsAcross(plain, 300, true), 0);

    // Raw values are matched with their case; an unknown one gives nullopt, not a default ruling.
    EXPECT_EQ(pageRulingFromRawValue("dotted"), PageRuling::dotted);
    EXPECT_EQ(pageRulingFromRawValue("Dotted"), std::nullopt);
}

// With no size given, the new page copies the one before its place, or the first page when it goes
// in front. The index is clamped to the document: -3 acts as 0, and 9 acts as 5 in a file of five
// pages.
TEST_F(BlankPagesTest, insertedPagesAreSizedLikeThePageBefore)
{
    // The pages next to the tested places have different sizes, so a blank that copied the wrong
    // neighbour would show. At index 2 the page before is P2, hence 500 by 600.
    const auto five = textPDF("five.pdf", {{"P1", {300, 400}}, {"P2", {500, 600}}, {"P3"}, {"P4"}, {"P5", {700, 300}}});
    struct Case {
        const char* name;
        int index;
        int blankAt;  // 0-based in the output
        graphics::Size size;
    };
    const Case cases[] = {
        {"at the front", 0, 0, {300, 400}},
        {"before the front", -3, 0, {300, 400}},
        {"in the middle", 2, 2, {500, 600}},
        {"past the end", 9, 5, {700, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = syncWait(engine.insertBlankPage(five, c.index, std::nullopt, "Inserted"));
        expectQpdfCheck(out);
        const auto texts = toolPageTexts(out);
        ASSERT_EQ(texts.size(), 6u);
        EXPECT_EQ(texts[static_cast<std::size_t>(c.blankAt)], "");
        // With the blank taken out, the five old pages must still be there in their old order.
        std::vector<std::string> rest;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (static_cast<int>(i) != c.blankAt)
                rest.push_back(texts[i]);
        EXPECT_EQ(rest, (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5"}));
        EXPECT_EQ(toolPages(out)[static_cast<std::size_t>(c.blankAt)].size, c.size);
    }
    // A page of 612 by 792 with a rotation of 90 is seen as 792 by 612. The blank takes the size
    // as seen and has no rotation of its own.
    const auto turned = textPDF("turned.pdf", {{"Sideways", {612, 792}, 90}});
    const auto out = syncWait(engine.insertBlankPage(turned, 1, std::nullopt, "AfterTurned"));
    const auto pages = toolPages(out);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].size, (graphics::Size{792, 612}));
    EXPECT_EQ(pages[1].rotation, 0);
}

// Each readable picture becomes one page after the existing ones, and an unreadable one among them
// is passed over: two pages plus two of the three pictures make four.
TEST_F(BlankPagesTest, appendedPicturesBecomePagesOfTheirOwnSize)
{
    const auto two = textPDF("two.pdf", {{"Alpha"}, {"Bravo"}});
    const std::vector<std::vector<std::uint8_t>> pictures{fx::makeJPEG(300, 400), {'n', 'o', 'p', 'e'}, fx::makePNG(100, 50)};
    const auto out = syncWait(engine.appendImages(pictures, two, std::nullopt, "Appended"));
    expectQpdfCheck(out);
    const auto pages = toolPages(out);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(toolPageText(out, 1), "Alpha");
    // Pixels turn into points at 150 to the inch, a factor of 0.48: 300 by 400 pixels become 144
    // by 192 points, and a width of 100 becomes 48.
    EXPECT_NEAR(pages[2].size.width, 144, 0.01);
    EXPECT_NEAR(pages[2].size.height, 192, 0.01);
    EXPECT_NEAR(pages[3].size.width, 48, 0.01);
    EXPECT_EQ(toolImages(out).size(), 2u);

    // When no picture at all can be read the call fails and names a file, unlike the mixed list
    // above. An empty list is a different failure, noInputProvided.
    auto failure = failureOf([&] { syncWait(engine.appendImages({{'x'}, {'y'}}, two, std::nullopt, "None")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), PDFEngineError::unreadableImage);
    EXPECT_EQ(failure->file().filename(), "added-1 2.img");  // the first picture's file of this call
    failure = failureOf([&] { syncWait(engine.appendImages({}, two, std::nullopt, "None")); });
    EXPECT_EQ(failure->code(), PDFEngineError::noInputProvided);

    // Giving the password does not help here: an encrypted document is still refused as locked,
    // and the failure carries its path.
    fx::writeEncryptedCopy(two, file("locked.pdf"), "pw", "owner");
    failure = failureOf([&] { syncWait(engine.appendImages(pictures, file("locked.pdf"), std::string("pw"), "Locked")); });
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::documentIsLocked, file("locked.pdf")));
}

TEST(PaperSizeValues, followTheTable)
{
    struct Case {
        PaperSize size;
        const char* raw;
        const char* title;
        const char* label;
        graphics::Size points;
    };
    // The points are whole numbers rounded from the real measure: 297 mm is 297 / 25.4 * 72 =
    // 841.89, so A4 is 842 high. Page comparisons elsewhere depend on these rounded values.
    const Case cases[] = {
        {PaperSize::a3, "a3", "A3", "297 × 420 mm", {842, 1191}},
        {PaperSize::a4, "a4", "A4", "210 × 297 mm", {595, 842}},
        {PaperSize::a6, "a6", "A6", "105 × 148 mm", {298, 420}},
        {PaperSize::letter, "letter", "Letter", "216 × 279 mm", {612, 792}},
        {PaperSize::executive, "executive", "Executive", "184 × 267 mm", {522, 756}},
        {PaperSize::fourBySix, "fourBySix", "4 × 6 in", "102 × 152 mm", {288, 432}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.size), c.raw);
        EXPECT_EQ(paperSizeFromRawValue(c.raw), c.size);
        EXPECT_EQ(title(c.size), c.title);
        EXPECT_EQ(dimensionLabel(c.size), c.label);
        EXPECT_EQ(pointSize(c.size), c.points);
    }
    EXPECT_EQ(paperSizeFromRawValue("A4"), std::nullopt);
    // The list of page sizes is shorter than the enum: fourBySix has a raw value and a title but
    // is not offered there.
    const auto pickers = pageSizes();
    EXPECT_EQ(pickers.size(), 8u);
    EXPECT_EQ(std::count(pickers.begin(), pickers.end(), PaperSize::fourBySix), 0);
    // The stored value and the shown title are spelt differently, so one cannot stand in for the
    // other.
    EXPECT_EQ(paperFitFromRawValue("center"), PaperFit::center);
    EXPECT_EQ(paperFitFromRawValue("centre"), std::nullopt);
    EXPECT_EQ(title(PaperFit::center), "Centre");
    EXPECT_EQ(detail(PaperFit::fill), "Fills the sheet; edges may be cropped.");
}

class PaperFittingTest : public EngineTest { };

TEST_F(PaperFittingTest, pagesTakeTheSheetInTheirOrientation)
{
    // Orientation follows the page as seen: the turned page counts as wide and gets a landscape
    // sheet, while the square one falls to portrait.
    const auto mixed = textPDF("mixed.pdf", {{"Tall", {595.28, 841.89}},
                                             {"Wide", {842, 595}},
                                             {"Square", {500, 500}},
                                             {"Turned", {612, 792}, 90}});
    struct Case {
        const char* name;
        PaperSize size;
        std::vector<graphics::Size> sheets;
    };
    const Case cases[] = {
        {"letter", PaperSize::letter, {{612, 792}, {792, 612}, {612, 792}, {792, 612}}},
        {"a5", PaperSize::a5, {{420, 595}, {595, 420}, {420, 595}, {595, 420}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> progress;
        const auto out = syncWait(engine.fitToPaper(mixed, c.size, PaperFit::fit, 0, "Fitted", std::nullopt,
                                                    [&](double f) { progress.push_back(f); }));
        expectQpdfCheck(out);
        const auto pages = toolPages(out);
        ASSERT_EQ(pages.size(), c.sheets.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].size, c.sheets[i]);
            EXPECT_EQ(pages[i].rotation, 0);
        }
        EXPECT_EQ(toolPageTexts(out), (std::vector<std::string>{"Tall", "Wide", "Square", "Turned"}));
        // Four pages give five reports: the fourth stands at 0.95, and exactly 1 comes last.
        ASSERT_EQ(progress.size(), 5u);
        EXPECT_NEAR(progress[3], 0.95, 1e-9);
        EXPECT_DOUBLE_EQ(progress[4], 1.0);
        EXPECT_TRUE(toolImages(out).empty());  // still vectors
    }
}

TEST_F(PaperFittingTest, placementScalesAndCentresTheContent)
{
    const auto a4 = textPDF("a4.pdf", {{"Marker", {595.28, 841.89}}});
    const auto source = toolWords(a4, 1);
    ASSERT_EQ(source.size(), 1u);
    struct Case {
        const char* name;
        PaperFit fit;
        double margin;
        double scale;
    };
    // Fit takes the smaller of 612 / 595.28 = 1.0281 and 792 / 841.89 = 0.9407, and fill the
    // larger. A margin of 36 takes 72 off both sides of the sheet before the division, and there
    // the height decides again.
    const Case cases[] = {
        {"fit", PaperFit::fit, 0, 0.9407},
        {"fill", PaperFit::fill, 0, 1.0281},
        {"fit in a margin", PaperFit::fit, 36, (792 - 72) / 841.89},
        {"centre ignores the margin for the scale", PaperFit::center, 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = syncWait(engine.fitToPaper(a4, PaperSize::letter, c.fit, c.margin, "Placed", std::nullopt));
        const auto words = toolWords(out, 1);
        ASSERT_EQ(words.size(), 1u);
        // The leftover space is halved on each side. For fit, left is (612 - 559.98) / 2 = 26 and
        // top is 0; for fill, top is about -36.8, which means the content runs over the edge and
        // is cropped.
        const double left = (612 - 595.28 * c.scale) / 2, top = (792 - 841.89 * c.scale) / 2;
        EXPECT_NEAR(words[0].box.minX(), left + source[0].box.minX() * c.scale, 0.5);
        EXPECT_NEAR(words[0].box.minY(), top + source[0].box.minY() * c.scale, 0.5);
        EXPECT_NEAR(words[0].box.width, source[0].box.width * c.scale, 0.5);
    }
}

TEST_F(PaperFittingTest, aMarginOfHalfTheSheetFails)
{
    const auto one = textPDF("one.pdf", {{"One"}});
    // The sheet is 612 wide, so a margin of 306 on both sides leaves no width at all; 305 leaves 2
    // points.
    for (const double margin : {306.0, 400.0, std::nan("")}) {
        SCOPED_TRACE(margin);
        const auto failure = failureOf([&] {
            syncWait(engine.fitToPaper(one, PaperSize::letter, PaperFit::fit, margin, "Bad", std::nullopt));
        });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code(), PDFEngineError::noInputProvided);
    }
    // Just under half still draws the page, upright and small.
    const auto out = syncWait(engine.fitToPaper(one, PaperSize::letter, PaperFit::fit, 305, "Tiny", std::nullopt));
    EXPECT_EQ(toolPages(out).size(), 1u);
}

}  // namespace
}  // namespace quillo::pdf::test
