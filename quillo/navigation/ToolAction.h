#pragma once

#include "quillo/navigation/EditorTool.h"
#include "quillo/navigation/ToolFlowKind.h"
#include "quillo/capture/CaptureMode.h"

#include <optional>
#include <string>

namespace quillo::navigation {

// What a tile of the Tools tab does when tapped. Equal when case and payload
// are equal; fields that a case does not carry never take part.
class ToolAction {
public:
    enum class Kind { camera, merge, flow, editor, importFiles, importImages, openTools, networkShare, unavailable };

    static ToolAction camera(capture::CaptureMode mode);
    static ToolAction merge() { return ToolAction(Kind::merge); }
    static ToolAction flow(ToolFlowKind kind);
    static ToolAction editor(EditorTool tool);
    static ToolAction importFiles() { return ToolAction(Kind::importFiles); }
    static ToolAction importImages() { return ToolAction(Kind::importImages); }
    static ToolAction openTools() { return ToolAction(Kind::openTools); }
    static ToolAction networkShare() { return ToolAction(Kind::networkShare); }
    static ToolAction unavailable(std::string text);

    Kind kind() const { return m_kind; }
    capture::CaptureMode mode() const { return m_mode; }  // of `camera`
    ToolFlowKind flowKind() const { return m_flow; }      // of `flow`
    EditorTool tool() const { return m_tool; }            // of `editor`
    const std::string& text() const { return m_text; }    // of `unavailable`

    // The usage record's name of the action: "scan" for the plain scan camera,
    // "camera-<mode>" for the other modes, the flow's raw value,
    // "editor-<tool>", "merge", "importFiles", "importImages", "networkShare";
    // none for `openTools` and `unavailable`.
    std::optional<std::string> routeID() const;

    friend bool operator==(const ToolAction& a, const ToolAction& b);

private:
    explicit ToolAction(Kind kind) : m_kind(kind) { }

    Kind m_kind;
    capture::CaptureMode m_mode = capture::CaptureMode::scan;
    ToolFlowKind m_flow = ToolFlowKind::watermark;
    EditorTool m_tool = EditorTool::watermark;
    std::string m_text;
};

}  // namespace quillo::navigation

template <>
struct std::hash<quillo::navigation::ToolAction> {
    std::size_t operator()(const quillo::navigation::ToolAction& action) const noexcept;
};
