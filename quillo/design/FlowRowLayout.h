#pragma once

#include <span>
#include <vector>

namespace quillo::design {

struct FlowSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const FlowSize&, const FlowSize&) = default;
};

struct FlowPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const FlowPoint&, const FlowPoint&) = default;
};

// Items laid out in rows like words in a paragraph, each at its ideal size:
// an item starts a new row only when its row already holds one and its far
// edge would pass the width limit, so an item wider than the limit stands
// alone and overflows. Items sit at the top of their row; nothing is
// stretched, centred or justified. `spacing` separates neighbours in a row
// and neighbouring rows alike.
struct FlowRowLayout {
    // What the rows need: the widest row (cut to the limit) and their height.
    FlowSize size;
    // Each item's top-left corner, from the origin of the bounds.
    std::vector<FlowPoint> origins;
};

// One pass serves both the size for a proposed width and the placement in
// bounds of that width: the rows break in the same places. An open proposal
// is an infinite `widthLimit`.
FlowRowLayout layOutFlowRow(std::span<const FlowSize> items, double spacing, double widthLimit);

}  // namespace quillo::design
