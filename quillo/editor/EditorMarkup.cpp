// Free-hand markup, turned into one picture per page.

#include "quillo/editor/EditorSession.h"

#include "platform/foundation/Localized.h"

#include <algorithm>

namespace quillo::editor {

using foundation::Uuid;

namespace {

constexpr double kCropMargin = 6;
constexpr double kPictureScale = 2;
constexpr double kEraserWidth = 24;  // the eraser's own tip; it takes no width setting

// The common part of two rectangles, or nothing when they only touch. Spans 0 to 10 and 8 to 20
// share 8 to 10, a width of 2; spans 0 to 10 and 10 to 20 share nothing. The negated comparisons
// also turn away a NaN edge.
std::optional<graphics::Rect> intersection(const graphics::Rect& a, const graphics::Rect& b)
{
    const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (!(x1 > x0) || !(y1 > y0))
        return std::nullopt;
    return graphics::Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void EditorSession::setCanvasDrawing(ink::Drawing drawing) { m_markupCanvas.setDrawing(std::move(drawing)); }

void EditorSession::applyMarkupTool() { m_markupCanvas.setTool(currentMarkupTool()); }

void EditorSession::setMarkupTool(MarkupTool tool)
{
    // The field is set before applyMarkupTool(), because the canvas tool is built from the fields;
    // the other way round the canvas would keep the previous choice. Colour and width follow the
    // same order.
    assign(m_markupTool, tool, EditorProperty::markupTool);
    applyMarkupTool();
}

void EditorSession::setMarkupColor(const graphics::Color& color)
{
    assign(m_markupColor, color, EditorProperty::markupColor);
    applyMarkupTool();
}

void EditorSession::setMarkupWidth(double width)
{
    assign(m_markupWidth, width, EditorProperty::markupWidth);
    applyMarkupTool();
}

ink::InkingTool EditorSession::currentMarkupTool() const
{
    switch (m_markupTool) {
    case MarkupTool::pen: return {ink::InkType::pen, m_markupColor, m_markupWidth};
    case MarkupTool::highlighter: {
        auto color = m_markupColor;
        // The highlighter keeps the chosen colour but replaces its alpha, and draws four times as
        // wide as the pen: a width setting of 3 gives a 12 wide stroke.
        color.alpha = 0.4;
        return {ink::InkType::marker, color, m_markupWidth * 4};
    }
    case MarkupTool::eraser: return {ink::InkType::eraser, graphics::Color::black(), kEraserWidth};
    }
    return {};
}

void EditorSession::beginMarkup()
{
    // What cancelMarkup() puts back. It must be taken before the first stroke of the pass, or
    // cancelling would keep some of the new ink.
    m_markupSnapshot = m_markupCanvas.drawing();
    applyMarkupTool();
    m_markupPageFrames.clear();
    setSelection(std::nullopt);
    setEditingTextID(std::nullopt);
    setPendingKind(std::nullopt);
    setPendingHint(std::nullopt);
    assign(m_isMarkingUp, true, EditorProperty::isMarkingUp);
}

void EditorSession::undoLastStroke()
{
    // Works on a copy and hands it back only if a stroke was really removed, so the canvas is not
    // set again for nothing.
    auto drawing = m_markupCanvas.drawing();
    if (drawing.removeLastStroke())
        setCanvasDrawing(std::move(drawing));
}

// Gives up the pass: the canvas returns to the snapshot, while the pages and the undo stack need
// no repair because only finishMarkup() writes the pass into them.
void EditorSession::cancelMarkup()
{
    setCanvasDrawing(m_markupSnapshot);
    m_markupPageFrames.clear();
    assign(m_isMarkingUp, false, EditorProperty::isMarkingUp);
}

void EditorSession::finishMarkup()
{
    // The step carries the drawing the pages showed before this pass, so
    // that undoing it also takes the pass's ink off the canvas.
    pushUndo(foundation::localized("editor.undo.markup", "Markup"));
    // newest() is the step pushed just above, so this must come right after pushUndo() and before
    // m_committedMarkup takes the new drawing further down.
    m_editHistory.newest().markup = m_committedMarkup;
    clearRedoStack();

    // Only the pictures this canvas made give way: markup stored with the
    // document has no strokes here and stays as it is.
    auto pages = m_pages;
    for (auto& [page, list] : pages) {
        auto kept = list.items();
        const auto removed = std::erase_if(kept, [&](const OverlayItem& item) {
            return item.isAnnotationImage() && m_canvasPictures.contains(item.id);
        });
        if (removed > 0)
            list = ItemList(std::move(kept));
    }

    const ink::Drawing& drawing = m_markupCanvas.drawing();
    // With no ink left the loop is skipped, but the old pictures are already out of the copy, so
    // erasing everything also clears the pages.
    if (!drawing.bounds().isEmpty()) {
        for (const auto& [page, frame] : m_markupPageFrames) {
            // The frame's sides are divisors below, so a page without a real extent is passed
            // over.
            if (!(frame.width > 1) || !(frame.height > 1))
                continue;
            std::vector<std::size_t> chosen;
            for (std::size_t i = 0; i < drawing.strokes().size(); ++i) {
                // A stroke that crosses two pages is chosen for both; the crop to each frame then
                // leaves each page its own part.
                const auto bounds = drawing.strokes()[i]->renderBounds();
                if (!bounds.isEmpty() && bounds.intersects(frame))
                    chosen.push_back(i);
            }
            if (chosen.empty())
                continue;
            const ink::Drawing part = drawing.subset(chosen);
            // The margin leaves room around the ink, and the cut to the frame keeps the picture on
            // its page. Ink from 100 to 200 in a frame from 20 to 420 gives a crop from 94 to 206.
            const auto crop = intersection(part.bounds().insetBy(-kCropMargin, -kCropMargin), frame);
            if (!crop || !(crop->width > 1) || !(crop->height > 1))
                continue;
            auto png = part.pngData(*crop, kPictureScale);
            if (!png || png->empty())
                continue;
            // Position and size become fractions of the page frame. The crop from 94 to 206 has
            // its middle at 150, so in that frame, 400 wide from 20, the centre is (150 - 20) /
            // 400 = 0.325 and the width 112 / 400 = 0.28.
            OverlayItem picture{Uuid::random(),
                                OverlayItem::Image{OverlayItem::ImagePayload(std::move(*png), false)},
                                {(crop->midX() - frame.minX()) / frame.width, (crop->midY() - frame.minY()) / frame.height},
                                {crop->width / frame.width, crop->height / frame.height},
                                0,
                                false,
                                true,
                                OverlayItem::AnnotationRole::markup};
            // Remembered so that the next finishMarkup() can replace this picture. Ids are not
            // taken out when their pictures go, so one brought back by undo is still recognised.
            m_canvasPictures.insert(picture.id);
            auto list = pages[page].items();
            list.push_back(std::move(picture));
            pages[page] = ItemList(std::move(list));
        }
    }
    m_committedMarkup = drawing;
    // The pages were changed in a copy and go in at once, so no state with the old pictures gone
    // and the new ones missing is ever set.
    setPages(std::move(pages));
    markChanged();
    setSelection(std::nullopt);
    m_markupPageFrames.clear();
    assign(m_isMarkingUp, false, EditorProperty::isMarkingUp);
}

}  // namespace quillo::editor
