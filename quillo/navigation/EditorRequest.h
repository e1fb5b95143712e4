#pragma once

#include "quillo/navigation/EditorTool.h"
#include "quillo/navigation/ToolFlowKind.h"
#include "quillo/storage/StoredDocument.h"

#include <optional>
#include <string>

namespace quillo::navigation {

// The document editor is to open with a tool and, when given, on a document;
// without one the user picks the document first.
struct EditorRequest {
    EditorTool tool = EditorTool::watermark;
    std::optional<storage::StoredDocument> document;

    // The tool's raw value followed by the document's relative path.
    std::string id() const;

    friend bool operator==(const EditorRequest&, const EditorRequest&) = default;
};

// Where a scan that a document picker started goes back to: a flow of a kind,
// the editor with a tool, or the merge screen.
struct ScanReturn {
    enum class Kind { flow, editor, merge };
    Kind kind = Kind::merge;
    ToolFlowKind flowKind = ToolFlowKind::watermark;  // of `flow`
    EditorTool tool = EditorTool::watermark;          // of `editor`

    static ScanReturn flow(ToolFlowKind kind) { return {Kind::flow, kind, EditorTool::watermark}; }
    static ScanReturn editor(EditorTool tool) { return {Kind::editor, ToolFlowKind::watermark, tool}; }
    static ScanReturn merge() { return {}; }

    friend bool operator==(const ScanReturn& a, const ScanReturn& b)
    {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::flow)
            return a.flowKind == b.flowKind;
        if (a.kind == Kind::editor)
            return a.tool == b.tool;
        return true;
    }
};

}  // namespace quillo::navigation

template <>
struct std::hash<quillo::navigation::EditorRequest> {
    std::size_t operator()(const quillo::navigation::EditorRequest& request) const noexcept;
};
