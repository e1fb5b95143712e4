#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillo::graphics {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle by its origin and size. Whether y grows up (PDF page space) or
// down (canvases) is the caller's frame; the operations here do not care.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return std::min(x, x + width); }
    double minY() const { return std::min(y, y + height); }
    double maxX() const { return std::max(x, x + width); }
    double maxY() const { return std::max(y, y + height); }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Size size() const { return {width, height}; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }

    // The same rectangle with a positive width and height.
    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    bool intersects(const Rect& other) const
    {
        return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY();
    }
    Rect unionWith(const Rect& other) const
    {
        const double x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
        return {x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// x' = a x + c y + tx, y' = b x + d y + ty (the PDF matrix order [a b c d tx ty]).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise in a y-up frame (clockwise on a y-down canvas).
    static AffineTransform rotation(double radians)
    {
        const double s = std::sin(radians), co = std::cos(radians);
        return {co, s, -s, co, 0, 0};
    }

    // This transform applied first, then `next`.
    AffineTransform then(const AffineTransform& next) const
    {
        return {a * next.a + b * next.c,       a * next.b + b * next.d,
                c * next.a + d * next.c,       c * next.b + d * next.d,
                tx * next.a + ty * next.c + next.tx, tx * next.b + ty * next.d + next.ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The transform that undoes this one; absent when this one flattens the
    // plane (or holds a number that is not finite).
    std::optional<AffineTransform> inverted() const
    {
        const double det = a * d - b * c;
        if (det == 0 || !std::isfinite(det))
            return std::nullopt;
        return AffineTransform{d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace quillo::graphics
