#pragma once

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Geometry.h"
#include "quillo/pdf/engine/NormalizedRect.h"

#include <map>
#include <vector>

namespace quillo::pdf {

// How a redacted region is hidden in the page's picture. Whatever is asked
// for, the region never stays readable: a fill is always opaque, and blocks
// and blurs are at least a quarter of the region's shorter side.
struct RedactionStyle {
    enum class Kind { pixelate, solid, blur };

    Kind kind = Kind::solid;
    double amount = 0;  // pixelate: the block size, blur: the radius, in picture pixels
    graphics::Color color = graphics::Color::black();  // solid only

    static RedactionStyle pixelate(double blockScale) { return {Kind::pixelate, blockScale, graphics::Color::black()}; }
    static RedactionStyle solid(graphics::Color fill) { return {Kind::solid, 0, fill}; }
    static RedactionStyle blur(double radius) { return {Kind::blur, radius, graphics::Color::black()}; }

    // The share of a region's shorter side below which no block or blur
    // radius goes.
    static constexpr double kMinimumShareOfRegion = 0.25;

    // The block size (pixelate) or Gaussian radius (blur) used on a region of
    // w × h picture pixels: the style's amount, raised to 2 (pixelate) or 1
    // (blur) and to the region's floor.
    double effectiveAmount(double regionWidth, double regionHeight) const;
    // The fill with its alpha at 1.
    graphics::Color effectiveColor() const;
};

// The regions to hide by 0-based page index, in the order they are applied.
using RedactionRegions = std::map<int, std::vector<NormalizedRect>>;

}  // namespace quillo::pdf
