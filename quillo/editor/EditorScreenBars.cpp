/*
 * Decides what the editor's bottom slot shows, turns touches on the page scrubber into pages and
 * back, and builds the marks, hints, history rows and read-outs that the bars display. These are
 * free functions and static helpers that keep no state, so each answer follows from its arguments
 * and, for texts, from the localization lookup. The scrubber's two directions share the same track
 * length, which keeps a touch and the thumb on one scale.
 */
#include "quillo/editor/EditorScreenBars.h"

#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillo::editor {

using foundation::localized;
using foundation::localizedFormat;

std::string_view rawValue(BottomBar bar)
{
    switch (bar) {
    case BottomBar::textEditing: return "textEditing";
    case BottomBar::pageText: return "pageText";
    case BottomBar::markup: return "markup";
    case BottomBar::watermark: return "watermark";
    case BottomBar::numbering: return "numbering";
    case BottomBar::shapes: return "shapes";
    case BottomBar::fields: return "fields";
    case BottomBar::forms: return "forms";
    case BottomBar::inspector: return "inspector";
    case BottomBar::placing: return "placing";
    case BottomBar::none: return "";
    case BottomBar::toolbar: return "toolbar";
    }
    // No default case above, so a compiler can warn when a bar is added without a name; this
    // return covers a value outside the enumerators.
    return {};
}

BottomBar bottomBar(const BottomBarState& s)
{
    if (s.editingText)
        return BottomBar::textEditing;
    if (s.editingPageText)
        return BottomBar::pageText;
    if (s.markingUp)
        return BottomBar::markup;
    if (s.editingWatermark)
        return BottomBar::watermark;
    if (s.editingNumbering)
        return BottomBar::numbering;
    // An open panel does not always decide. With the signature panel open and an item selected,
    // the switch breaks out and the inspector is returned below.
    if (s.panel) {
        switch (*s.panel) {
        case EditorPanel::shapes: return BottomBar::shapes;
        case EditorPanel::fields: return BottomBar::fields;
        case EditorPanel::forms: return BottomBar::forms;
        case EditorPanel::signature:
        case EditorPanel::paperSize: break;
        }
    }
    if (s.hasSelection)
        return BottomBar::inspector;
    // Tested before immersive, so an armed placement still keeps its slot while the screen is
    // immersive.
    if (s.isPlacing)
        return BottomBar::placing;
    if (s.isImmersive)
        return BottomBar::none;
    return BottomBar::toolbar;
}

bool slidesIn(BottomBar bar)
{
    switch (bar) {
    case BottomBar::markup:
    case BottomBar::watermark:
    case BottomBar::numbering:
    case BottomBar::shapes:
    case BottomBar::fields:
    case BottomBar::forms: return true;
    // Takes in text editing, page text, inspector, placing, none and the toolbar; a bar added
    // later does not slide until it is listed above.
    default: return false;
    }
}

double PageScrubber::fraction(std::int64_t pageCount, std::int64_t currentPage)
{
    // With one page or none the division below would be by zero or by a negative number.
    if (pageCount < 2)
        return 0;
    // Pages count from zero, so the last one lands on 1: page 2 of 5 gives 2 / 4 = 0.5. Nothing is
    // clamped, so the page must lie within the document.
    return static_cast<double>(currentPage) / static_cast<double>(pageCount - 1);
}

double PageScrubber::track(double height, double inset)
{
    const double track = height - 2 * inset;
    // A height of 40 with an inset of 28 would leave -16, which becomes 1. The floor keeps the
    // clamp in page() valid and its divisor above zero.
    return track <= 1 ? 1 : track;
}

double PageScrubber::thumbY(double height, std::int64_t pageCount, std::int64_t currentPage, double inset)
{
    // For a height of 856 and an inset of 28 the track is 800, so page 2 of 5 sits at 28 + 800 *
    // 0.5 = 428.
    return inset + track(height, inset) * fraction(pageCount, currentPage);
}

std::int64_t PageScrubber::page(double y, double height, std::int64_t pageCount, double inset)
{
    const double length = track(height, inset);
    // A finger may drag beyond either end of the track; clamping holds it to the first or the last
    // page.
    const double clamped = std::clamp(y - inset, 0.0, length);
    const double f = length > 0 ? clamped / length : 0;
    // On a track of 800 with inset 28 and 5 pages, y = 228 gives 200 / 800 * 4 = page 1. The max
    // keeps an empty document at page 0 instead of -1.
    return static_cast<std::int64_t>(std::round(f * static_cast<double>(std::max<std::int64_t>(pageCount - 1, 0))));
}

