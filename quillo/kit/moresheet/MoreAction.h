#pragma once

#include "quillo/design/Palette.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::kit {

// The further actions on one document that a more-sheet can offer, in their
// fixed declaration order. The raw value of each is its case name; `delete_`
// is spelled so only because `delete` is a C++ keyword, its raw value is
// "delete".
enum class MoreAction {
    preview,
    allPages,
    paperSize,
    rotateAll,
    extractPages,
    reorder,
    searchable,
    toWord,
    translate,
    fillForm,
    wifi,
    print,
    compress,
    protect,
    delete_,
};

inline constexpr std::array<MoreAction, 15> kAllMoreActions{
    MoreAction::preview,  MoreAction::allPages,   MoreAction::paperSize, MoreAction::rotateAll,
    MoreAction::extractPages, MoreAction::reorder, MoreAction::searchable, MoreAction::toWord,
    MoreAction::translate, MoreAction::fillForm,  MoreAction::wifi,      MoreAction::print,
    MoreAction::compress, MoreAction::protect,    MoreAction::delete_,
};

// The four groups a sheet sorts its tiles into, in their fixed order.
enum class MoreActionGroup { view, pages, turnInto, send };

inline constexpr std::array<MoreActionGroup, 4> kAllMoreActionGroups{
    MoreActionGroup::view, MoreActionGroup::pages, MoreActionGroup::turnInto, MoreActionGroup::send};

std::string_view rawValue(MoreAction action);
// Exactly one of the fifteen names, case-sensitive ("Preview" is none).
std::optional<MoreAction> moreActionFromRawValue(std::string_view raw);

// Looked up in the current language at every call
// ("moreSheet.action.<raw>").
std::string title(MoreAction action);
std::string_view symbol(MoreAction action);
design::Palette::Hue hue(MoreAction action);
MoreActionGroup group(MoreAction action);

std::string_view rawValue(MoreActionGroup group);
// "moreSheet.group.<raw>" in the current language.
std::string title(MoreActionGroup group);

// One titled block of tiles.
struct MoreSection {
    MoreActionGroup group;
    std::string title;
    std::vector<MoreAction> actions;

    friend bool operator==(const MoreSection&, const MoreSection&) = default;
};

// The sections a sheet shows for `actions`: the groups in their fixed order,
// each with the actions of that group in the order of `actions`; a group
// without one is left out. The caller's list orders actions only within a
// group.
std::vector<MoreSection> moreSections(std::span<const MoreAction> actions);

// Whether the sheet ends in the "Delete this document" row: `actions` holds
// `delete_` (which also shows as a tile among "Send and save").
bool showsDeleteRow(std::span<const MoreAction> actions);

// The header's count: "1 page" for exactly one, else "%lld pages" (0 too).
std::string pageCountText(std::int64_t pageCount);

}  // namespace quillo::kit
