/*
 * Checks the camera screen's layout arithmetic, wording and mode rules as plain function calls: no
 * window, camera or clock takes part. Each test feeds literal inputs to the functions and compares
 * the result with figures worked out beforehand, mostly through a local table of cases walked in a
 * loop. The tests share no state, so they can run in any order. Geometry is in points with y
 * growing downwards, while a timestamp's place is kept as fractions of the area it stands in.
 */
#include "quillo/camera/CameraChrome.h"

#include <gtest/gtest.h>

namespace quillo::camera {
namespace {

using capture::CameraStatus;
using capture::CaptureMode;
using capture::CardTemplate;

// Uses EXPECT rather than ASSERT, so one wrong rectangle reports all of its sides at once. A
// failure is located in this helper, not at the caller, which is why the table loop that calls it
// sets a trace with the case's name.
void expectRect(const Rect& r, double x, double y, double w, double h)
{
    // To the tenth of a point the figures are given in.
    EXPECT_NEAR(r.x, x, 0.06);
    EXPECT_NEAR(r.y, y, 0.06);
    EXPECT_NEAR(r.width, w, 0.06);
    EXPECT_NEAR(r.height, h, 0.06);
}

TEST(CameraChromeTest, TheSilhouetteStandsInTheIDPhotoFrame)
{
    // The area is 366 × 488. The frame is centred in it: (366 − 314.8) / 2 = 25.6 from the side
    // and (488 − 404.7) / 2 ≈ 41.6 from the top.
    const auto g = portraitSilhouette(kViewfinderIDPhoto, kViewfinderReferenceHeightMM, 366, 488);
    expectRect(g.frame, 25.6, 41.6, 314.8, 404.7);
    EXPECT_NEAR(g.stackTop, 125.1, 0.05);
    expectRect(g.head, 97.4, 153.4, 171.2, 237.8);
    // The shoulders begin where the head ends: 153.4 + 237.8 = 391.2.
    EXPECT_NEAR(g.shoulders.y, 391.2, 0.05);
    // The area ends at 488, so the lowest 41.8 points of the shoulders are cut off by it. Clamping
    // them to the area would break the figure.
    EXPECT_NEAR(g.shoulders.y + g.shoulders.height, 529.8, 0.05) << "past the bottom of the area";
    // The shoulders start beside the neck and end near the frame's sides.
    EXPECT_NEAR(g.leftShoulder[0].x, g.frame.x + g.frame.width / 2 - 0.55 * 0.3 * g.frame.width, 1e-9);
    // 0.94 of the frame's width puts this end at about 321.5, some 19 points inside the frame's
    // right side at 340.4.
    EXPECT_NEAR(g.rightShoulder[3].x, g.frame.x + 0.94 * g.frame.width, 1e-9);
    EXPECT_DOUBLE_EQ(g.leftShoulder[3].y, g.shoulders.y + g.shoulders.height);

    // A photo as tall as the reference height or taller: the full head fraction.
    const auto tall = portraitSilhouette({50, 70, 0.6}, 70, 366, 488);
    EXPECT_NEAR(tall.head.height, 0.6 * tall.frame.height, 1e-9);
    const auto taller = portraitSilhouette({50, 90, 0.6}, 70, 366, 488);
    // At 90 mm against a reference of 70 the head still takes 0.6 of the frame: the fraction does
    // not grow past its full value.
    EXPECT_NEAR(taller.head.height, 0.6 * taller.frame.height, 1e-9);
    // A height of 1 mm or less divides by one: the width is the aspect.
    const auto flat = portraitSilhouette({0.5, 1, 0.7}, 70, 366, 488);
    EXPECT_NEAR(flat.frame.width / flat.frame.height, 0.5, 1e-9);
    // A landscape area: the frame fits the height.
    const auto wide = portraitSilhouette(kViewfinderIDPhoto, 70, 1000, 400);
    // In 1000 × 400 the height is the tighter side, so the frame is 336 high, and its width
    // follows from the photo's aspect.
    EXPECT_NEAR(wide.frame.height, 0.84 * 400, 1e-9);
}

// Two independent flags make four cases. The split direction decides where the two letters and the
// line stand; the order decides only which letter comes first, so the cases with the same split
// share all their points.
TEST(CameraChromeTest, TheBookGuidePlacesItsLettersBySplitAndOrder)
{
    struct Case {
        bool horizontal, reversed;
        Point first, second;
        const char* firstLetter;
        Point splitFrom, splitTo;
    };
    // 400 × 600: the working rectangle is (18, 18, 364, 564).
    const Case cases[] = {
        {false, false, {109, 300}, {291, 300}, "A", {200, 18}, {200, 582}},
        {false, true, {109, 300}, {291, 300}, "B", {200, 18}, {200, 582}},
        {true, false, {200, 159}, {200, 441}, "A", {18, 300}, {382, 300}},
        {true, true, {200, 159}, {200, 441}, "B", {18, 300}, {382, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.horizontal) + std::to_string(c.reversed));
        const auto g = bookSpread(c.horizontal, c.reversed, 400, 600);
        // Each letter sits in the middle of its half. With a vertical split the quarters of the
        // width are 18 + 364 / 4 = 109 and 18 + 3 × 364 / 4 = 291, at half height 300. With a
        // horizontal one the heights are 18 + 564 / 4 = 159 and 441.
        EXPECT_EQ(g.firstLetterAt, c.first);
        EXPECT_EQ(g.secondLetterAt, c.second);
        EXPECT_EQ(g.firstLetter, c.firstLetter);
        // Wrapped in std::string because comparing two char pointers would compare addresses, not
        // letters.
        EXPECT_EQ(g.secondLetter, std::string(c.firstLetter) == "A" ? "B" : "A");
        EXPECT_EQ(g.splitFrom, c.splitFrom);
        EXPECT_EQ(g.splitTo, c.splitTo);
        // Brackets on the corners of the working rectangle, arms 12 % of its shorter side.
        const double l = 0.12 * 364;
        // Brackets run clockwise from the top left, and the middle one of a bracket's three points
        // is the corner itself. The arms measure 0.12 × 364 = 43.68, so the first bracket's ends
        // at x = 61.68.
        EXPECT_EQ(g.brackets[0][1], (Point{18, 18}));
        EXPECT_EQ(g.brackets[0][2], (Point{18 + l, 18}));
        EXPECT_EQ(g.brackets[1][1], (Point{382, 18}));
        EXPECT_EQ(g.brackets[2][1], (Point{382, 582}));
        EXPECT_EQ(g.brackets[2][0], (Point{382, 582 - l}));
        EXPECT_EQ(g.brackets[3][1], (Point{18, 582}));
    }
    // An index past the last corner still yields a bracket: 7 gives the same one as 3, the bottom
    // left.
    EXPECT_EQ(bookCornerBracket(7, {0, 0, 100, 50}), bookCornerBracket(3, {0, 0, 100, 50}));
    // One turn per changed flag, added to what the letters turned already.
    EXPECT_EQ(nextBookSpin(0, false, true), 360);
    // The angle only grows, so a letter that has already turned once goes on from 360 to 720
    // instead of unwinding to 0.
    EXPECT_EQ(nextBookSpin(360, false, true), 720);
    EXPECT_EQ(nextBookSpin(0, true, true), 720);
    // With neither flag changed the angle stays as it was.
    EXPECT_EQ(nextBookSpin(360, false, false), 360);
}

TEST(CameraChromeTest, ADroppedTimestampIsKeptInsideItsBounds)
{
    struct Case {
        const char* name;
        double dx, dy;
        Point stored;
    };
    // In an area of 390 × 860, a drag of (39, −86) is (0.1, −0.1) and lands at (0.38, 0.76). A
    // drag of −46.8 is −0.12 and lands on the bound 0.16 itself.
    const Point start{0.28, 0.86};
    const Case cases[] = {
        {"far left and bottom", -1000, 1000, {0.16, 0.9}},
        {"beyond right and top", 1000, -1000, {0.84, 0.1}},
        {"inside", 39, -86, {0.38, 0.76}},
        {"no movement", 0, 0, start},
        {"exactly on the lower bound", -46.8, 0, {0.16, 0.86}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point p = droppedTimestampPosition(start, c.dx, c.dy, 390, 860);
        EXPECT_NEAR(p.x, c.stored.x, 1e-9);
        EXPECT_NEAR(p.y, c.stored.y, 1e-9);
    }
    // The length of the movement counts, not either axis alone: (6, 7.9) is about 9.92 long and
    // (6, 8) exactly 10, which already starts a drag.
    EXPECT_FALSE(timestampDragStarts(6, 7.9)) << "shorter than 10 points";
    EXPECT_TRUE(timestampDragStarts(6, 8));
    EXPECT_DOUBLE_EQ(timestampWidth(366, 488), 0.52 * 366);
    // The width follows the shorter side, here 0.52 × 400 = 208 rather than 416.
    EXPECT_DOUBLE_EQ(timestampWidth(800, 400), 0.52 * 400) << "landscape follows the height";
}

TEST(CameraChromeTest, TheTimestampShowsAPlaceRowOnlyForAName)
{
    // A fixed instant, but the rows below are checked by their shape and not by their digits, so
    // the test does not depend on the local time zone.
    const foundation::Date noon = foundation::Date{std::chrono::seconds(1'800'000'000)};
    const auto rows = timestampTexts(noon, std::nullopt);
    EXPECT_EQ(rows.header, "CLOCK-IN");
    // An ASSERT, because the next line reads the third character and must not do so on a shorter
    // string.
    ASSERT_EQ(rows.time.size(), 5u);
    EXPECT_EQ(rows.time[2], ':');
    EXPECT_NE(rows.date.find("  |  "), std::string::npos);
    EXPECT_FALSE(rows.place);
    // An empty name counts as no name; otherwise the row would show a pin with nothing after it.
    EXPECT_FALSE(timestampTexts(noon, std::string()).place);
    EXPECT_EQ(timestampTexts(noon, std::string("Oslo")).place, "📍 Oslo");
}

// With one side, neither a retake nor the number of captured sides changes the hint. With two, a
// retake takes precedence over the count, as in the case {2, 1, 0}, which asks for the back
// although nothing is captured. A retake index beyond the second side reads as the back.
TEST(CameraChromeTest, TheCardHintFollowsSidesAndRetakes)
{
    struct Case {
        int sides;
        std::optional<int> retaking;
        int captured;
        const char* hint;
    };
    const Case cases[] = {
        {1, std::nullopt, 0, "Fit the card, then shoot"},
        {1, 1, 2, "Fit the card, then shoot"},
        {2, std::nullopt, 0, "Front — fit the card, then shoot"},
        {2, std::nullopt, 1, "Back — flip the card, then shoot"},
        {2, 0, 2, "Reshoot the front"},
        {2, 1, 0, "Reshoot the back"},
        {2, 5, 2, "Reshoot the back"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardHint(c.sides, c.retaking, c.captured), c.hint) << c.sides << " " << c.captured;
}

// Both the mode and the template must agree for a label: the general template has no fixed size,
// and the passport mode shows no chip even with the passport template.
TEST(CameraChromeTest, TheCardChipNamesTheFormatInTheIDCardModeOnly)
{
    EXPECT_EQ(cardSizeLabel(CaptureMode::idCard, CardTemplate::bankCard), "ID-1 · 85.6 × 54 MM");
    EXPECT_EQ(cardSizeLabel(CaptureMode::idCard, CardTemplate::driverLicence), "ID-1 · 85.6 × 54 MM");
    EXPECT_EQ(cardSizeLabel(CaptureMode::idCard, CardTemplate::passport), "TD3 · 125 × 88 MM");
    EXPECT_EQ(cardSizeLabel(CaptureMode::idCard, CardTemplate::certificate), "A4 · 210 × 297 MM");
    EXPECT_FALSE(cardSizeLabel(CaptureMode::idCard, CardTemplate::general));
    EXPECT_FALSE(cardSizeLabel(CaptureMode::passport, CardTemplate::passport));
    // A whole number of millimetres is written without a decimal, which is what makes the labels
    // above read 54 and not 54.0.
    EXPECT_EQ(millimetreText(85.6), "85.6");
    EXPECT_EQ(millimetreText(54), "54");

    // In the ID card mode there is a badge whether or not a card is found; in the scan mode there
    // is none even when found is true.
    EXPECT_EQ(cardBadge(CaptureMode::idCard, false)->text, "LOOKING");
    EXPECT_FALSE(cardBadge(CaptureMode::idCard, false)->found);
    EXPECT_EQ(cardBadge(CaptureMode::idCard, true)->text, "CARD FOUND");
    EXPECT_TRUE(cardBadge(CaptureMode::idCard, true)->found);
    EXPECT_FALSE(cardBadge(CaptureMode::scan, true));

    EXPECT_FALSE(cardTemplateAspect(CardTemplate::general));
    // Width over height as the format is held, so the passport gives about 1.42 and the upright
    // certificate about 0.71, below one.
    EXPECT_DOUBLE_EQ(*cardTemplateAspect(CardTemplate::passport), 125.0 / 88);
    EXPECT_DOUBLE_EQ(*cardTemplateAspect(CardTemplate::certificate), 210.0 / 297);
    EXPECT_DOUBLE_EQ(*cardTemplateAspect(CardTemplate::bankCard), 85.6 / 54);
}

TEST(CameraChromeTest, ZoomStopsFollowTheDevicesReach)
{
    EXPECT_EQ(zoomStops(1.2), (std::vector<double>{1}));
    // A reach a hair under a stop still earns it: 1.995 offers 2 and 2.995 offers 3, while 2.98 is
    // too far below 3.
    EXPECT_EQ(zoomStops(1.995), (std::vector<double>{1, 2}));
    EXPECT_EQ(zoomStops(2.98), (std::vector<double>{1, 2}));
    EXPECT_EQ(zoomStops(2.995), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(zoomStopLabel(2), "2×");
    EXPECT_EQ(zoomStopLabel(0.5), "0.5×");
    EXPECT_TRUE(isZoomStopSelected(1.05, 1));
    EXPECT_FALSE(isZoomStopSelected(1.06, 1));
    // Between stops none is marked: 1.06 is too far from 1 and from 2.
    EXPECT_FALSE(isZoomStopSelected(1.06, 2));
    // The stop offered through that tolerance is cut to what the device can do, so tapping 3 asks
    // for 2.995. The lower limit of 1 wins even over a smaller maximum.
    EXPECT_DOUBLE_EQ(zoomStopTarget(3, 2.995), 2.995);
    EXPECT_DOUBLE_EQ(zoomStopTarget(2, 0.5), 1) << "never below 1";
    EXPECT_DOUBLE_EQ(zoomStopTarget(2, 6), 2);

    struct Case {
        CaptureMode mode;
        bool guide;
        double maximum;
        bool shows;
    };
    // Three conditions meet here: a mode that offers the stops, no guide over the picture, and a
    // maximum strictly above 1.2, so 1.2 hides them and 1.21 shows them.
    const Case cases[] = {
        {CaptureMode::scan, false, 6, true},        {CaptureMode::book, false, 6, true},
        {CaptureMode::timestamp, false, 6, true},   {CaptureMode::scan, false, 1.2, false},
        {CaptureMode::scan, false, 1.21, true},     {CaptureMode::passport, true, 6, false},
        {CaptureMode::idCard, false, 6, false},     {CaptureMode::idPhoto, false, 6, false},
        {CaptureMode::megaScan, false, 6, false},   {CaptureMode::qrCode, false, 6, false},
        {CaptureMode::translate, false, 6, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(showsZoomStops(c.mode, c.guide, c.maximum), c.shows) << capture::rawValue(c.mode) << c.maximum;
}

TEST(CameraChromeTest, TheZoomCapsuleKeepsClearOfTheLiveStamp)
{
    // The stamp's box (its width 0.52 of the shorter side plus its outline,
    // about 106 points high) centred at a place of the view.
    const auto stampAt = [](double w, double h, double fx, double fy) {
        // At 366 wide the box is 0.52 × 366 + 8 = 198.32 across; centred at 0.28 × 366 = 102.48,
        // it ends at 201.64.
        const double side = timestampWidth(w, h) + 8, high = 106;
        return Rect{fx * w - side / 2, fy * h - high / 2, side, high};
    };
    const graphics::Size capsule{114, 32};  // three stops
    struct Case {
        const char* name;
        double width, height;
        std::optional<Rect> stamp;
        Point expected;
    };
    // Undisturbed, the capsule stands at x = (366 − 114) / 2 = 126 and y = 488 − 32 − 32 = 424.
    // Beside the default stamp it moves to 201.64 + 10 = 211.64. With the stamp in the middle
    // neither side has room, so it rises to 366.68 − 10 − 32 = 324.68. In the wide view the right
    // place is 135 points away and the left one 215, so it goes right.
    const Case cases[] = {
        {"no stamp: centred, 32 above the edge", 366, 488, std::nullopt, {126, 424}},
        {"the stamp's default place: beside it on the right", 366, 488, stampAt(366, 488, 0.28, 0.86),
         {211.64, 424}},
        {"a stamp at the top leaves the capsule be", 366, 488, stampAt(366, 488, 0.5, 0.1), {126, 424}},
        {"a stamp on the right: beside it on the left", 366, 488, stampAt(366, 488, 0.72, 0.86), {40.36, 424}},
        {"no room on either side: above the stamp", 366, 488, stampAt(366, 488, 0.5, 0.86), {126, 324.68}},
        {"room on both sides: the shorter move, right", 800, 400, stampAt(800, 400, 0.45, 0.86), {478, 336}},
        {"room on both sides: the shorter move, left", 800, 400, stampAt(800, 400, 0.55, 0.86), {208, 336}},
        {"room nowhere: it keeps its place", 200, 150, Rect{0, 0, 200, 150}, {43, 86}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r = zoomCapsuleFrame(c.width, c.height, capsule, 32, c.stamp);
        expectRect(r, c.expected.x, c.expected.y, capsule.width, capsule.height);
        // The last case is left out: its stamp fills the whole view of 200 × 150, so no place
        // could pass the checks below.
        if (c.stamp && c.width > 200) {
            // A hundredth of a point in, for the rounding of the figures.
            const Rect clear = c.stamp->insetBy(0.01 - kZoomCapsuleClearance, 0.01 - kZoomCapsuleClearance);
            EXPECT_FALSE(r.intersects(clear)) << "within the clearance of the stamp";
            EXPECT_GE(r.x, kZoomCapsuleMargin);
            EXPECT_LE(r.maxX(), c.width - kZoomCapsuleMargin);
        }
    }
}

// The flag for splitting matters to the book row: without it the split and order buttons go,
// together with the spacer before them. The ID photo's list is empty, so its row has nothing to
// show.
TEST(CameraChromeTest, ThePageRowOffersEachModesOptions)
{
    using enum PageRowItem;
    struct Case {
        CaptureMode mode;
        bool splits;
        std::vector<PageRowItem> items;
    };
    const Case cases[] = {
        {CaptureMode::idPhoto, true, {}},
        {CaptureMode::idCard, true, {cardSides}},
        {CaptureMode::book, true, {bookToggle, spacer, bookSplit, bookOrder}},
        {CaptureMode::book, false, {bookToggle}},
        {CaptureMode::scan, true, {importChips, spacer, batchToggle}},
        {CaptureMode::passport, true, {importChips, spacer, batchToggle}},
        {CaptureMode::whiteboard, true, {importChips, spacer, batchToggle}},
        {CaptureMode::slides, true, {importChips, spacer, batchToggle}},
        {CaptureMode::extractText, true, {importChips, spacer, batchToggle}},
        {CaptureMode::timestamp, true, {importChips, spacer}},
        {CaptureMode::qrCode, true, {importChips, spacer}},
        {CaptureMode::translate, true, {importChips, spacer}},
        {CaptureMode::megaScan, true, {importChips, spacer}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageRowItems(c.mode, c.splits), c.items) << capture::rawValue(c.mode);

    EXPECT_EQ(pageCountText(1), "1 PAGE");
    EXPECT_EQ(pageCountText(2), "2 PAGES");
    // The singular is for exactly one; zero takes the plural.
    EXPECT_EQ(pageCountText(0), "0 PAGES");
    EXPECT_EQ(pageAccessibilityLabel(2, 3), "Page 2 of 3");

    // The selection is an index into the options, one less than the number of sides. For the
    // choices made from a flag, false is 0 and true is 1.
    EXPECT_EQ(cardSidesChoice(1).selection, 0);
    EXPECT_EQ(cardSidesChoice(2).options, (std::vector<std::string>{"One side", "Both sides"}));
    EXPECT_EQ(cardSidesChoice(2).selection, 1);
    EXPECT_EQ(bookChoice(true).selection, 1);
    EXPECT_EQ(bookChoice(true).options, (std::vector<std::string>{"Single", "Double"}));
    EXPECT_EQ(batchChoice(false).selection, 0);
    EXPECT_EQ(batchChoice(true).options, (std::vector<std::string>{"Single", "Batch"}));

    EXPECT_EQ(bookSplitSymbol(false), "rectangle.split.2x1");
    EXPECT_EQ(bookSplitSymbol(true), "rectangle.split.1x2");
    // A hint names the present state first and then what a tap changes it to.
    EXPECT_EQ(bookSplitHint(true), "Splitting into top and bottom pages. Switch to left and right.");
    EXPECT_EQ(bookOrderLabel(false), "A → B");
    EXPECT_EQ(bookOrderLabel(true), "B → A");
    EXPECT_EQ(bookOrderHint(true), "Second page first. Switch to first page first.");
}

TEST(CameraChromeTest, TheMegaScanCountsItsStrips)
{
    EXPECT_EQ(stripCountText(1), "1 strip");
    EXPECT_EQ(stripCountText(2), "2 strips");
    EXPECT_EQ(megaCaptureLabel(0), "Capture the first strip");
    EXPECT_EQ(megaCaptureLabel(1), "Capture the next strip");
    EXPECT_EQ(megaCaptureLabel(2), "Capture the next strip");
}

// A failure comes first and hides the reading message. Without one, a single translated line is
// enough to remove the pill, even while others are still waiting. The spinner turns only while
// lines are being read.
TEST(CameraChromeTest, TheLivePillSaysWhatTheScannerIsDoing)
{
    struct Case {
        const char* name;
        std::optional<std::string> failure;
        int items, translated;
        LivePill::Kind kind;
        const char* text;
        bool spinner;
    };
    const Case cases[] = {
        {"nothing in view", std::nullopt, 0, 0, LivePill::Kind::status, "Point at anything with words on it", false},
        {"one line", std::nullopt, 1, 0, LivePill::Kind::status, "Reading 1 line…", true},
        {"two lines, none translated", std::nullopt, 2, 0, LivePill::Kind::status, "Reading 2 lines…", true},
        {"two lines, one translated", std::nullopt, 2, 1, LivePill::Kind::none, "", false},
        {"a failure over untranslated lines", std::string("No pair."), 2, 0, LivePill::Kind::failure, "No pair.",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pill = livePill(c.failure, c.items, c.translated);
        EXPECT_EQ(pill.kind, c.kind);
        EXPECT_EQ(pill.text, c.text);
        EXPECT_EQ(pill.spinner, c.spinner);
    }
}

TEST(CameraChromeTest, APanelTakesTheStagesPlaceForEachUnusableStatus)
{
    using Kind = CameraStatus::Kind;
    // These three states leave the stage in place, so starting up does not flash a panel.
    for (const Kind kind : {Kind::idle, Kind::configuring, Kind::running})
        EXPECT_FALSE(statusPanel(CameraStatus::of(kind))) << capture::rawValue(kind);

    const auto denied = statusPanel(CameraStatus::of(Kind::denied));
    // Stops the test here if there is no panel, since the lines below read through the optional.
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->symbol, "camera.fill");
    EXPECT_EQ(denied->title, "Camera access is off");
    EXPECT_NE(denied->message.find("Allow this user to use the camera"), std::string::npos);

    const auto none = statusPanel(CameraStatus::of(Kind::unavailable));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->title, "No camera here");
    EXPECT_EQ(none->message, "This device has no usable camera. Import photos instead; every mode still applies.");

    const auto failed = statusPanel(CameraStatus::failed("Kameraet kunne ikke åpnes."));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->symbol, "exclamationmark.triangle");
    EXPECT_EQ(failed->title, "The camera could not start");
    EXPECT_EQ(failed->message, "Kameraet kunne ikke åpnes.") << "shown unchanged";
}

}  // namespace
}  // namespace quillo::camera
