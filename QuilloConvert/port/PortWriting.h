#pragma once

#include "QuilloConvert/port/PortLayout.h"
#include "QuilloConvert/port/PortHelpers.h"
#include "QuilloConvert/port/PortRows.h"

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>

// Pieces the port writer's table and paragraph XML share.
namespace quillo::convert::port {

// "%06X" of a 0xRRGGBB colour (bits above the 24 of the colour dropped).
std::string hexColour(std::int64_t color);

// Run properties in their schema order: style (fonts, bold, italic),
// colour, size, direction.
std::string runProperties(std::string_view style, std::int64_t halfPoints, bool white, bool rtl);

std::string str(std::int64_t value);

// The tab stops that one line's pieces (sorted left to right) are placed at.
struct TabStops {
    std::set<std::int64_t> left;
    std::set<std::int64_t> right;
};

// Appends the runs of one line's pieces between the edges `left` and
// `right`: a piece more than 2 points after the previous one's end starts
// at a left tab, a last piece ending within 6 points of the right edge at a
// right tab at the full width (when that is over 20 points), and pieces
// otherwise part by a space. `previousEnd` is where the line starts,
// measured from `left`. A piece's text is one run of its run properties, or
// the runs `textRuns` gives for it when given and not empty.
void appendPlacedPieces(std::string& runs, std::span<const PortRows::Segment> pieces, double left, double right,
                        double previousEnd, TabStops& stops,
                        const std::function<std::string(const PortRows::Segment&)>& runProperties,
                        const std::function<std::string(const PortRows::Segment&)>& textRuns = {});

}  // namespace quillo::convert::port
