#pragma once

#include "quillo/capture/CameraTypes.h"
#include "quillo/capture/CaptureMode.h"
#include "quillo/capture/CardTemplate.h"

#include "platform/foundation/Date.h"
#include "platform/graphics/Geometry.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// What the camera screen's guides, rows and panels show, worked out from the
// screen's state without any view: the views draw these values as they are.
namespace quillo::camera {

using graphics::Point;
using graphics::Rect;

// --- Head-and-shoulders guide of the ID photo -----------------------------------

struct IDPhotoFrame {
    double widthMM = 35;
    double heightMM = 45;
    double headHeightFraction = 0.7;
};

// The viewfinder's photo format and the photo height from which on the head
// keeps its full fraction.
inline constexpr IDPhotoFrame kViewfinderIDPhoto{35, 45, 0.7};
inline constexpr double kViewfinderReferenceHeightMM = 70;

struct PortraitSilhouetteGeometry {
    Rect frame;             // the photo-shaped frame, centred in the area
    double stackTop = 0;    // top of the head-and-shoulders stack
    Rect head;              // the head's oval
    Rect shoulders;         // where the shoulder curves are drawn (may pass the area's bottom)
    // Each shoulder from the neck down to the side, as cubic curves:
    // start, first control, second control, end.
    std::array<Point, 4> leftShoulder;
    std::array<Point, 4> rightShoulder;
};

PortraitSilhouetteGeometry portraitSilhouette(const IDPhotoFrame& photo, double referenceHeightMM, double width,
                                              double height);

// --- Book spread guide -------------------------------------------------------------

struct BookSpreadGeometry {
    Rect area;  // the area less 18 points on every side
    Point splitFrom;
    Point splitTo;
    Point firstLetterAt;
    Point secondLetterAt;
    std::string firstLetter;   // "A", or "B" when the second half comes first
    std::string secondLetter;
    // Per corner (top left, top right, bottom right, bottom left): arm end,
    // corner, arm end.
    std::array<std::array<Point, 3>, 4> brackets;
};

BookSpreadGeometry bookSpread(bool horizontal, bool reversed, double width, double height);
// One corner bracket of `r`: 0 top left, 1 top right, 2 bottom right, any
// other bottom left; arms 12 % of the shorter side.
std::array<Point, 3> bookCornerBracket(int corner, const Rect& r);
// The letters' turn after a change: one full turn per flag that changed.
double nextBookSpin(double spin, bool horizontalChanged, bool reversedChanged);

// --- Live timestamp ----------------------------------------------------------------

inline constexpr double kTimestampWidthFraction = 0.52;
inline constexpr double kTimestampDragThreshold = 10;

// The stamp's width in a W × H viewfinder: a fraction of the shorter side.
double timestampWidth(double width, double height, double fraction = kTimestampWidthFraction);
// Whether a finger that moved this far has started dragging the stamp.
bool timestampDragStarts(double dx, double dy);
// Where a stamp dropped after moving (dx, dy) in a W × H view is stored:
// normalised, kept within [0.16, 0.84] × [0.1, 0.9].
Point droppedTimestampPosition(Point position, double dx, double dy, double width, double height);

struct TimestampTexts {
    std::string header;  // "CLOCK-IN"
    std::string time;    // HH:mm
    std::string date;    // weekday, "  |  ", long date
    std::optional<std::string> place;
};

// The stamp's rows for `now` in the user's locale and time zone; the place row
// only for a non-empty place. Formatters are made once and shared.
TimestampTexts timestampTexts(foundation::Date now, const std::optional<std::string>& place);

// --- Card capture chrome ---------------------------------------------------------

// What the hint pill under the template rail says, before it is uppercased.
std::string cardHint(int cardSides, std::optional<int> retakingSide, int capturedSides);
// "ID-1 · 85.6 × 54 MM" and the like, in the ID-card mode only; none for the
// general template.
std::optional<std::string> cardSizeLabel(capture::CaptureMode mode, capture::CardTemplate card);
// A whole number without decimals, anything else to one decimal.
std::string millimetreText(double value);

struct CardBadge {
    std::string text;
    bool found = false;
};
std::optional<CardBadge> cardBadge(capture::CaptureMode mode, bool hasQuad);

// The shape the live detector and the card cut look for (width ÷ height); none
// for the general template.
std::optional<double> cardTemplateAspect(capture::CardTemplate card);

// --- Zoom stops ---------------------------------------------------------------------

std::vector<double> zoomStops(double maximumZoom);
std::string zoomStopLabel(double step);
bool isZoomStopSelected(double zoom, double step);
// The zoom a stop sets: the step, at most the device's maximum (at least 1).
double zoomStopTarget(double step, double maximumZoom);
bool showsZoomStops(capture::CaptureMode mode, bool hasFrameGuide, double maximumZoom);

// How far the zoom capsule keeps from the live stamp, and from the
// viewfinder's sides and top when it moves aside.
inline constexpr double kZoomCapsuleClearance = 10;
inline constexpr double kZoomCapsuleMargin = 12;

// Where the zoom capsule of `capsule` size stands in a W × H viewfinder:
// centred, its bottom `bottomInset` above the bottom edge, unless it would
// come within the clearance of `stamp` (the live stamp's box where it rests,
// in the same view; none outside the timestamp mode). Then it moves beside
// the stamp, to the side with room that needs the shorter move, else just
// above the stamp; with room nowhere it keeps its place.
Rect zoomCapsuleFrame(double width, double height, graphics::Size capsule, double bottomInset,
                      const std::optional<Rect>& stamp);

// --- Page row ------------------------------------------------------------------

enum class PageRowItem { cardSides, bookToggle, bookSplit, bookOrder, importChips, spacer, batchToggle };

// The controls of the row before the first page, left to right.
std::vector<PageRowItem> pageRowItems(capture::CaptureMode mode, bool bookSplitsSpread);
std::string pageCountText(int count);
std::string pageAccessibilityLabel(int position, int count);

struct RailChoice {
    std::vector<std::string> options;
    int selection = 0;
};
RailChoice cardSidesChoice(int cardSides);
RailChoice bookChoice(bool splitsSpread);
RailChoice batchChoice(bool batch);

std::string bookSplitSymbol(bool horizontal);
std::string bookSplitHint(bool horizontal);
std::string bookOrderLabel(bool rightToLeft);
std::string bookOrderHint(bool rightToLeft);

// --- Mega scan ----------------------------------------------------------------------

std::string stripCountText(int count);
std::string megaCaptureLabel(int count);

// --- Live translation --------------------------------------------------------------

struct LivePill {
    enum class Kind { none, failure, status };
    Kind kind = Kind::none;
    std::string text;
    bool spinner = false;
};
// The bottom pill: the failure before anything, the reading status while no
// line is translated, nothing once one is.
LivePill livePill(const std::optional<std::string>& failure, int items, int translatedItems);

// --- Status panels --------------------------------------------------------------

struct StatusPanel {
    std::string symbol;
    std::string title;
    std::string message;
};
// The panel in place of the stage for a camera that cannot run; none while it can.
std::optional<StatusPanel> statusPanel(const capture::CameraStatus& status);

}  // namespace quillo::camera
