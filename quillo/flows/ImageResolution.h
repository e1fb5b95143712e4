/*
 * Declares the image resolutions with their raw names, densities and display texts, as plain
 * functions over an enumeration.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::flows {

// The resolutions the two image tools offer, in this order.
enum class ImageResolution { screen, good, print };

// imageResolutionFromRawValue searches this list, so an enumerator missing here could not be found
// by name.
inline constexpr std::array<ImageResolution, 3> kAllImageResolutions{ImageResolution::screen, ImageResolution::good,
                                                                     ImageResolution::print};

std::string_view rawValue(ImageResolution resolution);
std::optional<ImageResolution> imageResolutionFromRawValue(std::string_view raw);
int dpi(ImageResolution resolution);  // 96, 150, 300
std::string title(ImageResolution resolution);
std::string detail(ImageResolution resolution);
// "%lld dpi"
std::string dpiLabel(ImageResolution resolution);

}  // namespace quillo::flows
