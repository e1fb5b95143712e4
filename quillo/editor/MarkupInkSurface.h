#pragma once

#include "quillo/editor/signature/InkSurface.h"

namespace quillo::editor {

class EditorSession;

// The session's markup canvas as an ink canvas item draws on it: strokes
// go to the canvas, the next one takes the canvas's tool, and ink shows only
// over the pages (the frames the page column laid the canvas out with).
class MarkupInkSurface final : public signature::InkSurface {
    Q_OBJECT

public:
    explicit MarkupInkSurface(EditorSession& session, QObject* parent = nullptr);

    const ink::Drawing& drawing() const override;
    void append(ink::Stroke stroke) override;
    std::optional<ink::InkingTool> tool() const override;
    std::vector<graphics::Rect> visibleAreas() const override;

private:
    EditorSession& m_session;
};

}  // namespace quillo::editor
