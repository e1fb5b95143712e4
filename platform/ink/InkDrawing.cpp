/*
 * Turns lists of tip positions into painted lines, bounds and pictures. image() sets up a bitmap
 * whose space starts at the wanted rectangle's corner and passes it to draw(), and pngData()
 * encodes what image() returns. draw() follows the list's order, which matters because an eraser
 * clears what was painted before it. bounds() joins the strokes' renderBounds(), each the box of
 * the points widened by what the tip adds.
 */
#include "platform/ink/InkDrawing.h"

#include "platform/imaging/Image.h"

#include <algorithm>
#include <cmath>

namespace quillo::ink {
namespace {

// How far a stroke's paint reaches beyond its path: half the tip, and the
// corners of the marker's square tip.
double reach(const InkingTool& tool)
{
    // A negative width counts as 0. A marker 10 wide reaches 5 * 1.414, about 7.07, because its
    // square tip's corner lies farther out than its side.
    const double half = std::max(tool.width, 0.0) / 2;
    return tool.type == InkType::marker ? half * std::sqrt(2.0) : half;
}

// Needs at least one point, as front() is undefined on an empty vector; draw() skips empty strokes
// first.
void tracePath(graphics::Canvas& canvas, const Stroke& stroke)
{
    canvas.beginPath();
    canvas.moveTo(stroke.points.front());
    if (stroke.points.size() == 1)
        canvas.lineTo(stroke.points.front());  // a dot: the tip's cap alone
    for (std::size_t i = 1; i < stroke.points.size(); ++i)
        canvas.lineTo(stroke.points[i]);
}

}  // namespace

graphics::Rect Stroke::renderBounds() const
{
    if (points.empty())
        return {};
    // Starting from the first point instead of from zero keeps the origin out of the box.
    double x0 = points.front().x, y0 = points.front().y, x1 = x0, y1 = y0;
    for (const auto& p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    const double r = reach(tool);
    // Pen points (10,10) and (20,15) with width 6 give r = 3 and the rectangle {7, 7, 16, 11}.
    return {x0 - r, y0 - r, x1 - x0 + 2 * r, y1 - y0 + 2 * r};
}

bool operator==(const Stroke& a, const Stroke& b)
{
    // The size check also guards the loop below, which indexes both vectors with one counter.
    if (!(a.tool == b.tool) || a.points.size() != b.points.size())
        return false;
    for (std::size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y)
            return false;
    return true;
}

bool operator==(const Drawing& a, const Drawing& b)
{
    return std::equal(a.m_strokes.begin(), a.m_strokes.end(), b.m_strokes.begin(), b.m_strokes.end(),
                      [](const auto& x, const auto& y) { return x == y || (x && y && *x == *y); });
}

void Drawing::append(Stroke stroke) { m_strokes.push_back(std::make_shared<const Stroke>(std::move(stroke))); }

void Drawing::append(std::shared_ptr<const Stroke> stroke)
{
    // A null pointer is dropped, since bounds() and draw() dereference each entry.
    if (stroke)
        m_strokes.push_back(std::move(stroke));
}

bool Drawing::removeLastStroke()
{
    if (m_strokes.empty())
        return false;
    m_strokes.pop_back();
    return true;
}

graphics::Rect Drawing::bounds() const
{
    // Stays unset until the first ink stroke, so that no empty rectangle at the origin gets into
    // the union.
    std::optional<graphics::Rect> all;
    for (const auto& stroke : m_strokes) {
        if (stroke->tool.type == InkType::eraser || stroke->points.empty())
            continue;
        const auto r = stroke->renderBounds();
        all = all ? all->unionWith(r) : r;
    }
    return all.value_or(graphics::Rect{});
}

Drawing Drawing::subset(std::span<const std::size_t> indexes) const
{
    // Sorting restores drawing order and unique() removes repeats: {3, 1, 3} becomes {1, 3}, and
    // in a drawing of three strokes index 3 is then skipped.
    std::vector<std::size_t> sorted(indexes.begin(), indexes.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<std::shared_ptr<const Stroke>> chosen;
    for (const auto i : sorted)
        if (i < m_strokes.size())
            chosen.push_back(m_strokes[i]);
    return Drawing(std::move(chosen));
}

void Drawing::draw(graphics::Canvas& canvas) const
{
    for (const auto& stroke : m_strokes) {
        if (stroke->points.empty() || !(stroke->tool.width > 0))
            continue;
        // Save and restore keep one stroke's settings, above all the eraser's clear mode, from
        // reaching the next stroke or the caller.
        canvas.save();
        canvas.setLineWidth(stroke->tool.width);
        canvas.setLineJoin(graphics::LineJoin::round);
        switch (stroke->tool.type) {
        case InkType::pen:
            canvas.setLineCap(graphics::LineCap::round);
            canvas.setStrokeColor(stroke->tool.color);
            break;
        case InkType::marker:
            canvas.setLineCap(graphics::LineCap::square);
            canvas.setStrokeColor(stroke->tool.color);
            break;
        case InkType::eraser:
            canvas.setLineCap(graphics::LineCap::round);
            canvas.setStrokeColor(graphics::Color::black());
            canvas.setBlendMode(graphics::BlendMode::clear);
            break;
        }
        // One path per stroke, stroked once: a translucent marker keeps one
        // even tone where it crosses itself.
        tracePath(canvas, *stroke);
        canvas.strokePath();
        canvas.restore();
    }
}

std::optional<imaging::Image> Drawing::image(const graphics::Rect& rect, double scale) const
{
    const auto r = rect.standardized();
    // Written as !(scale > 0) so that NaN is refused along with zero and negative scales.
    if (r.isEmpty() || !(scale > 0) || !std::isfinite(r.width * scale) || !std::isfinite(r.height * scale))
        return std::nullopt;
    // The small subtraction absorbs rounding noise: 0.07 * 100 comes out slightly above 7 and
    // would otherwise take 8 pixels. A real fraction still rounds up, 20.4 to 21.
    const int w = static_cast<int>(std::ceil(r.width * scale - 1e-9));
    const int h = static_cast<int>(std::ceil(r.height * scale - 1e-9));
    if (w <= 0 || h <= 0)
        return std::nullopt;
    graphics::BitmapContext bitmap(w, h, /*opaque=*/false);
    if (!bitmap.isValid())
        return std::nullopt;
    auto& canvas = bitmap.canvas();
    // With this order a point lands at (x - r.x) * scale: for r.x = 10 and scale 2, x = 15 falls
    // on pixel 10.
    canvas.scale(scale, scale);
    canvas.translate(-r.x, -r.y);
    draw(canvas);
    auto picture = bitmap.image();
    picture.hasAlpha = true;
    return picture;
}

std::optional<std::vector<std::uint8_t>> Drawing::pngData(const graphics::Rect& rect, double scale) const
{
    const auto picture = image(rect, scale);
    if (!picture)
        return std::nullopt;
    return imaging::encodePNG(*picture);
}

}  // namespace quillo::ink
