/*
 * Describes the actions and groups in two constant tables and answers questions about them by
 * table lookup. Going from enum to text indexes a table by the enum's value, while going from text
 * to enum searches it. Titles pass through the localization lookup with the table's English text
 * as the second argument, and moreSections combines these lookups into the blocks a sheet shows.
 */
#include "quillo/kit/moresheet/MoreAction.h"

#include "platform/foundation/Localized.h"

#include <algorithm>

namespace quillo::kit {

namespace {

using design::Palette::Hue;

// The raw name serves both as the value exchanged with QML and as the end of the localization key,
// so changing one affects saved translations too.
struct ActionInfo {
    MoreAction action;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    Hue hue;
    MoreActionGroup group;
};

// Rows must follow the declaration order of MoreAction, because info goes by position:
// extractPages has the value 4 and must be kActions[4]. A row too few still compiles and leaves
// the last entry blank, so a new action needs its enum case, its row and the array size together.
constexpr std::array<ActionInfo, 15> kActions{{
    {MoreAction::preview, "preview", "Open PDF", "doc.text.magnifyingglass", Hue::ink, MoreActionGroup::view},
    {MoreAction::allPages, "allPages", "All pages", "square.grid.2x2", Hue::amber, MoreActionGroup::view},
    {MoreAction::paperSize, "paperSize", "Paper size", "doc.badge.gearshape", Hue::amber, MoreActionGroup::pages},
    {MoreAction::rotateAll, "rotateAll", "Rotate all", "rotate.right", Hue::olive, MoreActionGroup::pages},
    {MoreAction::extractPages, "extractPages", "Extract pages", "scissors", Hue::amber, MoreActionGroup::pages},
    {MoreAction::reorder, "reorder", "Reorder", "arrow.up.arrow.down", Hue::navy, MoreActionGroup::pages},
    {MoreAction::searchable, "searchable", "Make searchable", "text.viewfinder", Hue::teal,
     MoreActionGroup::turnInto},
    {MoreAction::toWord, "toWord", "To Word", "doc.richtext", Hue::brown, MoreActionGroup::turnInto},
    {MoreAction::translate, "translate", "Translate", "character.bubble", Hue::navy, MoreActionGroup::turnInto},
    {MoreAction::fillForm, "fillForm", "Fill a form", "checklist", Hue::teal, MoreActionGroup::turnInto},
    {MoreAction::wifi, "wifi", "Wi-Fi", "wifi", Hue::teal, MoreActionGroup::send},
    {MoreAction::print, "print", "Print", "printer", Hue::navy, MoreActionGroup::send},
    {MoreAction::compress, "compress", "Compress", "arrow.down.circle", Hue::navy, MoreActionGroup::send},
    {MoreAction::protect, "protect", "Password", "lock", Hue::red, MoreActionGroup::send},
    {MoreAction::delete_, "delete", "Delete", "trash", Hue::red, MoreActionGroup::send},
}};

struct GroupInfo {
    std::string_view raw;
    std::string_view title;
};

// Indexed by MoreActionGroup in the same way: turnInto has the value 2 and is the third row.
constexpr std::array<GroupInfo, 4> kGroups{{
    {"view", "This document"},
    {"pages", "Pages"},
    {"turnInto", "Turn it into"},
    {"send", "Send and save"},
}};

// There is no range check, so the action must be one of the declared cases.
const ActionInfo& info(MoreAction action) { return kActions[static_cast<std::size_t>(action)]; }

}  // namespace

std::string_view rawValue(MoreAction action) { return info(action).raw; }

std::optional<MoreAction> moreActionFromRawValue(std::string_view raw)
{
    for (const auto& entry : kActions)
        if (entry.raw == raw)
            return entry.action;
    return std::nullopt;
}

std::string title(MoreAction action)
{
    // For wifi the key is "moreSheet.action.wifi", passed with "Wi-Fi".
    return foundation::localized("moreSheet.action." + std::string(info(action).raw), info(action).title);
}

std::string_view symbol(MoreAction action) { return info(action).symbol; }
design::Palette::Hue hue(MoreAction action) { return info(action).hue; }
MoreActionGroup group(MoreAction action) { return info(action).group; }

std::string_view rawValue(MoreActionGroup group) { return kGroups[static_cast<std::size_t>(group)].raw; }

std::string title(MoreActionGroup group)
{
    const auto& entry = kGroups[static_cast<std::size_t>(group)];
    return foundation::localized("moreSheet.group." + std::string(entry.raw), entry.title);
}

std::vector<MoreSection> moreSections(std::span<const MoreAction> actions)
{
    std::vector<MoreSection> sections;
    // The outer loop fixes the order of groups and the inner one keeps the caller's order within
    // each. {delete_, preview, print} gives view with preview, then send with delete_ and print.
    // An action listed twice gives two tiles.
    for (const MoreActionGroup each : kAllMoreActionGroups) {
        MoreSection section{each, {}, {}};
        for (const MoreAction action : actions)
            if (group(action) == each)
                section.actions.push_back(action);
        if (section.actions.empty())
            continue;
        // Looked up only after the empty check, so a group that is left out costs no localization.
        section.title = title(each);
        sections.push_back(std::move(section));
    }
    return sections;
}

bool showsDeleteRow(std::span<const MoreAction> actions)
{
    return std::ranges::find(actions, MoreAction::delete_) != actions.end();
}

std::string pageCountText(std::int64_t pageCount)
{
    // Only two forms exist, one and other: 1 takes the first key, and 12 takes the second and
    // reads "12 pages" in the English text.
    if (pageCount == 1)
        return foundation::localized("moreSheet.pageCount.one", "1 page");
    return foundation::localizedFormat("moreSheet.pageCount.other", "%lld pages", pageCount);
}

}  // namespace quillo::kit
