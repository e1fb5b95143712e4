/*
 * Works out what the camera screen lays over the live picture: guide shapes, the timestamp's place
 * and text, the zoom stops and their capsule, the page row, hints, badges and status panels. The
 * functions take the screen's state as arguments and return plain values, so the view can call
 * them again whenever something changes. Nothing is kept between calls except the date formatters
 * in timestampTexts(). Geometry is in the view's own units with y growing downwards, while a
 * timestamp position is a fraction of the view. The zoom functions belong together: zoomStops()
 * lists the steps that the label, selection and target functions then take one by one.
 */
#include "quillo/camera/CameraChrome.h"

#include "quillo/camera/CameraStage.h"
#include "quillo/capture/TimestampStamper.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillo::camera {

using capture::CaptureMode;
using capture::CardTemplate;
using foundation::localized;

// Head-and-shoulders guide --------------------------------------------------------

PortraitSilhouetteGeometry portraitSilhouette(const IDPhotoFrame& photo, double referenceHeightMM, double width,
                                              double height)
{
    // A height of 1 mm or less counts as 1, which keeps the division below away from zero.
    const double divisor = photo.heightMM > 1 ? photo.heightMM : 1;
    const double aspect = photo.widthMM / divisor;
    // The frame takes 84% of the height unless that makes it wider than 86% of the width. A 35 by
    // 45 photo in a 400 by 800 view would be 523 wide, so the width decides: 344 wide and about
    // 442 high.
    double fw = 0.84 * height * aspect, fh = 0.84 * height;
    if (0.86 * width < 0.84 * height * aspect) {
        fw = 0.86 * width;
        fh = 0.86 * width / aspect;
    }
    // Photos shorter than the reference get a smaller head within their frame. At half the
    // reference height the factor is 0.55 + 0.45 * 0.5 = 0.775; from the reference height up it
    // stays 1. A reference of zero or less also gives 1.
    const double growth = referenceHeightMM > 0 ? std::min(photo.heightMM / referenceHeightMM, 1.0) : 1.0;
    const double hh = photo.headHeightFraction * fh * (0.55 + 0.45 * growth);
    const double hw = 0.72 * hh;
    const double t = 0.07 * fh;
    // The shoulders get what the head and the gap leave of the frame's height. With fh 400, hh 240
    // and t 28 that is 132.
    const double sh = fh - (hh + t);
    const double stackHeight = std::max(hh, sh);

    PortraitSilhouetteGeometry g;
    g.frame = {(width - fw) / 2, (height - fh) / 2, fw, fh};
    // The stack (as wide as the frame) sits centred in the frame; the
    // head's and shoulders' shifts move the drawing, not the stack.
    g.stackTop = g.frame.y + (fh - stackHeight) / 2;
    // The head is moved down by t and the shoulders by hh + t, so the shoulders begin exactly
    // where the head ends. With the numbers above the stack starts 80 below the frame's top, the
    // head at 108 and the shoulders at 348.
    g.head = {g.frame.x + (fw - hw) / 2, g.stackTop + t, hw, hh};
    g.shoulders = {g.frame.x, g.stackTop + hh + t, fw, sh};

    const Rect& s = g.shoulders;
    // `n` is 30% of the shoulders' width and sets how far from the middle the outline begins. For
    // a width of 100 the left side starts 16.5 left of the middle and ends on the bottom edge, 6
    // from the left. The right side mirrors it about midX, so a change to one needs the same
    // change to the other.
    const double n = 0.3 * s.width, midX = s.x + s.width / 2, w = s.width, h = s.height;
    const double minX = s.x, maxX = s.x + w, minY = s.y, maxY = s.y + h;
    g.leftShoulder = {Point{midX - 0.55 * n, minY}, Point{midX - 0.7 * n, minY + 0.4 * h},
                      Point{minX + 0.02 * w, maxY - 0.3 * h}, Point{minX + 0.06 * w, maxY}};
    g.rightShoulder = {Point{midX + 0.55 * n, minY}, Point{midX + 0.7 * n, minY + 0.4 * h},
                       Point{maxX - 0.02 * w, maxY - 0.3 * h}, Point{maxX - 0.06 * w, maxY}};
    return g;
}

// Book spread guide -----------------------------------------------------------------

