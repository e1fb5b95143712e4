#pragma once

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quillo::imaging {
struct Image;
}

namespace quillo::ink {

// How a stroke lays its colour down: a pen draws a round-tipped line, a
// marker a broad square-tipped one whose translucency does not build up where
// the stroke crosses itself, and an eraser clears every pixel the strokes
// before it left under its tip.
enum class InkType { pen, marker, eraser };

// The tool a canvas draws its next stroke with.
struct InkingTool {
    InkType type = InkType::pen;
    graphics::Color color = graphics::Color::black();  // not used by the eraser
    double width = 6;                                  // points

    friend bool operator==(const InkingTool&, const InkingTool&) = default;
};

// One stroke: the path of the tip through canvas points, in the order drawn.
struct Stroke {
    InkingTool tool;
    std::vector<graphics::Point> points;

    // Everything the stroke can touch: the points' bounds grown by the tip.
    // Empty for a stroke without points.
    graphics::Rect renderBounds() const;
};

// An ordered list of strokes, later strokes drawn over earlier ones. Strokes
// are immutable and shared, so copying a drawing (an undo snapshot, the
// drawing handed back to a canvas) copies pointers only.
class Drawing {
public:
    Drawing() = default;
    explicit Drawing(std::vector<std::shared_ptr<const Stroke>> strokes) : m_strokes(std::move(strokes)) { }

    const std::vector<std::shared_ptr<const Stroke>>& strokes() const { return m_strokes; }
    bool empty() const { return m_strokes.empty(); }
    std::size_t size() const { return m_strokes.size(); }

    void append(Stroke stroke);
    void append(std::shared_ptr<const Stroke> stroke);
    // Drops the newest stroke; false when there is none.
    bool removeLastStroke();

    // The union of the ink strokes' render bounds; erasers add no ink, so a
    // drawing of erasers alone has empty bounds.
    graphics::Rect bounds() const;

    // The drawing of the chosen strokes (indexes into strokes()), in drawing order.
    Drawing subset(std::span<const std::size_t> indexes) const;

    // Draws the strokes onto `canvas`, whose space is the drawing's. An
    // eraser clears what lies beneath it on the canvas, so draw onto a
    // transparent layer when the page under the ink must survive.
    void draw(graphics::Canvas& canvas) const;

    // A transparent picture of `rect` at `scale` pixels per point (the size
    // rounded up); nothing when the rectangle has no area.
    std::optional<imaging::Image> image(const graphics::Rect& rect, double scale) const;
    // The same as PNG.
    std::optional<std::vector<std::uint8_t>> pngData(const graphics::Rect& rect, double scale) const;

    // Same strokes, in the same order (the same shared objects or equal ones).
    friend bool operator==(const Drawing& a, const Drawing& b);

private:
    std::vector<std::shared_ptr<const Stroke>> m_strokes;
};

bool operator==(const Stroke& a, const Stroke& b);

}  // namespace quillo::ink
