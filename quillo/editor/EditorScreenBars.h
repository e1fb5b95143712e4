#pragma once

#include "quillo/editor/EditorTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::editor {

// The one bar the slot under the editor's pages shows. The editor screen's
// `Bar` names these cases for its view, in this order.
enum class BottomBar {
    textEditing, pageText, markup, watermark, numbering, shapes, fields, forms, inspector,
    placing,  // present, but empty: the hint over the pages says what to do
    none,     // immersive: no slot at all
    toolbar,
};
std::string_view rawValue(BottomBar bar);

// What the choice of the bottom bar reads, in the order it reads it.
struct BottomBarState {
    bool editingText = false;  // a text item is typed into in place
    bool editingPageText = false;
    bool markingUp = false;
    bool editingWatermark = false;
    bool editingNumbering = false;
    std::optional<EditorPanel> panel;
    bool hasSelection = false;
    bool isPlacing = false;
    bool isImmersive = false;
};

// The first mode that holds decides: in-place text, page text, markup,
// watermark, numbering, the shapes, fields or forms panel (the signature and
// paper-size panels are covers and choose nothing here), a selection, an
// armed placement, immersive, and else the main toolbar.
BottomBar bottomBar(const BottomBarState& state);
// Whether the bar slides up from the bottom edge as it comes and goes.
bool slidesIn(BottomBar bar);

// The thin track along the page list's trailing edge that jumps through the
// document while a finger is on it. Lengths in points, in its own space.
struct PageScrubber {
    PageScrubber() = delete;

    static constexpr double width = 44;
    static constexpr double inset = 28;      // kept free above and below the track
    static constexpr double lineInset = 9;   // the track's centre line, in from the right-hand edge
    static constexpr double thumbHeight = 42;
    static constexpr double labelOffset = 34;  // the page label's centre, left of the scrubber

    // Shown while not marking up, over documents of two pages or more.
    static bool isShown(bool markingUp, std::int64_t pageCount) { return !markingUp && pageCount >= 2; }
    // Where the current page sits along the track, 0 … 1.
    static double fraction(std::int64_t pageCount, std::int64_t currentPage);
    // The track's length in a scrubber `height` points high; at least 1.
    static double track(double height, double inset = PageScrubber::inset);
    static double thumbY(double height, std::int64_t pageCount, std::int64_t currentPage,
                         double inset = PageScrubber::inset);
    // The page under a touch `y` points below the scrubber's top: the
    // nearest page, halves away from zero; above the track the first page,
    // below it the last.
    static std::int64_t page(double y, double height, std::int64_t pageCount, double inset = PageScrubber::inset);
};

// One ready-made mark of the forms bar.
struct FormMark {
    std::string title;
    std::string_view symbol;
    OverlayItem::Kind kind;
    graphics::Size size;  // fractions of the page
};
// The six marks, titles in the current language: tick, cross, box, filled box, rule, text box.
std::vector<FormMark> formMarks();
// "Tap where the tick goes.": the title lower-cased in the sentence.
std::string formMarkHint(const FormMark& mark);

// A shape picked on the shape bar is armed at this size, whatever its form.
inline constexpr graphics::Size kArmedShapeSize{0.4, 0.2};
// "Tap a page to place the ellipse."
std::string shapeHint(OverlayItem::ShapeStyle::Form form);

// The box over a found line of page text, in points of a page `width` ×
// `height`: the line's rectangle (page fractions) scaled, at least 8 × 8
// points about its centre.
graphics::Rect lineBox(const graphics::Rect& fractions, double width, double height);
// The finding bar's text: "Reading the page…", "1 line — tap one to change it" or the count's.
std::string textFindingText(bool finding, std::size_t lineCount);

// A row of the history sheet: the step's label and its place among the steps, 1 for the oldest.
struct HistoryRow {
    std::int64_t number = 0;
    std::string label;
    friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};
// Newest first, from the labels oldest first.
std::vector<HistoryRow> historyRows(const std::vector<std::string>& labels);
// "1 step", else "%lld steps" (also for none).
std::string historyTitle(std::size_t steps);

// What the bars offer, in order.
struct EditorBarChoices {
    EditorBarChoices() = delete;

    static constexpr std::array<int, 10> textSizes{10, 12, 14, 18, 24, 32, 48, 64, 80, 120};
    static constexpr std::array<double, 3> markupWidths{3, 6, 12};
    static constexpr std::array<std::uint32_t, 6> markupColours{0xFF6B5E, 0x111111, 0x2E6BE6,
                                                                0x34A853, 0xF5C518, 0xA173B8};
    // The numbering swatches; the second is the accent, which follows the appearance.
    static constexpr std::array<std::uint32_t, 5> numberingSwatches{0x111111, 0xB3261E, 0x2E6BE6, 0x34A853, 0x8A8A8E};
    static constexpr double numberSizeMinimum = 0.02, numberSizeMaximum = 0.08;
    static constexpr double opacityMinimum = 0.1, opacityMaximum = 1;
};

// "Line width 3": the width truncated to whole points.
std::string lineWidthAccessibility(double width);
// The numbering size read-out: the percent with "%.0f%%" (0.035 reads "4%").
std::string numberSizeReadout(double fraction);
// "Resize to A4".
std::string resizeToText(std::string_view paperTitle);

}  // namespace quillo::editor
