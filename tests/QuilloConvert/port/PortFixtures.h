#pragma once

#include "QuilloConvert/port/PortEngine.h"

#include <string>

// Port-engine values laid out in code for the tests.
namespace quillo::test::port {

using namespace quillo::convert;

// The height in points of the US Letter pages the tests lay out.
inline constexpr double kHeight = 792;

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

inline PortTextBlock blockOf(std::vector<PortLine> lines, PortAlignment alignment, double leftSpace = 0,
                             double rightSpace = 0)
{
    PortTextBlock b;
    b.lines = std::move(lines);
    b.alignment = alignment;
    b.leftSpace = leftSpace;
    b.rightSpace = rightSpace;
    return b;
}

// A working page of the given lines on a page 792 points high with
// 72-point margins around the working box.
inline PortEngine::WorkingPage workingPage(std::vector<PortLine> lines = {}, PortBBox box = {72, 72, 540, 720})
{
    PortEngine::WorkingPage w;
    w.portLines = std::move(lines);
    w.height = 792;
    w.margins = {72, 72, 72, 72};
    w.workingBBox = box;
    return w;
}

inline int occurrences(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

}  // namespace quillo::test::port
