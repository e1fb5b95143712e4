#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::navigation {

// The tools of the document editor, in declaration order; the raw value of
// each is its case name.
enum class EditorTool {
    watermark,
    signature,
    markup,
    image,
    forms,
    fields,
    paperSize,
    blur,
    shapes,
    text,
    numbering,
};

inline constexpr std::array<EditorTool, 11> kAllEditorTools{
    EditorTool::watermark, EditorTool::signature, EditorTool::markup, EditorTool::image,
    EditorTool::forms,     EditorTool::fields,    EditorTool::paperSize, EditorTool::blur,
    EditorTool::shapes,    EditorTool::text,      EditorTool::numbering,
};

std::string_view rawValue(EditorTool tool);
// Exactly one of the eleven names, case-sensitive.
std::optional<EditorTool> editorToolFromRawValue(std::string_view raw);

// Looked up in the current language at every call.
std::string title(EditorTool tool);
std::string subtitle(EditorTool tool);
std::string_view symbol(EditorTool tool);

}  // namespace quillo::navigation
