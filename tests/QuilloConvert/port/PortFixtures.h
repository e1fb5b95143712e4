#pragma once

#include "QuilloConvert/port/PortLayout.h"
#include "QuilloConvert/port/PortShape.h"

#include <string>

// Port-engine values laid out in code for the tests.
namespace quillo::test::port {

using namespace quillo::convert;

inline PortLine line(double x0, double y0, double x1, double y1, double spanHeight = 10, std::string text = "text")
{
    PortLine l;
    l.bbox = {x0, y0, x1, y1};
    l.spanHeight = spanHeight;
    l.text = std::move(text);
    return l;
}

inline PortShape stroke(double x0, double y0, double x1, double y1, double width = 1, std::int64_t color = 0,
                        PortRectType type = PortRectType::undefined)
{
    return {PortShape::Kind::stroke, {x0, y0, x1, y1}, color, width, type};
}

inline PortShape fill(double x0, double y0, double x1, double y1, std::int64_t color,
                      PortRectType type = PortRectType::undefined)
{
    return {PortShape::Kind::fill, {x0, y0, x1, y1}, color, 0, type};
}

// The strokes of a ruled grid: horizontal lines at ys from xs.front() to
// xs.back(), vertical lines at xs from ys.front() to ys.back(), 1 point thick.
inline std::vector<PortShape> gridStrokes(const std::vector<double>& xs, const std::vector<double>& ys)
{
    std::vector<PortShape> out;
    for (double y : ys)
        out.push_back(stroke(xs.front(), y, xs.back(), y + 1));
    for (double x : xs)
        out.push_back(stroke(x, ys.front(), x + 1, ys.back()));
    return out;
}

}  // namespace quillo::test::port
