/*
 * Translates symbol names into the code points of an icon font through a fixed table that is
 * ordered by symbol name. A lookup bisects that table and then checks for an exact match, so the
 * result depends on the order being kept when rows are added. Several symbols may share one glyph:
 * "camera" and "camera.fill" both give 0xe412. A code point therefore can't be turned back into
 * one symbol name. Nothing is built or changed at run time, so lookups need no set-up.
 */
#include "quillo/design/Symbols.h"

#include <algorithm>
#include <array>

namespace quillo::design {

namespace {

// Sorted by symbol name, so lookups can bisect.
constexpr std::array kGlyphs{
    SymbolGlyph{"arrow.down.circle", "arrow_circle_down", 0xf181},
    SymbolGlyph{"arrow.down.circle.fill", "arrow_circle_down", 0xf181},
    SymbolGlyph{"arrow.down.right.and.arrow.up.left", "close_fullscreen", 0xf1cf},
    SymbolGlyph{"arrow.left.to.line", "first_page", 0xe5dc},
    SymbolGlyph{"arrow.right", "arrow_forward", 0xe5c8},
    SymbolGlyph{"arrow.triangle.2.circlepath.camera", "flip_camera_ios", 0xea38},
    SymbolGlyph{"arrow.up.arrow.down", "swap_vert", 0xe8d5},
    SymbolGlyph{"arrow.up.doc", "upload_file", 0xe9fc},
    SymbolGlyph{"arrow.uturn.backward", "undo", 0xe166},
    SymbolGlyph{"arrow.uturn.forward", "redo", 0xe15a},
    SymbolGlyph{"bell", "notifications", 0xe7f4},
    SymbolGlyph{"bold", "format_bold", 0xe238},
    SymbolGlyph{"bolt.fill", "flash_on", 0xe3e7},
    SymbolGlyph{"book", "menu_book", 0xea19},
    SymbolGlyph{"camera", "photo_camera", 0xe412},
    SymbolGlyph{"camera.fill", "photo_camera", 0xe412},
    SymbolGlyph{"camera.viewfinder", "center_focus_strong", 0xe3b4},
    SymbolGlyph{"character.bubble", "translate", 0xe8e2},
    SymbolGlyph{"character.cursor.ibeam", "text_fields", 0xe262},
    SymbolGlyph{"chart.bar", "bar_chart", 0xe26b},
    SymbolGlyph{"checklist", "checklist", 0xe6b1},
    SymbolGlyph{"checkmark", "check", 0xe5ca},
    SymbolGlyph{"checkmark.circle", "check_circle_outline", 0xe92d},
    SymbolGlyph{"checkmark.circle.fill", "check_circle", 0xe86c},
    SymbolGlyph{"chevron.down", "expand_more", 0xe5cf},
    SymbolGlyph{"chevron.left", "chevron_left", 0xe5cb},
    SymbolGlyph{"chevron.right", "chevron_right", 0xe5cc},
    SymbolGlyph{"chevron.up", "expand_less", 0xe5ce},
    SymbolGlyph{"chevron.up.chevron.down", "unfold_more", 0xe5d7},
    SymbolGlyph{"circle", "radio_button_unchecked", 0xe836},
    SymbolGlyph{"doc", "insert_drive_file", 0xe24d},
    SymbolGlyph{"doc.badge.arrow.up", "upload_file", 0xe9fc},
    SymbolGlyph{"doc.badge.gearshape", "settings_applications", 0xe8b9},
    SymbolGlyph{"doc.on.doc", "content_copy", 0xe14d},
    SymbolGlyph{"doc.questionmark", "help_outline", 0xe8fd},
    SymbolGlyph{"doc.richtext", "article", 0xef42},
    SymbolGlyph{"doc.text", "description", 0xe873},
    SymbolGlyph{"doc.text.image", "feed", 0xf009},
    SymbolGlyph{"doc.text.magnifyingglass", "find_in_page", 0xe880},
    SymbolGlyph{"doc.viewfinder", "document_scanner", 0xe5fa},
    SymbolGlyph{"ellipsis.circle", "more_horiz", 0xe5d3},
    SymbolGlyph{"envelope", "mail_outline", 0xe0e1},
    SymbolGlyph{"eraser", "auto_fix_normal", 0xe664},
    SymbolGlyph{"exclamationmark.shield.fill", "gpp_maybe", 0xf014},
    SymbolGlyph{"exclamationmark.triangle", "warning_amber", 0xf083},
    SymbolGlyph{"exclamationmark.triangle.fill", "warning", 0xe002},
    SymbolGlyph{"eye", "visibility", 0xe8f4},
    SymbolGlyph{"folder", "folder_open", 0xe2c8},
    SymbolGlyph{"folder.badge.plus", "create_new_folder", 0xe2cc},
    SymbolGlyph{"folder.fill.badge.gearshape", "folder_special", 0xe617},
    SymbolGlyph{"hand.raised", "back_hand", 0xe764},
    SymbolGlyph{"hand.tap", "touch_app", 0xe913},
    SymbolGlyph{"hourglass", "hourglass_empty", 0xe88b},
    SymbolGlyph{"house", "home", 0xe88a},
    SymbolGlyph{"info.circle", "info_outline", 0xe88f},
    SymbolGlyph{"info.circle.fill", "info", 0xe88e},
    SymbolGlyph{"key", "vpn_key", 0xe0da},
    SymbolGlyph{"largecircle.fill.circle", "radio_button_checked", 0xe837},
    SymbolGlyph{"list.bullet", "format_list_bulleted", 0xe241},
    SymbolGlyph{"lock", "lock_outline", 0xe899},
    SymbolGlyph{"lock.fill", "lock", 0xe897},
    SymbolGlyph{"lock.open", "lock_open", 0xe898},
    SymbolGlyph{"lock.open.fill", "lock_open", 0xe898},
    SymbolGlyph{"lock.shield", "admin_panel_settings", 0xef3d},
    SymbolGlyph{"magnifyingglass", "search", 0xe8b6},
    SymbolGlyph{"minus.circle.fill", "remove_circle", 0xe15c},
    SymbolGlyph{"number", "tag", 0xe9ef},
    SymbolGlyph{"paperclip", "attach_file", 0xe226},
    SymbolGlyph{"pencil", "edit", 0xe3c9},
    SymbolGlyph{"pencil.tip", "create", 0xe150},
    SymbolGlyph{"person.crop.circle", "account_circle", 0xe853},
    SymbolGlyph{"photo", "image", 0xe3f4},
    SymbolGlyph{"photo.on.rectangle", "photo_library", 0xe413},
    SymbolGlyph{"photo.stack", "collections", 0xe3b6},
    SymbolGlyph{"plus", "add", 0xe145},
    SymbolGlyph{"plus.circle", "add_circle_outline", 0xe148},
    SymbolGlyph{"plus.circle.fill", "add_circle", 0xe147},
    SymbolGlyph{"plus.rectangle.on.rectangle", "library_add", 0xe02e},
    SymbolGlyph{"printer", "print", 0xe8ad},
    SymbolGlyph{"rectangle.righthalf.inset.filled.arrow.right", "logout", 0xe9ba},
    SymbolGlyph{"rectangle.split.1x2", "splitscreen", 0xf06d},
    SymbolGlyph{"rosette", "workspace_premium", 0xe7af},
    SymbolGlyph{"rotate.left", "rotate_left", 0xe419},
    SymbolGlyph{"rotate.right", "rotate_right", 0xe41a},
    SymbolGlyph{"safari", "explore", 0xe87a},
    SymbolGlyph{"scissors", "content_cut", 0xe14e},
    SymbolGlyph{"signature", "draw", 0xe746},
    SymbolGlyph{"slider.horizontal.3", "tune", 0xe429},
    SymbolGlyph{"sparkles.rectangle.stack", "auto_awesome_motion", 0xe661},
    SymbolGlyph{"square.and.arrow.down", "file_download", 0xe2c4},
    SymbolGlyph{"square.and.arrow.up", "ios_share", 0xe6b8},
    SymbolGlyph{"square.and.pencil", "edit_note", 0xe745},
    SymbolGlyph{"square.dashed", "crop_free", 0xe3c2},
    SymbolGlyph{"square.grid.2x2", "grid_view", 0xe9b0},
    SymbolGlyph{"square.grid.2x2.fill", "apps", 0xe5c3},
    SymbolGlyph{"square.stack.3d.up.fill", "layers", 0xe53b},
    SymbolGlyph{"stamp", "approval", 0xe982},
    SymbolGlyph{"star", "star_outline", 0xf06f},
    SymbolGlyph{"switch.2", "toggle_on", 0xe9f6},
    SymbolGlyph{"text.viewfinder", "document_scanner", 0xe5fa},
    SymbolGlyph{"textformat", "text_format", 0xe165},
    SymbolGlyph{"trash", "delete_outline", 0xe92e},
    SymbolGlyph{"trash.slash", "delete_forever", 0xe92b},
    SymbolGlyph{"tray", "inbox", 0xe156},
    SymbolGlyph{"xmark", "close", 0xe5cd},
    SymbolGlyph{"xmark.circle", "highlight_off", 0xe888},
    SymbolGlyph{"xmark.circle.fill", "cancel", 0xe5c9},
};

}  // namespace

// A view of the table itself, not a copy; it stays valid for the whole run because the table is
// static. The rows come in symbol order, and a glyph shared by several symbols appears once for
// each of them, so a caller that wants distinct glyphs has to drop the repeats itself.
std::span<const SymbolGlyph> symbolGlyphs() { return kGlyphs; }

// Bisects the table, which takes about seven comparisons for its 107 rows. The name must match in
// full, including letter case and suffixes: "lock" gives 0xe899 while "lock.fill" gives 0xe897,
// and a missing ".fill" form doesn't fall back to the plain symbol. An empty name sorts before the
// first row, doesn't equal it and gives nullopt.
std::optional<char32_t> symbolCodepoint(std::string_view name)
{
    // Finds the first row whose symbol is not less than the name. The comparison goes character by
    // character, and the dot sorts before letters and digits, which is why "text.viewfinder"
    // stands before "textformat". A new row put in the wrong place could make itself or its
    // neighbours impossible to find, with no error at build time.
    const auto* it = std::lower_bound(kGlyphs.begin(), kGlyphs.end(), name,
                                      [](const SymbolGlyph& g, std::string_view n) { return g.symbol < n; });
    // lower_bound gives a place, not a match, so both checks are needed. "lock.closed" would land
    // on "lock.fill" and fail the comparison; "zoom" would run past the last row, where reading
    // the symbol is not allowed, so the end test comes first.
    if (it == kGlyphs.end() || it->symbol != name)
        return std::nullopt;
    // Returned by value, so the caller holds nothing that points into the table.
    return it->codepoint;
}

}  // namespace quillo::design
