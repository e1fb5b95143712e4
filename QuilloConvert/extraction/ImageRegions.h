#pragma once

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillo::pdfdoc {
class Page;
}

// The areas of a page where pictures were drawn, cut out of the page's
// rendering as PNG.
namespace quillo::convert::ImageRegions {

using graphics::Rect;
using graphics::Size;

struct Extracted {
    Rect box;                        // page space, y up
    std::vector<std::uint8_t> data;  // PNG
    Size pixelSize;                  // scale × the box's size, not rounded
};

// The regions worth cropping: images at least 8 points on each side and
// under 85 % of the page, highest first, nested or duplicate boxes collapsed.
std::vector<Rect> regions(std::span<const Rect> images, const Rect& pageBounds);

std::vector<Extracted> crops(const pdfdoc::Page& page, std::span<const Rect> images, bool wholePageIfEmpty,
                             double scale);

std::optional<std::vector<std::uint8_t>> png(const pdfdoc::Page& page, const Rect& region, double scale);
std::optional<std::vector<std::uint8_t>> render(const pdfdoc::Page& page, const Rect& region, const Rect& pageBounds,
                                                double scale);

// The colour near the picture's corners, "RRGGBB"; absent for bytes that do
// not decode.
std::optional<std::string> averageColour(std::span<const std::uint8_t> data);

}  // namespace quillo::convert::ImageRegions