std::array<Point, 3> bookCornerBracket(int corner, const Rect& r)
{
    // The arms are 12% of the shorter side, so they are equally long both ways. An area of 364 by
    // 764 gives about 43.7.
    const double l = 0.12 * std::min(r.width, r.height);
    const double minX = r.x, minY = r.y, maxX = r.x + r.width, maxY = r.y + r.height;
    // Corners are numbered clockwise from the top left, and the middle point is the corner itself.
    // The default branch is the bottom left, which serves 3 and also a number out of range.
    switch (corner) {
    case 0: return {Point{minX, minY + l}, Point{minX, minY}, Point{minX + l, minY}};
    case 1: return {Point{maxX - l, minY}, Point{maxX, minY}, Point{maxX, minY + l}};
    case 2: return {Point{maxX, maxY - l}, Point{maxX, maxY}, Point{maxX - l, maxY}};
    default: return {Point{minX + l, maxY}, Point{minX, maxY}, Point{minX, maxY - l}};
    }
}

BookSpreadGeometry bookSpread(bool horizontal, bool reversed, double width, double height)
{
    BookSpreadGeometry g;
    // Inset by 18 on each side, so a 400 by 800 view gives an area of 364 by 764. The view has to
    // be larger than 36 both ways for an area to remain.
    const Rect r{18, 18, width - 36, height - 36};
    g.area = r;
    const double midX = r.x + r.width / 2, midY = r.y + r.height / 2;
    // `horizontal` describes the dividing line, so the pages lie above and below it. The letters
    // sit in the middle of each half: at 209 and 591 down the 800-high view, or at 109 and 291
    // across its 400 width when the line is vertical.
    if (horizontal) {
        g.splitFrom = {r.x, midY};
        g.splitTo = {r.x + r.width, midY};
        g.firstLetterAt = {midX, r.y + 0.25 * r.height};
        g.secondLetterAt = {midX, r.y + 0.75 * r.height};
    } else {
        g.splitFrom = {midX, r.y};
        g.splitTo = {midX, r.y + r.height};
        g.firstLetterAt = {r.x + 0.25 * r.width, midY};
        g.secondLetterAt = {r.x + 0.75 * r.width, midY};
    }
    // Reversing swaps the letters alone. The first position stays at the top or left, and the
    // reading order shows in which letter stands there.
    g.firstLetter = reversed ? "B" : "A";
    g.secondLetter = reversed ? "A" : "B";
    for (int corner = 0; corner < 4; ++corner)
        g.brackets[static_cast<std::size_t>(corner)] = bookCornerBracket(corner, r);
    return g;
}

double nextBookSpin(double spin, bool horizontalChanged, bool reversedChanged)
{
    // The angle grows by full turns and is not reset, so the symbol ends up facing as before. From
    // 360, one change gives 720 and both at once give 1080.
    return spin + (horizontalChanged ? 360 : 0) + (reversedChanged ? 360 : 0);
}

// Live timestamp ---------------------------------------------------------------------

double timestampWidth(double width, double height, double fraction) { return std::min(width, height) * fraction; }

// Measures the straight distance, so a diagonal move counts in full: 3 across and 4 down make 5. A
// distance equal to the threshold already starts the drag.
bool timestampDragStarts(double dx, double dy) { return std::hypot(dx, dy) >= kTimestampDragThreshold; }

Point droppedTimestampPosition(Point position, double dx, double dy, double width, double height)
{
    // The drag arrives in view units and is turned into a fraction before it is added. From 0.5, a
    // drag of 200 in a view 400 wide reaches 1.0 and is held at 0.84. A view without width leaves
    // x undragged, though still limited to 0.16 to 0.84; y works the same way between 0.1 and 0.9.
    double x = position.x + (width > 0 ? dx / width : 0);
    if (x <= 0.16)
        x = 0.16;
    if (x > 0.84)
        x = 0.84;
    double y = position.y + (height > 0 ? dy / height : 0);
    if (y <= 0.1)
        y = 0.1;
    if (y > 0.9)
        y = 0.9;
    return {x, y};
}

