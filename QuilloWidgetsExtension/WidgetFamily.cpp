/*
 * Holds the constant tables behind the widget families and kinds, and the lookups over them. Most
 * lookups use the enum's numeric value as an index, so a table must keep its enum's order and gain
 * an entry whenever the enum does. widgetFamilyFromRawValue() goes the other way, by search.
 */
#include "QuilloWidgetsExtension/WidgetFamily.h"

namespace quillo::widgets {

namespace {

constexpr std::array<std::string_view, 6> kFamilyNames{"systemSmall",       "systemMedium",         "systemLarge",
                                                       "accessoryCircular", "accessoryRectangular", "accessoryInline"};

// A phone's widget sizes.
constexpr std::array<FamilySize, 6> kFamilySizes{{
    {170, 170}, {364, 170}, {364, 382}, {76, 76}, {172, 76}, {257, 26},
}};

// describe() indexes this by WidgetKind: recents has the value 2 and so must stay third. A widget
// with one family fills its second slot with nullopt, which readers have to skip.
constexpr std::array<WidgetDescription, 4> kBundle{{
    {WidgetKind::scan, "QuilloScan", "Scan", "Open Quillo straight to the scanner.",
     {WidgetFamily::accessoryCircular, std::nullopt}, false},
    {WidgetKind::quickActions, "QuilloQuickActions", "Quick Actions", "Scan, import or sign in one tap.",
     {WidgetFamily::systemSmall, WidgetFamily::systemMedium}, true},
    {WidgetKind::recents, "QuilloRecents", "Recent Documents", "Your latest PDFs, a tap away.",
     {WidgetFamily::systemMedium, WidgetFamily::systemLarge}, true},
    {WidgetKind::recentCount, "QuilloRecentCount", "Document Count", "How many PDFs you have, and quick scan.",
     {WidgetFamily::accessoryRectangular, WidgetFamily::accessoryInline}, false},
}};

constexpr std::array<std::string_view, 4> kKindNames{"scan", "quickActions", "recents", "recentCount"};

}  // namespace

std::string_view rawValue(WidgetFamily family) { return kFamilyNames[static_cast<std::size_t>(family)]; }

std::optional<WidgetFamily> widgetFamilyFromRawValue(std::string_view raw)
{
    // The match is exact, case included: "systemLarge" is found at index 2 and becomes that
    // family, while "systemlarge" gives nullopt.
    for (std::size_t i = 0; i < kFamilyNames.size(); ++i)
        if (kFamilyNames[i] == raw)
            return static_cast<WidgetFamily>(i);
    return std::nullopt;
}

FamilySize boardSize(WidgetFamily family) { return kFamilySizes[static_cast<std::size_t>(family)]; }

const std::array<WidgetDescription, 4>& widgetBundle() { return kBundle; }

const WidgetDescription& describe(WidgetKind kind) { return kBundle[static_cast<std::size_t>(kind)]; }

std::string_view rawValue(WidgetKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

}  // namespace quillo::widgets
