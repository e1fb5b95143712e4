/*
 * Builds the fixed list of tool tiles and answers lookups and searches over it. Each tile starts
 * as a TileSpec row, which makeGroup turns into an owning ToolItem with localised texts;
 * buildGroups collects the groups, and ToolCatalog::groups() keeps them in a function-local static
 * from its first call on. The lookups walk that list in its order and hand out copies.
 * ToolItem::matches calls back into ToolCatalog::title for its group's title, so it needs the
 * finished catalogue and must not run while buildGroups is still at work.
 */
#include "quillo/navigation/ToolCatalog.h"

#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <initializer_list>

namespace quillo::navigation {

namespace {

using capture::CaptureMode;
using design::Palette::Hue;

// One table row, filled by position: exchanging two of the three leading strings still compiles
// but mislabels the tile. The views and the keyword list own nothing and serve only for the
// makeGroup call that receives them.
struct TileSpec {
    std::string_view key;
    std::string_view title;
    std::string_view symbol;
    ToolAction action;
    bool isNew;
    Hue hue;
    std::initializer_list<std::string_view> keywords;
    std::string_view groupKey = {};  // the group's own key when empty
};

// Copies the rows into owning strings and derives the localisation keys from the catalogue keys:
// `scan` gives "tool.group.scan" and `idCards` gives "tool.item.idCards.title". The group is not
// part of an item's key, so item keys have to be unique across all groups. Renaming a key also
// changes where its translation is looked up.
ToolCatalog::Group makeGroup(std::string_view key, std::string_view englishTitle, std::initializer_list<TileSpec> tiles)
{
    ToolCatalog::Group group{std::string(key),
                             foundation::localized("tool.group." + std::string(key), englishTitle), {}};
    for (const TileSpec& tile : tiles) {
        // The values follow ToolItem's declaration order. isNew and isUnavailable are neighbouring
        // bools, so exchanging them would compile unnoticed; tiles built here start with
        // isUnavailable false.
        ToolItem item{std::string(tile.key),
                      foundation::localized("tool.item." + std::string(tile.key) + ".title", tile.title),
                      std::string(tile.symbol),
                      tile.action,
                      std::string(tile.groupKey.empty() ? key : tile.groupKey),
                      tile.isNew,
                      false,
                      tile.hue,
                      {}};
        // emplace_back is needed because std::string converts from a string_view only explicitly;
        // push_back(word) would not compile.
        for (std::string_view word : tile.keywords)
            item.keywords.emplace_back(word);
        group.tools.push_back(std::move(item));
    }
    return group;
}

// The order of groups and rows is the order in which allTools and tools return the tiles. Keywords
// are not localised, so "ocr" still finds its tile when the titles are in another language.
std::vector<ToolCatalog::Group> buildGroups()
{
    using A = ToolAction;
    std::vector<ToolCatalog::Group> groups;
    // Translate Document is the one row here that starts a flow; the others open the camera in a
    // mode. It shares "arabic" and "english" with Live Translate, so either query returns both,
    // the live one first.
    groups.push_back(makeGroup("scan", "Scan", {
        {"idCards", "ID Cards", "creditcard", A::camera(CaptureMode::idCard), false, Hue::navy,
         {"identity", "licence", "license", "bank card", "passport", "travel"}},
        {"extractText", "Extract Text", "text.viewfinder", A::camera(CaptureMode::extractText), false, Hue::ink,
         {"ocr", "copy text", "recognise", "recognize"}},
        {"liveTranslate", "Live Translate", "translate", A::camera(CaptureMode::translate), true, Hue::teal,
         {"translate", "camera", "live", "sign", "menu", "arabic", "english", "ترجمة", "real time"}},
        {"translateDocument", "Translate Document", "character.bubble", A::flow(ToolFlowKind::translate), true,
         Hue::rust,
         {"translation", "arabic", "english", "ترجمة", "language", "pdf", "page", "file", "whole document"}},
        {"idPhoto", "ID Photo", "person.crop.square", A::camera(CaptureMode::idPhoto), false, Hue::amber,
         {"passport photo", "portrait", "headshot", "visa"}},
        {"book", "Book", "book", A::camera(CaptureMode::book), false, Hue::brown, {"spread", "two pages", "pages"}},
        {"whiteboard", "Whiteboard", "rectangle.on.rectangle", A::camera(CaptureMode::whiteboard), false, Hue::olive,
         {"glare", "meeting", "notes"}},
        {"slides", "Slides", "display", A::camera(CaptureMode::slides), false, Hue::navy,
         {"ppt", "presentation", "screen", "projector"}},
        {"timestamp", "Timestamp", "clock.badge", A::camera(CaptureMode::timestamp), false, Hue::ink,
         {"clock in", "date", "location", "site"}},
        {"megaScan", "Mega Scan", "arrow.up.left.and.arrow.down.right", A::camera(CaptureMode::megaScan), true,
         Hue::teal, {"stitch", "panorama", "large", "wide"}},
        {"qrCode", "QR Code", "qrcode.viewfinder", A::camera(CaptureMode::qrCode), false, Hue::ink,
         {"barcode", "scan code"}},
    }));
    groups.push_back(makeGroup("import", "Import", {
        {"importImages", "Import Images", "photo.badge.plus", A::importImages(), false, Hue::amber,
         {"photos", "gallery", "camera roll"}},
        {"importFiles", "Import Files", "folder.badge.plus", A::importFiles(), false, Hue::brown,
         {"device", "icloud", "dropbox", "drive"}},
        {"createAPdf", "Create a PDF", "doc.badge.plus", A::flow(ToolFlowKind::blankDocument), true, Hue::teal,
         {"blank", "empty", "new", "note", "lined", "grid", "a4", "write", "start"}},
    }));
    // Combine uses the merge action, as ToolFlowKind has no merging case. Page Numbers opens the
    // editor's numbering tool, although a pageNumbers flow kind exists as well.
    groups.push_back(makeGroup("organize", "Organize", {
        {"combine", "Combine", "square.stack", A::merge(), false, Hue::amber, {"merge", "join", "append"}},
        {"split", "Split", "scissors", A::flow(ToolFlowKind::split), false, Hue::brown,
         {"separate", "divide", "extract pages"}},
        {"compress", "Compress", "arrow.down.circle", A::flow(ToolFlowKind::compress), false, Hue::forest,
         {"reduce", "smaller", "size", "optimise", "optimize"}},
        {"pageNumbers", "Page Numbers", "number", A::editor(EditorTool::numbering), false, Hue::ink,
         {"numbering", "pagination", "folio"}},
        {"reorderPages", "Reorder Pages", "arrow.up.arrow.down", A::flow(ToolFlowKind::reorder), false, Hue::olive,
         {"rotate", "delete pages", "sort", "arrange"}},
        {"properties", "Properties", "info.circle", A::flow(ToolFlowKind::properties), false, Hue::navy,
         {"metadata", "author", "info", "details"}},
    }));
    // From Add Image on, the rows end with another group's key: the tiles sit in this group's list
    // but are searched under the other title. With English titles, "protect" finds Password
    // through its group title but not Markup, which answers to "edit"; Paper Size answers to
    // "organize".
    groups.push_back(makeGroup("protect", "Protect", {
        {"password", "Password", "lock", A::flow(ToolFlowKind::password), false, Hue::red,
         {"encrypt", "lock", "permissions", "secure"}},
        {"watermark", "Watermark", "drop", A::editor(EditorTool::watermark), false, Hue::rust,
         {"confidential", "stamp", "overlay", "draft", "tiled", "repeat"}},
        {"redact", "Redact", "eye.slash", A::editor(EditorTool::blur), false, Hue::red,
         {"hide", "black out", "censor", "mosaic", "pixelate", "blur"}},
        {"signatures", "Signatures", "signature", A::editor(EditorTool::signature), false, Hue::ink,
         {"sign", "initials", "autograph"}},
        {"addImage", "Add Image", "photo.badge.plus", A::editor(EditorTool::image), false, Hue::amber,
         {"stamp", "logo", "picture", "photo", "place"}, "edit"},
        {"fillAForm", "Fill a Form", "checklist", A::flow(ToolFlowKind::fillForm), true, Hue::forest,
         {"form", "fillable", "acroform", "type in", "fill in", "tick", "checkbox", "government", "application"},
         "edit"},
        {"createAForm", "Create a Form", "text.badge.plus", A::editor(EditorTool::fields), true, Hue::navy,
         {"fillable", "make a form", "fields", "text field", "checkbox", "dropdown", "signature field", "acroform",
          "builder"},
         "edit"},
        {"writeOnAForm", "Write on a Form", "checkmark.square", A::editor(EditorTool::forms), false, Hue::olive,
         {"stamp", "tick", "cross", "initials", "scan", "flat", "mark"}, "edit"},
        {"markup", "Markup", "scribble", A::editor(EditorTool::markup), false, Hue::rust,
         {"draw", "annotate", "pen", "highlight", "pencil"}, "edit"},
        {"paperSize", "Paper Size", "doc.badge.gearshape", A::editor(EditorTool::paperSize), false, Hue::brown,
         {"a4", "a5", "a3", "letter", "legal", "resize", "tabloid", "executive", "scale"}, "organize"},
    }));
    // The tile key toPowerpoint differs in case from the flow's raw value toPowerPoint. Both
    // lookups are case-sensitive, so neither string can stand in for the other.
    groups.push_back(makeGroup("export", "Export", {
        {"toImages", "To Images", "photo.stack", A::flow(ToolFlowKind::exportImages), false, Hue::amber,
         {"jpg", "png", "picture"}},
        {"longImage", "Long Image", "arrow.down.doc", A::flow(ToolFlowKind::longImage), false, Hue::olive,
         {"tall", "single image", "scroll"}},
        {"print", "Print", "printer", A::flow(ToolFlowKind::print), false, Hue::ink, {"airprint", "paper"}},
        {"shareOnWiFi", "Share on Wi-Fi", "wifi", A::networkShare(), true, Hue::teal,
         {"network", "local", "transfer", "send", "receive", "airdrop", "nearby", "computer", "laptop", "browser"}},
        {"toWord", "To Word", "doc.richtext", A::flow(ToolFlowKind::toWord), true, Hue::navy,
         {"docx", "editable", "convert", "office"}},
        {"toExcel", "To Excel", "tablecells", A::flow(ToolFlowKind::toExcel), true, Hue::forest,
         {"xlsx", "spreadsheet", "table", "convert"}},
        {"toPowerpoint", "To PowerPoint", "rectangle.on.rectangle.angled", A::flow(ToolFlowKind::toPowerPoint), true,
         Hue::rust, {"pptx", "slides", "presentation", "keynote", "convert"}},
    }));
    return groups;
}

// Applied to the query and to the texts searched, so that both meet in the same folded form.
std::string lowered(std::string_view text)
{
    return foundation::unicode::fold(text, foundation::unicode::TextOptions::caseInsensitive);
}

// Spaces and tabs only: a line break in a query is kept.
std::string_view trimmedHorizontally(std::string_view text)
{
    // Comparing single bytes cannot cut a UTF-8 character apart, since the bytes of a multi-byte
    // character are all 0x80 or above.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    // The emptiness test comes first because front() on an empty view is undefined. A query of
    // blanks only is used up here.
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// `needle` must arrive already lowered, which matches does once for all its comparisons; an ASCII
// capital left in it would find nothing in the lowered haystack.
bool contains(std::string_view haystack, std::string_view needle)
{
    return lowered(haystack).find(needle) != std::string::npos;
}

// First letter of each space-separated word upper case, the rest lower case.
std::string capitalised(std::string_view key)
{
    std::string out(key);
    bool wordStart = true;
    for (char& c : out) {
        // std::toupper and std::tolower are undefined for negative values other than EOF, and
        // plain char may be signed, hence the unsigned byte.
        const auto byte = static_cast<unsigned char>(c);
        // Tabs and newlines start a new word too: "page\tTOOLS" becomes "Page\tTools".
        if (c == ' ' || c == '\t' || c == '\n') {
            wordStart = true;
            continue;
        }
        // Bytes from 0x80 up are parts of multi-byte UTF-8 characters and stay untouched. Like
        // digits they still end the word start, so "3d" stays "3d".
        if (byte < 0x80)
            c = wordStart ? static_cast<char>(std::toupper(byte)) : static_cast<char>(std::tolower(byte));
        wordStart = false;
    }
    return out;
}

}  // namespace

// For " PDF " the needle is "pdf": Create a PDF matches by its English title, Translate Document
// only by its keyword.
bool ToolItem::matches(std::string_view query) const
{
    const std::string needle = lowered(trimmedHorizontally(query));
    if (needle.empty())
        return true;
    // The group title is looked up by key instead of being read from the containing group, so a
    // tile with groupKey "edit" is found under the extra title "Edit". The lookup is skipped when
    // the tile's own title already matches.
    if (contains(title, needle) || contains(ToolCatalog::title(groupKey), needle))
        return true;
    for (const std::string& keyword : keywords)
        if (contains(keyword, needle))
            return true;
    return false;
}

const std::vector<ToolCatalog::Group>& ToolCatalog::groups()
{
    // Initialisation of a function-local static runs once even when several threads arrive
    // together. References to the list stay valid until the program exits, but a later change of
    // language does not reach its titles.
    static const std::vector<Group> built = buildGroups();
    return built;
}

const std::vector<ToolCatalog::ExtraTitle>& ToolCatalog::extraGroupTitles()
{
    // A second static, localised on its own first call, which may come later than that of
    // groups().
    static const std::vector<ExtraTitle> titles{
        {"edit", foundation::localized("tool.group.edit", "Edit")},
        {"tools", foundation::localized("tab.tools", "Tools")},
    };
    return titles;
}

// Returns copies, so a caller may change them without touching the shared catalogue. Order follows
// the lists, not groupKey: Paper Size comes after Markup, not among the Organize tiles.
std::vector<ToolItem> ToolCatalog::allTools()
{
    std::vector<ToolItem> tools;
    for (const Group& group : groups())
        tools.insert(tools.end(), group.tools.begin(), group.tools.end());
    return tools;
}

// Keys are compared byte for byte, so "idcards" finds nothing and gives nullopt.
std::optional<ToolItem> ToolCatalog::tool(std::string_view key)
{
    for (const Group& group : groups())
        for (const ToolItem& item : group.tools)
            if (item.key == key)
                return item;
    return std::nullopt;
}

std::vector<ToolItem> ToolCatalog::featured()
{
    std::vector<ToolItem> tiles;
    // This order is the order of the result, not the catalogue's, where extractText precedes
    // combine. A key without a tile is skipped silently, so a renamed tile key has to be changed
    // here as well.
    for (std::string_view key : {"idCards", "combine", "extractText", "compress"})
        if (auto item = tool(key))
            tiles.push_back(std::move(*item));
    return tiles;
}

// Results keep catalogue order; a title match is not ranked above a keyword match. An empty query
// returns the same tiles as allTools.
std::vector<ToolItem> ToolCatalog::tools(std::string_view matching)
{
    std::vector<ToolItem> found;
    for (const Group& group : groups())
        for (const ToolItem& item : group.tools)
            if (item.matches(matching))
                found.push_back(item);
    return found;
}

// Groups are tried first, so an extra title under an existing group's key would never be returned.
std::string ToolCatalog::title(std::string_view groupKey)
{
    for (const Group& group : groups())
        if (group.key == groupKey)
            return group.title;
    for (const ExtraTitle& extra : extraGroupTitles())
        if (extra.key == groupKey)
            return extra.title;
    // An unknown key still yields a readable, though unlocalised, heading: "my tools" gives "My
    // Tools".
    return capitalised(groupKey);
}

}  // namespace quillo::navigation
