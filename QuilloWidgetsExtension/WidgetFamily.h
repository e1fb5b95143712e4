#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillo::widgets {

// The sizes a widget comes in: three on the home screen, three accessories.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, accessoryCircular, accessoryRectangular, accessoryInline };

std::string_view rawValue(WidgetFamily family);
std::optional<WidgetFamily> widgetFamilyFromRawValue(std::string_view raw);

// The fixed size, in points, at which the board draws a family.
struct FamilySize {
    double width = 0;
    double height = 0;
};
FamilySize boardSize(WidgetFamily family);

// The four widgets, each in the families it supports (and no other).
enum class WidgetKind { scan, quickActions, recents, recentCount };

struct WidgetDescription {
    WidgetKind kind;
    std::string_view identifier;   // "QuilloScan"
    std::string_view displayName;  // a text key; the key is its English text
    std::string_view description;
    std::array<std::optional<WidgetFamily>, 2> families;
    bool paletteBackground;  // the palette's background, else clear
};

// In the bundle's order: scan, quick actions, recent documents, document count.
const std::array<WidgetDescription, 4>& widgetBundle();
const WidgetDescription& describe(WidgetKind kind);
std::string_view rawValue(WidgetKind kind);

}  // namespace quillo::widgets
