#pragma once

#include "platform/foundation/Uuid.h"
#include "platform/ink/InkDrawing.h"
#include "quillo/pdf/overlay/OverlayItem.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::editor {

using pdf::OverlayItem;

// One page's items in drawing order, shared by the session and every undo
// step that holds them until one of them writes the page: a snapshot of all
// pages copies one pointer per page, never an item.
class ItemList {
public:
    ItemList();
    ItemList(std::vector<OverlayItem> items);  // implicit: a page's items are its list

    const std::vector<OverlayItem>& items() const { return *m_items; }
    auto begin() const { return m_items->begin(); }
    auto end() const { return m_items->end(); }
    std::size_t size() const { return m_items->size(); }
    bool empty() const { return m_items->empty(); }
    // Whether both lists are the one shared object (equal without a look inside).
    bool sharesItemsWith(const ItemList& other) const { return m_items == other.m_items; }

    friend bool operator==(const ItemList& a, const ItemList& b)
    {
        return a.m_items == b.m_items || *a.m_items == *b.m_items;
    }

private:
    std::shared_ptr<const std::vector<OverlayItem>> m_items;
};

// The items of every page by page index; a missing page has no items.
using EditorPages = std::map<std::int64_t, ItemList>;

EditorPages editorPages(const pdf::OverlayPages& pages);
pdf::OverlayPages overlayPages(const EditorPages& pages);

// The localised name of a shape form ("Rectangle", "Ellipse", ...).
std::string shapeTitle(OverlayItem::ShapeStyle::Form form);

enum class PageNumberSpot { bottomLeft, bottomCenter, bottomRight, topCenter };
inline constexpr std::array kAllPageNumberSpots{PageNumberSpot::bottomLeft, PageNumberSpot::bottomCenter,
                                                PageNumberSpot::bottomRight, PageNumberSpot::topCenter};
std::string_view rawValue(PageNumberSpot spot);
std::optional<PageNumberSpot> pageNumberSpot(std::string_view raw);
// Where the number's centre sits, as fractions of the page from its top-left corner.
graphics::Point center(PageNumberSpot spot);

enum class PageNumberStyle { plain, pageN, pageNofM };
inline constexpr std::array kAllPageNumberStyles{PageNumberStyle::plain, PageNumberStyle::pageN,
                                                 PageNumberStyle::pageNofM};
std::string_view rawValue(PageNumberStyle style);
std::optional<PageNumberStyle> pageNumberStyle(std::string_view raw);
std::string title(PageNumberStyle style);

enum class MarkupTool { pen, highlighter, eraser };
inline constexpr std::array kAllMarkupTools{MarkupTool::pen, MarkupTool::highlighter, MarkupTool::eraser};
std::string_view rawValue(MarkupTool tool);
std::optional<MarkupTool> markupTool(std::string_view raw);
std::string title(MarkupTool tool);

enum class EditorPanel { shapes, forms, fields, signature, paperSize };

// One step of the history: what the pages were before a change, and, for a
// markup pass, what the markup canvas held before it.
struct UndoStep {
    std::string label;
    EditorPages pages;
    std::optional<ink::Drawing> markup;
};

// A row of the items list.
struct ItemRow {
    foundation::Uuid id;
    std::int64_t page = 0;
    std::string title;
    std::string scope;
    bool isDestructive = false;
    bool locked = false;

    friend bool operator==(const ItemRow&, const ItemRow&) = default;
};

// A radio group of the form builder: its name, its label and how many choices it has.
struct RadioGroup {
    std::string name;
    std::string label;
    std::int64_t count = 0;

    friend bool operator==(const RadioGroup&, const RadioGroup&) = default;
};

// Feedback the session decides on; what plays it (if anything) is the app's.
enum class EditorHaptic { selection, success, impact };

// The session's observed state, one case per property.
enum class EditorProperty {
    stored, name, pageCount, visiblePage, scrollTarget, hasUnsavedChanges, pages, aspects, pointSizes,
    renders, quickRenders, sharpPages, pendingPages, edit, originalURL, selection, selectedPage, pendingKind,
    pendingSize, pendingRotation, pendingBeginsEditing, pendingHint, editingTextID, isWorking, errorMessage,
    showsPageGrid, openPanel, showsImagePicker, textLines, isEditingPageText, isFindingText, isMarkingUp,
    draggingPage, markupTool, markupColor, markupWidth, undoStack, redoStack, history, isEditingWatermark,
    watermarkText, watermarkTiled, watermarkColor, watermarkSize, watermarkOpacity, isEditingNumbering,
    numberStyle, numberSpot, numberColor, numberSize, statusMessage, openFailure,
};

}  // namespace quillo::editor