namespace {

OverlayItem::Kind markText(std::string string, double size, bool bold)
{
    return OverlayItem::Text{{std::move(string), size, 0x111111, 1.0, bold}};
}

OverlayItem::Kind markShape(OverlayItem::ShapeStyle::Form form, double lineWidth, bool filled)
{
    return OverlayItem::Shape{{form, 0x111111, 1.0, lineWidth, filled}};
}

}  // namespace

// Titles are looked up on every call. Callers refer to a mark by its place, so reordering this
// list changes which mark a place means.
std::vector<FormMark> formMarks()
{
    using Form = OverlayItem::ShapeStyle::Form;
    return {
        {localized("editor.forms.tick", "Tick"), "checkmark", markText("\u2713", 0.05, true), {0.08, 0.06}},
        {localized("editor.forms.cross", "Cross"), "xmark", markText("\u2717", 0.05, true), {0.08, 0.06}},
        {localized("editor.forms.box", "Box"), "square", markShape(Form::rectangle, 0.004, false), {0.06, 0.04}},
        {localized("editor.forms.filledBox", "Filled box"), "square.fill", markShape(Form::rectangle, 0.006, true),
         {0.05, 0.035}},
        {localized("editor.forms.rule", "Rule"), "minus", markShape(Form::line, 0.003, false), {0.4, 0.03}},
        {localized("editor.forms.textBox", "Text box"), "textformat", markText("", 0.035, false), {0.4, 0.06}},
    };
}

std::string formMarkHint(const FormMark& mark)
{
    return localizedFormat("editor.forms.tapWhereGoes", "Tap where the %@ goes.", foundation::unicode::lowercased(mark.title));
}

std::string shapeHint(OverlayItem::ShapeStyle::Form form)
{
    return localizedFormat("editor.shape.hint", "Tap a page to place the %@.", foundation::unicode::lowercased(shapeTitle(form)));
}

graphics::Rect lineBox(const graphics::Rect& fractions, double width, double height)
{
    const double w = fractions.width * width, h = fractions.height * height;
    // The centre is fixed before the minimum applies, so a thin line grows evenly on both sides.
    // On a 600 × 800 page, {0.1, 0.2, 0.5, 0.005} scales to 300 × 4 around (210, 162) and comes
    // out as {60, 158, 300, 8}.
    const double cx = fractions.x * width + w / 2, cy = fractions.y * height + h / 2;
    const double bw = std::max(w, 8.0), bh = std::max(h, 8.0);
    return {cx - bw / 2, cy - bh / 2, bw, bh};
}

std::string textFindingText(bool finding, std::size_t lineCount)
{
    // While the page is being read the count is ignored, whatever it holds from before.
    if (finding)
        return localized("Reading the page…", "Reading the page…");
    if (lineCount == 1)
        return localized("editor.findText.linesSingular", "1 line — tap one to change it");
    return localizedFormat("editor.findText.linesPlural", "%lld lines — tap one to change it", lineCount);
}

std::vector<HistoryRow> historyRows(const std::vector<std::string>& labels)
{
    std::vector<HistoryRow> rows;
    rows.reserve(labels.size());
    // The test reads i before lowering it, so the unsigned index stops at 0 without wrapping.
    // Three labels give the numbers 3, 2, 1, and no labels give no rows.
    for (std::size_t i = labels.size(); i-- > 0;)
        rows.push_back({static_cast<std::int64_t>(i + 1), labels[i]});
    return rows;
}

std::string historyTitle(std::size_t steps)
{
    if (steps == 1)
        return localized("editor.history.stepSingular", "1 step");
    return localizedFormat("editor.history.stepsPlural", "%lld steps", steps);
}

std::string lineWidthAccessibility(double width)
{
    return localizedFormat("editor.markup.lineWidthAccessibility", "Line width %d",
                           static_cast<std::int64_t>(std::trunc(width)));
}

std::string numberSizeReadout(double fraction)
{
    char buffer[32];
    // The doubled percent sign prints one, so 0.02 reads "2%".
    std::snprintf(buffer, sizeof buffer, "%.0f%%", fraction * 100);
    return buffer;
}

std::string resizeToText(std::string_view paperTitle)
{
    return localizedFormat("editor.paperSize.resizeTo", "Resize to %@", paperTitle);
}

}  // namespace quillo::editor
