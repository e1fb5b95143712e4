#pragma once

#include "QuilloConvert/port/PortLayout.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillo::convert {

// The provisional reading of a drawn shape, as single bits.
enum class PortRectType : std::int64_t {
    highlight = 1,   // fill behind a text line
    underline = 2,   // horizontal stroke below a line's middle
    strike = 4,      // horizontal stroke through a line's middle
    hyperlink = 8,   // never assigned by the engine
    border = 16,     // ruled line not tied to text
    shading = 32,    // fill that is not a highlight
    undefined = 63,  // not decided
};
// The case of a raw value; nothing for any other integer.
std::optional<PortRectType> portRectType(std::int64_t raw);

// A stroke (a thin ruled line) or a fill (a filled rectangle) of a page.
struct PortShape {
    enum class Kind { stroke, fill };

    Kind kind = Kind::stroke;
    PortBBox bbox;
    std::int64_t color = 0;  // 0xRRGGBB; 0 where no colour is known
    double width = 0;        // line thickness of a stroke; 0 for fills and invisible frame strokes
    PortRectType potentialType = PortRectType::undefined;

    bool isHorizontal() const { return bbox.height() <= bbox.width(); }
    friend bool operator==(const PortShape&, const PortShape&) = default;

    // The shapes of a page cleaned and typed: specks dropped, boxes clipped,
    // overlapping fills of one colour merged, thin fills made strokes, each
    // shape typed against the first text line that reaches it. At most
    // PortConstants::maxShapesPerPage shapes enter (the rest are dropped) so
    // that a crafted page cannot make the quadratic steps unbounded.
    static std::vector<PortShape> classify(std::span<const PortShape> shapes, std::span<const PortBBox> lineBoxes,
                                           const PortBBox& clip, double thinLimit, double minSize);
    // Strokes in input order, then the fills, each overlapping fill of the
    // same colour merged into the first one it meets.
    static std::vector<PortShape> mergeFills(std::span<const PortShape> shapes);
    // A copy typed against line boxes in reading order.
    PortShape classified(std::span<const PortBBox> sortedLineBoxes) const;
    // Top to bottom (tops more than 1 point apart), else left to right; stable.
    static void sortReadingOrder(std::vector<PortShape>& shapes);

    // Shapes whose boxes, grown by the margins, overlap (transitively).
    // Clusters come in the order of their first member.
    static std::vector<std::vector<PortShape>> clusters(std::span<const PortShape> shapes, double marginX,
                                                        double marginY);
    // The clusters that no cluster of larger bounds holds by 99 %, in order.
    static std::vector<std::vector<PortShape>> dropNestedClusters(std::vector<std::vector<PortShape>> clusters);
    // (min x0, min y0, max x1, max y1); the zero box for no shapes.
    static PortBBox bounds(std::span<const PortShape> shapes);
};

}  // namespace quillo::convert
