/*
 * Maps the editor's small enums to raw strings, localised titles and page positions, and builds
 * the shared lists that hold a page's overlay items. Reading a raw string back tries the cases in
 * the header's array against rawValue, so both directions use one set of strings. editorPages and
 * overlayPages convert a whole document between plain item vectors and those shared lists.
 */
#include "quillo/editor/EditorTypes.h"

#include "platform/foundation/Localized.h"

namespace quillo::editor {
namespace {

// Matches exactly, case included: "topCenter" gives the fourth spot, "TopCenter" gives nullopt. An
// enum case left out of its kAll array could still be written by rawValue but not read back.
template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N>& all, std::string_view raw)
{
    for (const E value : all)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

// One empty vector serves every list built empty, so such lists share a pointer, compare equal
// without a look inside, and can be dereferenced without a null check.
const auto& emptyItems()
{
    static const auto items = std::make_shared<const std::vector<OverlayItem>>();
    return items;
}

}  // namespace

ItemList::ItemList() : m_items(emptyItems()) { }

std::string shapeTitle(OverlayItem::ShapeStyle::Form form)
{
    using Form = OverlayItem::ShapeStyle::Form;
    switch (form) {
    case Form::rectangle: return foundation::localized("editor.shape.rectangle", "Rectangle");
    case Form::ellipse: return foundation::localized("editor.shape.ellipse", "Ellipse");
    case Form::line: return foundation::localized("editor.shape.line", "Line");
    case Form::arrow: return foundation::localized("editor.shape.arrow", "Arrow");
    case Form::highlight: return foundation::localized("editor.shape.highlight", "Highlight");
    }
    return {};
}

// The emptiness test is sequenced before the move, so it still sees the caller's items.
ItemList::ItemList(std::vector<OverlayItem> items)
    : m_items(items.empty() ? emptyItems() : std::make_shared<const std::vector<OverlayItem>>(std::move(items)))
{
}

// Copies each page's items into a new list, so two conversions of the same non-empty page are
// equal but share nothing. A page with an empty vector keeps its entry, and the map then differs
// from one lacking that page.
EditorPages editorPages(const pdf::OverlayPages& pages)
{
    EditorPages out;
    for (const auto& [page, items] : pages)
        out.emplace(page, ItemList(items));
    return out;
}

pdf::OverlayPages overlayPages(const EditorPages& pages)
{
    pdf::OverlayPages out;
    for (const auto& [page, items] : pages)
        out.emplace(page, items.items());
    return out;
}

std::string_view rawValue(PageNumberSpot spot)
{
    switch (spot) {
    case PageNumberSpot::bottomLeft: return "bottomLeft";
    case PageNumberSpot::bottomCenter: return "bottomCenter";
    case PageNumberSpot::bottomRight: return "bottomRight";
    case PageNumberSpot::topCenter: return "topCenter";
    }
    // Reached only by a value outside the enum; center falls back to the same spot.
    return "bottomCenter";
}

std::optional<PageNumberSpot> pageNumberSpot(std::string_view raw) { return fromRaw(kAllPageNumberSpots, raw); }

// y grows downwards: on a page 800 high, 0.94 lands at 752 and 0.06 at 48, both 48 from their
// edge.
graphics::Point center(PageNumberSpot spot)
{
    switch (spot) {
    case PageNumberSpot::bottomLeft: return {0.16, 0.94};
    case PageNumberSpot::bottomCenter: return {0.5, 0.94};
    case PageNumberSpot::bottomRight: return {0.84, 0.94};
    case PageNumberSpot::topCenter: return {0.5, 0.06};
    }
    return {0.5, 0.94};
}

std::string_view rawValue(PageNumberStyle style)
{
    switch (style) {
    case PageNumberStyle::plain: return "plain";
    case PageNumberStyle::pageN: return "pageN";
    case PageNumberStyle::pageNofM: return "pageNofM";
    }
    return "pageN";
}

std::optional<PageNumberStyle> pageNumberStyle(std::string_view raw) { return fromRaw(kAllPageNumberStyles, raw); }

std::string title(PageNumberStyle style)
{
    switch (style) {
    case PageNumberStyle::plain: return "1";
    case PageNumberStyle::pageN: return foundation::localized("editor.numbering.styleName.pageN", "Page 1");
    case PageNumberStyle::pageNofM:
        return foundation::localized("editor.numbering.styleName.pageNofM", "Page 1 of N");
    }
    return {};
}

std::string_view rawValue(MarkupTool tool)
{
    switch (tool) {
    case MarkupTool::pen: return "pen";
    case MarkupTool::highlighter: return "highlighter";
    case MarkupTool::eraser: return "eraser";
    }
    return "highlighter";
}

std::optional<MarkupTool> markupTool(std::string_view raw) { return fromRaw(kAllMarkupTools, raw); }

std::string title(MarkupTool tool)
{
    switch (tool) {
    case MarkupTool::pen: return foundation::localized("editor.markupTool.pen", "Pen");
    case MarkupTool::highlighter: return foundation::localized("editor.markupTool.highlighter", "Highlighter");
    case MarkupTool::eraser: return foundation::localized("editor.markupTool.eraser", "Eraser");
    }
    return {};
}

}  // namespace quillo::editor
