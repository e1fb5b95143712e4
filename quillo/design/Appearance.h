#pragma once

#include "quillo/design/Color.h"

#include <array>
#include <optional>
#include <string_view>

namespace quillo::design {

// The user's colour-scheme choice, stored under "appearance" as its raw value.
enum class Appearance { system, light, dark };

inline constexpr std::array<Appearance, 3> allAppearances{Appearance::system, Appearance::light, Appearance::dark};

inline constexpr std::string_view kAppearanceKey = "appearance";

std::string_view rawValue(Appearance appearance);
// Exact, case-sensitive match; none otherwise.
std::optional<Appearance> appearanceFromRawValue(std::string_view raw);
// What a stored value means: a missing or unknown string reads as `system`.
Appearance storedAppearance(const std::optional<std::string_view>& stored);

// The text key of a case and its English default.
std::string_view titleKey(Appearance appearance);
std::string_view title(Appearance appearance);

// The style the window is drawn in: the forced one, or for `system` what the
// desktop prefers (light when it says nothing).
InterfaceStyle resolvedStyle(Appearance appearance, std::optional<InterfaceStyle> desktopPreference);

}  // namespace quillo::design
