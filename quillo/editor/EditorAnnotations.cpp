// Watermark and page-number items on every page.

#include "quillo/editor/EditorSession.h"

#include "platform/foundation/Localized.h"

namespace quillo::editor {

using foundation::localized;
using foundation::localizedFormat;
using foundation::Uuid;
using Role = OverlayItem::AnnotationRole;

namespace {

// Stops at the first match; a false answer has looked through the items of every page.
bool hasRole(const EditorPages& pages, Role role)
{
    for (const auto& [page, list] : pages)
        for (const auto& item : list)
            if (item.annotationRole == role)
                return true;
    return false;
}

}  // namespace

// The setters from here to setNumberSize change only the bar's draft. Items already on the pages
// keep their look until applyWatermark or applyPageNumbers replaces them.
void EditorSession::setWatermarkText(const std::string& text)
{
    assign(m_watermarkText, text, EditorProperty::watermarkText);
}
void EditorSession::setWatermarkTiled(bool tiled) { assign(m_watermarkTiled, tiled, EditorProperty::watermarkTiled); }
void EditorSession::setWatermarkColor(const graphics::Color& color)
{
    assign(m_watermarkColor, color, EditorProperty::watermarkColor);
}
void EditorSession::setWatermarkSize(double size) { assign(m_watermarkSize, size, EditorProperty::watermarkSize); }
void EditorSession::setWatermarkOpacity(double opacity)
{
    assign(m_watermarkOpacity, opacity, EditorProperty::watermarkOpacity);
}
void EditorSession::setNumberStyle(PageNumberStyle style) { assign(m_numberStyle, style, EditorProperty::numberStyle); }
void EditorSession::setNumberSpot(PageNumberSpot spot) { assign(m_numberSpot, spot, EditorProperty::numberSpot); }
void EditorSession::setNumberColor(const graphics::Color& color)
{
    assign(m_numberColor, color, EditorProperty::numberColor);
}
void EditorSession::setNumberSize(double size) { assign(m_numberSize, size, EditorProperty::numberSize); }

// Clears the selection, the text edit and the armed placement, and lowers the numbering flag, so
// the two annotation bars are not open together.
void EditorSession::beginWatermark()
{
    setSelection(std::nullopt);
    setEditingTextID(std::nullopt);
    setPendingKind(std::nullopt);
    setPendingHint(std::nullopt);
    assign(m_isEditingNumbering, false, EditorProperty::isEditingNumbering);
    // Loaded before the flag goes up, because livePreviewItems shows the draft as soon as the flag
    // is set.
    syncWatermarkSettings();
    assign(m_isEditingWatermark, true, EditorProperty::isEditingWatermark);
}

void EditorSession::closeWatermark() { assign(m_isEditingWatermark, false, EditorProperty::isEditingWatermark); }

// Reads the draft back from the first watermark item it meets. One is enough, as applyWatermark
// gives every page the same settings. With no watermark on the pages the draft keeps its last
// values.
void EditorSession::syncWatermarkSettings()
{
    for (const auto& [page, list] : m_pages)
        for (const auto& item : list) {
            if (item.annotationRole != Role::watermark)
                continue;
            const OverlayItem::TextStyle* style = nullptr;
            if (const auto* tiled = std::get_if<OverlayItem::TiledText>(&item.kind)) {
                setWatermarkTiled(true);
                style = &tiled->style;
            } else if (const auto* text = std::get_if<OverlayItem::Text>(&item.kind)) {
                setWatermarkTiled(false);
                style = &text->style;
            }
            // A watermark item that is neither plain nor tiled text has no style to read, so the
            // draft stays as it was.
            if (!style)
                return;
            setWatermarkText(style->string);
            setWatermarkColor(graphics::Color::rgb(style->colorHex));
            setWatermarkSize(style->relativeSize);
            setWatermarkOpacity(style->opacity);
            return;
        }
}

// Builds one item from the draft, with a new id on each call, so every page gets an item of its
// own. An empty text is replaced by the localized placeholder, which then becomes the item's real
// string and comes back as the text at the next sync.
OverlayItem EditorSession::watermarkItem() const
{
    OverlayItem::TextStyle style{
        m_watermarkText.empty() ? localized("editor.watermark.placeholderText", "WATERMARK") : m_watermarkText,
        m_watermarkSize, pdf::hexRGB(m_watermarkColor), m_watermarkOpacity, true};
    OverlayItem item{Uuid::random(), OverlayItem::Text{style}, {0.5, 0.5}, {0.7, 0.2}, -30, false, true,
                     Role::watermark};
    // Tiling swaps the kind and widens the item from 0.7 x 0.2 to the full page: centred at 0.5
    // with size 1.0, it reaches from 0 to 1 both ways.
    if (m_watermarkTiled) {
        item.kind = OverlayItem::TiledText{style, 0.34};
        item.size = {1.0, 1.0};
    }
    return item;
}

void EditorSession::applyWatermark()
{
    if (m_pageCount >= 1) {
        // The undo step is recorded before the first change to the pages.
        pushUndo(localized("editor.item.watermark", "Watermark"));
        clearRedoStack();
        // Old watermarks go first, so applying twice still leaves one on each page.
        removeItems(Role::watermark);
        // Copied after removeItems, which replaces m_pages; an earlier copy would bring the old
        // watermarks back.
        auto pages = m_pages;
        // Counts pages instead of walking the map, so a page without items gets its watermark too.
        for (std::int64_t p = 0; p < m_pageCount; ++p) {
            auto list = pages[p].items();
            list.push_back(watermarkItem());
            pages[p] = ItemList(std::move(list));
        }
        setPages(std::move(pages));
        markChanged();
        play(EditorHaptic::selection);
    }
    // Outside the check, so the bar closes even for a document without pages.
    assign(m_isEditingWatermark, false, EditorProperty::isEditingWatermark);
}

void EditorSession::removeWatermark()
{
    // With nothing to remove, no undo step is made and the redo steps survive; the bar closes all
    // the same.
    if (hasWatermark()) {
        pushUndo(localized("editor.undo.removeWatermark", "Remove watermark"));
        clearRedoStack();
        removeItems(Role::watermark);
        markChanged();
        play(EditorHaptic::selection);
    }
    assign(m_isEditingWatermark, false, EditorProperty::isEditingWatermark);
}

bool EditorSession::hasWatermark() const { return hasRole(m_pages, Role::watermark); }

// Mirrors beginWatermark, but reads nothing back from the pages: the numbering draft stays as last
// set.
void EditorSession::beginNumbering()
{
    setSelection(std::nullopt);
    setEditingTextID(std::nullopt);
    setPendingKind(std::nullopt);
    setPendingHint(std::nullopt);
    assign(m_isEditingWatermark, false, EditorProperty::isEditingWatermark);
    assign(m_isEditingNumbering, true, EditorProperty::isEditingNumbering);
}

void EditorSession::closeNumbering() { assign(m_isEditingNumbering, false, EditorProperty::isEditingNumbering); }

// Expects a page number that starts at 1. Page 3 of 12 reads "3", "Page 3" or "Page 3 of 12" with
// the default texts.
std::string EditorSession::pageNumberText(std::int64_t page, std::int64_t count, PageNumberStyle style)
{
    switch (style) {
    case PageNumberStyle::plain: return std::to_string(page);
    case PageNumberStyle::pageN: return localizedFormat("editor.pageNumber.pageOnly", "Page %lld", page);
    case PageNumberStyle::pageNofM:
        return localizedFormat("editor.pageNumber.pageOfTotal", "Page %lld of %lld", page, count);
    }
    return {};
}

// Takes an index that starts at 0 and adds 1, so index 0 of 5 pages reads as page 1. The item
// holds the finished string, with the page count as it is at this call.
OverlayItem EditorSession::pageNumberItem(std::int64_t page) const
{
    OverlayItem::TextStyle style{pageNumberText(page + 1, m_pageCount, m_numberStyle), m_numberSize,
                                 pdf::hexRGB(m_numberColor), 1, false};
    return {Uuid::random(), OverlayItem::Text{style}, center(m_numberSpot), {0.4, 0.06}, 0, false, true,
            Role::numbering};
}

// Follows the same order as applyWatermark: undo step, removal, a fresh copy of the pages, then
// one replacement of them all.
void EditorSession::applyPageNumbers()
{
    if (m_pageCount >= 1) {
        pushUndo(localized("editor.undo.pageNumbers", "Page numbers"));
        clearRedoStack();
        removeItems(Role::numbering);
        auto pages = m_pages;
        for (std::int64_t p = 0; p < m_pageCount; ++p) {
            auto list = pages[p].items();
            list.push_back(pageNumberItem(p));
            pages[p] = ItemList(std::move(list));
        }
        setPages(std::move(pages));
        markChanged();
        play(EditorHaptic::selection);
    }
    assign(m_isEditingNumbering, false, EditorProperty::isEditingNumbering);
}

void EditorSession::removePageNumbers()
{
    // As in removeWatermark, the undo and redo stacks are touched only when there is something to
    // take off.
    if (hasPageNumbers()) {
        pushUndo(localized("editor.undo.removeNumbering", "Remove numbering"));
        clearRedoStack();
        removeItems(Role::numbering);
        markChanged();
        play(EditorHaptic::selection);
    }
    assign(m_isEditingNumbering, false, EditorProperty::isEditingNumbering);
}

bool EditorSession::hasPageNumbers() const { return hasRole(m_pages, Role::numbering); }

// Records no undo step and marks no change; the callers do both around it.
void EditorSession::removeItems(Role role)
{
    auto pages = m_pages;
    for (auto& [page, list] : pages) {
        auto kept = list.items();
        // The list is rebuilt only if something was erased; other pages keep the list they have.
        if (std::erase_if(kept, [&](const OverlayItem& item) { return item.annotationRole == role; }) > 0)
            list = ItemList(std::move(kept));
    }
    setPages(std::move(pages));
}

// The items are built from the draft at each call and never stored, so their ids differ from call
// to call. The index starts at 0, as pageNumberItem expects.
std::vector<OverlayItem> EditorSession::livePreviewItems(std::int64_t page) const
{
    std::vector<OverlayItem> out;
    if (m_isEditingWatermark)
        out.push_back(watermarkItem());
    if (m_isEditingNumbering)
        out.push_back(pageNumberItem(page));
    return out;
}

// Counterpart of livePreviewItems: applied items of the role being edited are hidden, so the old
// look does not show beneath the preview. During markup the annotation images are hidden instead.
bool EditorSession::hidesItem(const OverlayItem& item) const
{
    return (m_isMarkingUp && item.isAnnotationImage()) ||
        (m_isEditingWatermark && item.annotationRole == Role::watermark) ||
        (m_isEditingNumbering && item.annotationRole == Role::numbering);
}

}  // namespace quillo::editor
