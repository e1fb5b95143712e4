/*
 * Answers every question about an editor tool from one constant table. Going from a tool to its
 * texts is an index by the enum's numeric value, while going from a raw word to a tool is a search
 * through the rows. Titles and subtitles pass through localization at each call; raw words and
 * symbols are returned as they stand.
 */
#include "quillo/navigation/EditorTool.h"

#include "platform/foundation/Localized.h"

namespace quillo::navigation {

namespace {

struct EditorToolInfo {
    // Read only by the search from a raw word; the other lookups rely on the row's position.
    EditorTool tool;
    std::string_view raw;
    std::string_view title;
    std::string_view subtitle;
    std::string_view symbol;
};

// Rows must follow the order of EditorTool: blur has the value 7 and must be the eighth row. A row
// too few still compiles and leaves an empty one at the end.
constexpr std::array<EditorToolInfo, 11> kTools{{
    {EditorTool::watermark, "watermark", "Watermark",
     "Stamp text across the pages — one mark, or tiled over every page.", "drop"},
    {EditorTool::signature, "signature", "Signature",
     "Draw, type or lift a signature, then place it where it belongs.", "signature"},
    {EditorTool::markup, "markup", "Markup", "Draw on the page with a pen or a highlighter.", "scribble"},
    {EditorTool::image, "image", "Add Image", "Drop a picture onto a page and size it by hand.", "photo.badge.plus"},
    {EditorTool::forms, "forms", "Write on a Form", "Stamp ticks, crosses and text onto a page that has no fields.",
     "checkmark.square"},
    {EditorTool::fields, "fields", "Create a Form",
     "Add boxes people can type into, tick or sign — a real fillable PDF.", "text.badge.plus"},
    {EditorTool::paperSize, "paperSize", "Paper Size", "Re-cut the pages to A4, Letter, Legal and the rest.",
     "doc.badge.gearshape"},
    {EditorTool::blur, "blur", "Blur", "Cover something up. Movable here, permanent in the export.", "circle.slash"},
    {EditorTool::shapes, "shapes", "Shapes", "Rectangles, ellipses, lines and arrows.", "square.on.circle"},
    {EditorTool::text, "text", "Add Text", "Type on the page, then drag it into place.", "textformat"},
    {EditorTool::numbering, "numbering", "Page Numbers", "Number the pages, and choose where the numbers sit.",
     "number"},
}};

const EditorToolInfo& info(EditorTool tool) { return kTools[static_cast<std::size_t>(tool)]; }

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view rawValue(EditorTool tool) { return info(tool).raw; }

std::optional<EditorTool> editorToolFromRawValue(std::string_view raw)
{
    for (const auto& entry : kTools)
        if (entry.raw == raw)
            return entry.tool;
    return std::nullopt;
}

std::string title(EditorTool tool)
{
    // The key is built from the raw word, as in "tool.blur.title", so renaming a raw word also
    // changes the keys of both texts.
    return foundation::localized("tool." + std::string(info(tool).raw) + ".title", info(tool).title);
}

std::string subtitle(EditorTool tool)
{
    return foundation::localized("tool." + std::string(info(tool).raw) + ".subtitle", info(tool).subtitle);
}

std::string_view symbol(EditorTool tool) { return info(tool).symbol; }

}  // namespace quillo::navigation