TimestampTexts timestampTexts(foundation::Date now, const std::optional<std::string>& place)
{
    // The formatters are built on the first call and reused by later ones.
    static const foundation::DateFormatter time = capture::TimestampStamper::formatter("HH:mm");
    static const foundation::DateFormatter weekday = capture::TimestampStamper::formatter("EEEE");
    static const foundation::DateFormatter date =
        foundation::DateFormatter::withStyles(foundation::DateStyle::longStyle, foundation::DateStyle::none);
    TimestampTexts texts;
    texts.header = localized("CLOCK-IN", "CLOCK-IN");
    texts.time = time.format(now);
    texts.date = foundation::format(localized("%@  |  %@", "%@  |  %@"), weekday.format(now), date.format(now));
    // A missing place and an empty one are treated alike: texts.place keeps its default, so no pin
    // appears without a name behind it.
    if (place && !place->empty())
        texts.place = foundation::format(localized("📍 %@", "📍 %@"), *place);
    return texts;
}

// Card capture chrome --------------------------------------------------------------

std::string cardHint(int cardSides, std::optional<int> retakingSide, int capturedSides)
{
    // The order of the tests matters. One-sided cards get the plain hint even during a retake, and
    // a retake outranks the count: with both sides captured and side 0 being retaken, the hint
    // asks for the front.
    if (cardSides <= 1)
        return localized("camera.scanner.fitCardThenShoot", "Fit the card, then shoot");
    if (retakingSide)
        return *retakingSide == 0 ? localized("camera.scanner.reshootFront", "Reshoot the front")
                                  : localized("camera.scanner.reshootBack", "Reshoot the back");
    return capturedSides == 0 ? localized("camera.scanner.frontFitCard", "Front — fit the card, then shoot")
                              : localized("camera.scanner.backFlipCard", "Back — flip the card, then shoot");
}

