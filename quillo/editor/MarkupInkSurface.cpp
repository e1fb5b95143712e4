/*
 * Lets an ink surface work on the session's markup canvas without holding strokes of its own: each
 * call goes straight to the session, which must outlive this object.
 */
#include "quillo/editor/MarkupInkSurface.h"

#include "quillo/editor/EditorSession.h"

namespace quillo::editor {

MarkupInkSurface::MarkupInkSurface(EditorSession& session, QObject* parent) : InkSurface(parent), m_session(session)
{
}

const ink::Drawing& MarkupInkSurface::drawing() const { return m_session.markupCanvas().drawing(); }

void MarkupInkSurface::append(ink::Stroke stroke)
{
    // A stroke without points is dropped here and never reaches the canvas.
    if (!stroke.points.empty())
        m_session.markupCanvas().addStroke(std::move(stroke));
}

std::optional<ink::InkingTool> MarkupInkSurface::tool() const { return m_session.markupCanvas().tool(); }

std::vector<graphics::Rect> MarkupInkSurface::visibleAreas() const
{
    std::vector<graphics::Rect> areas;
    areas.reserve(m_session.markupPageFrames().size());
    // The frames alone, in the session's order.
    for (const auto& [page, frame] : m_session.markupPageFrames())
        areas.push_back(frame);
    return areas;
}

}  // namespace quillo::editor
