#pragma once

#include <string>
#include <vector>

namespace quillo::design {

struct Point {
    double x = 0;
    double y = 0;

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
};

// A vector path built from a rectangle: what the design's shapes produce and
// the views stroke or fill. Angles are radians from +x toward +y (y down).
class ShapePath {
public:
    enum class Verb { move, line, cubic, arc, close };

    struct Element {
        Verb verb;
        Point to;                      // end point (the arc's end point, computed)
        Point control1{}, control2{};  // cubic only
        Point center{};                // arc only
        double radius = 0;             // arc only
        double startAngle = 0, endAngle = 0;  // arc only; always swept through increasing angles
    };

    void moveTo(Point p);
    void lineTo(Point p);
    void cubicTo(Point to, Point control1, Point control2);
    // An arc from startAngle to endAngle (endAngle > startAngle); a line joins
    // the current point to the arc's start.
    void arc(Point center, double radius, double startAngle, double endAngle);
    void close();

    const std::vector<Element>& elements() const { return m_elements; }
    bool isEmpty() const { return m_elements.empty(); }

    // The path as SVG path data ("M 0 0.5 L 10 0.5"), numbers written without
    // the locale.
    std::string svg() const;

    // The part of an open path of moves, lines and cubics from its start to
    // `fraction` (0 to 1) of its length; empty at 0.
    ShapePath trimmed(double fraction) const;
    // The length of moves, lines and cubics (arcs count as their arc length).
    double length() const;

private:
    std::vector<Element> m_elements;
};

}  // namespace quillo::design