std::string millimetreText(double value)
{
    // Whole values lose their decimals, so 54 gives "54" and 85.6 gives "85.6". A value that
    // merely rounds to a whole number keeps one: 53.98 gives "54.0".
    if (value == std::floor(value))
        return std::to_string(static_cast<long long>(value));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::optional<std::string> cardSizeLabel(CaptureMode mode, CardTemplate card)
{
    if (mode != CaptureMode::idCard)
        return std::nullopt;
    const auto code = capture::formatName(card);
    const auto size = capture::physicalSize(card);
    // A template without a format name or a physical size gets no label, rather than half of one.
    // A size of 85.6 by 54 ends the label with "85.6 × 54 MM".
    if (!code || !size)
        return std::nullopt;
    return std::string(*code) + " · " + millimetreText(size->width) + " × " + millimetreText(size->height) + " MM";
}

std::optional<CardBadge> cardBadge(CaptureMode mode, bool hasQuad)
{
    if (mode != CaptureMode::idCard)
        return std::nullopt;
    if (hasQuad)
        return CardBadge{localized("camera.scanner.cardFoundBadge", "CARD FOUND"), true};
    return CardBadge{localized("camera.scanner.lookingBadge", "LOOKING"), false};
}

std::optional<double> cardTemplateAspect(CardTemplate card)
{
    // The general template has no aspect of its own to offer, so callers must handle an empty
    // result.
    if (card == CardTemplate::general)
        return std::nullopt;
    return cardGuideAspect(card);
}

// Zoom stops ------------------------------------------------------------------------

std::vector<double> zoomStops(double maximumZoom)
{
    // 1× is offered whatever the camera reports. The 0.01 of slack admits a maximum just short of
    // a stop: 1.995 still offers 2×, while 1.98 does not.
    std::vector<double> stops{1};
    if (maximumZoom + 0.01 >= 2)
        stops.push_back(2);
    if (maximumZoom + 0.01 >= 3)
        stops.push_back(3);
    return stops;
}

std::string zoomStopLabel(double step)
{
    if (step == std::floor(step))
        return std::to_string(static_cast<long long>(step)) + "×";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f×", step);
    return text;
}

bool isZoomStopSelected(double zoom, double step) { return std::abs(zoom - step) < 0.06; }

// Holds the zoom to what the camera can do. With a maximum of 1.995 the 2× stop goes to 1.995,
// close enough for isZoomStopSelected() to light it. A maximum below 1 counts as 1.
double zoomStopTarget(double step, double maximumZoom) { return std::min(step, std::max(maximumZoom, 1.0)); }

bool showsZoomStops(CaptureMode mode, bool hasFrameGuide, double maximumZoom)
{
    // Asks the route instead of naming the live modes, so a mode routed to live codes or live
    // translation loses its stops without a change here.
    const auto kind = capture::route(mode).kind;
    if (kind == capture::ProcessingRoute::Kind::liveCode || kind == capture::ProcessingRoute::Kind::liveTranslate)
        return false;
    if (hasFrameGuide || mode == CaptureMode::idCard || mode == CaptureMode::idPhoto || mode == CaptureMode::megaScan)
        return false;
    return maximumZoom > 1.2;
}

Rect zoomCapsuleFrame(double width, double height, graphics::Size capsule, double bottomInset,
                      const std::optional<Rect>& stamp)
{
    // The normal place is centred, bottomInset above the lower edge. A capsule of 120 by 40 with
    // an inset of 20 in a 400 by 800 view sits at 140, 740.
    const Rect home{(width - capsule.width) / 2, height - bottomInset - capsule.height, capsule.width,
                    capsule.height};
    if (!stamp || stamp->isEmpty())
        return home;
    // The negative inset enlarges the stamp by the clearance on each side. It is standardized
    // first, so that the enlarging works on a rectangle with positive sides.
    const Rect clear = stamp->standardized().insetBy(-kZoomCapsuleClearance, -kZoomCapsuleClearance);
    if (!home.intersects(clear))
        return home;
    std::optional<Rect> beside;
    // Both candidates keep the capsule's height on screen and just touch the enlarged stamp. As
    // that overlaps the normal place, `right` lies right of home.x and `left` lies left of it, so
    // the distances compared below are positive.
    const double right = clear.maxX(), left = clear.minX() - capsule.width;
    if (right + capsule.width <= width - kZoomCapsuleMargin)
        beside = Rect{right, home.y, capsule.width, capsule.height};
    // With both sides free the shorter move wins, and a tie stays right. For an enlarged stamp
    // from 150 to 230 and the capsule above, right moves it 90 and left 110, so it goes right.
    if (left >= kZoomCapsuleMargin && (!beside || home.x - left < right - home.x))
        beside = Rect{left, home.y, capsule.width, capsule.height};
    if (beside)
        return *beside;
    // Tried when neither side has room: back to the centre, just over the stamp. If that would
    // come too near the top, the capsule stays in its normal place despite the overlap.
    const double above = clear.minY() - capsule.height;
    if (above >= kZoomCapsuleMargin)
        return {home.x, above, capsule.width, capsule.height};
    return home;
}

// Page row --------------------------------------------------------------------------

std::vector<PageRowItem> pageRowItems(CaptureMode mode, bool bookSplitsSpread)
{
    using enum PageRowItem;
    // There is no default label, so a compiler can point out a mode added later. The return after
    // the switch covers values outside the enum.
    switch (mode) {
    case CaptureMode::idPhoto: return {};
    case CaptureMode::idCard: return {cardSides};
    case CaptureMode::book:
        // The split and order controls describe how a spread is divided, so they appear only while
        // it is being split.
        if (bookSplitsSpread)
            return {bookToggle, spacer, bookSplit, bookOrder};
        return {bookToggle};
    case CaptureMode::scan:
    case CaptureMode::passport:
    case CaptureMode::whiteboard:
    case CaptureMode::slides:
    case CaptureMode::extractText: return {importChips, spacer, batchToggle};
    case CaptureMode::timestamp:
    case CaptureMode::qrCode:
    case CaptureMode::translate:
    case CaptureMode::megaScan: return {importChips, spacer};
    }
    return {};
}

std::string pageCountText(int count)
{
    // One is the sole singular: 0 gives "0 PAGES" in English.
    if (count == 1)
        return localized("camera.scanner.onePage", "1 PAGE");
    return foundation::format(localized("camera.scanner.pagesCountFormat", "%ld PAGES"), count);
}

std::string pageAccessibilityLabel(int position, int count)
{
    // The position is printed as it comes, so callers count pages from 1.
    return foundation::format(localized("Page %lld of %lld", "Page %lld of %lld"), position, count);
}

RailChoice cardSidesChoice(int cardSides)
{
    // The selected index is the side count less one: 1 selects "One side", 2 selects "Both sides".
    // Other counts would point outside the two labels.
    return {{localized("camera.scanner.oneSide", "One side"), localized("camera.scanner.bothSides", "Both sides")},
            cardSides - 1};
}

RailChoice bookChoice(bool splitsSpread)
{
    return {{localized("camera.scanner.single", "Single"), localized("camera.scanner.double", "Double")},
            splitsSpread ? 1 : 0};
}

RailChoice batchChoice(bool batch)
{
    return {{localized("camera.scanner.single", "Single"), localized("camera.scanner.batch", "Batch")},
            batch ? 1 : 0};
}

std::string bookSplitSymbol(bool horizontal) { return horizontal ? "rectangle.split.1x2" : "rectangle.split.2x1"; }

std::string bookSplitHint(bool horizontal)
{
    // Tells the present state first and then what a tap changes it to, so the text must be chosen
    // by the current value, not the next one.
    return horizontal ? localized("camera.scanner.splitTopBottomHint",
                                  "Splitting into top and bottom pages. Switch to left and right.")
                      : localized("camera.scanner.splitLeftRightHint",
                                  "Splitting into left and right pages. Switch to top and bottom.");
}

std::string bookOrderLabel(bool rightToLeft)
{
    return rightToLeft ? localized("B → A", "B → A") : localized("A → B", "A → B");
}

std::string bookOrderHint(bool rightToLeft)
{
    return rightToLeft ? localized("camera.scanner.pageOrderSecondFirstHint",
                                   "Second page first. Switch to first page first.")
                       : localized("camera.scanner.pageOrderFirstFirstHint",
                                   "First page first. Switch to second page first.");
}

// Mega scan -------------------------------------------------------------------------

std::string stripCountText(int count)
{
    if (count == 1)
        return localized("camera.chrome.stripCountOne", "1 strip");
    return foundation::format(localized("camera.chrome.stripCountFormat", "%ld strips"), count);
}

std::string megaCaptureLabel(int count)
{
    return count == 0 ? localized("camera.chrome.captureFirstStrip", "Capture the first strip")
                      : localized("camera.chrome.captureNextStrip", "Capture the next strip");
}

// Live translation ------------------------------------------------------------------

LivePill livePill(const std::optional<std::string>& failure, int items, int translatedItems)
{
    // A failure outranks everything else. After that, one translated item is enough to hide the
    // pill: 5 items with 1 translated return an empty pill, while 5 with none give "Reading 5
    // lines…". The last flag is true just for the two reading texts.
    if (failure)
        return {LivePill::Kind::failure, *failure, false};
    if (translatedItems > 0)
        return {};
    if (items == 0)
        return {LivePill::Kind::status, localized("camera.scanner.pointAtWords", "Point at anything with words on it"),
                false};
    if (items == 1)
        return {LivePill::Kind::status, localized("camera.scanner.readingOneLine", "Reading 1 line…"), true};
    return {LivePill::Kind::status,
            foundation::format(localized("camera.scanner.readingLinesFormat", "Reading %ld lines…"), items), true};
}

// Status panels ---------------------------------------------------------------------

std::optional<StatusPanel> statusPanel(const capture::CameraStatus& status)
{
    using Kind = capture::CameraStatus::Kind;
    switch (status.kind) {
    // A camera that is still starting gets no panel, so an ordinary start doesn't flash a warning.
    case Kind::idle:
    case Kind::configuring:
    case Kind::running: return std::nullopt;
    case Kind::denied:
        return StatusPanel{"camera.fill", localized("camera.scanner.cameraAccessOffTitle", "Camera access is off"),
                           localized("camera.scanner.cameraAccessOffMessage",
                                     "Quillo needs the camera to scan. Allow this user to use the camera, or work "
                                     "from photos you already have.")};
    case Kind::unavailable:
        return StatusPanel{"camera.badge.ellipsis", localized("camera.scanner.noCameraHereTitle", "No camera here"),
                           localized("camera.scanner.noCameraHereMessage",
                                     "This device has no usable camera. Import photos instead; every mode still "
                                     "applies.")};
    case Kind::failed:
        // Shows the message the status carries, since the cause differs from one failure to the
        // next. The other two panels use fixed text.
        return StatusPanel{"exclamationmark.triangle",
                           localized("camera.scanner.cameraCouldNotStartTitle", "The camera could not start"),
                           status.message};
    }
    return std::nullopt;
}

}  // namespace quillo::camera
