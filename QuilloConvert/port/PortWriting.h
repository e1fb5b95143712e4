#pragma once

#include "QuilloConvert/port/PortLayout.h"

#include <cstdint>
#include <string>
#include <string_view>

// Pieces the port writer's table and paragraph XML share.
namespace quillo::convert::port {

// A top-down box as the bottom-up rectangle that words and samples use.
inline Rect bottomUp(const PortBBox& b, double pageHeight) { return {b.x0, pageHeight - b.y1, b.x1 - b.x0, b.y1 - b.y0}; }

// "%06X" of a 0xRRGGBB colour (bits above the 24 of the colour dropped).
std::string hexColour(std::int64_t color);

// Run properties in their schema order: style (fonts, bold, italic),
// colour, size, direction.
std::string runProperties(std::string_view style, std::int64_t halfPoints, bool white, bool rtl);

std::string str(std::int64_t value);

}  // namespace quillo::convert::port
