/*
 * Records drawing commands as a list of elements and later writes them as SVG, measures them or
 * cuts them short. The builder methods only append; svg(), length() and trimmed() each walk the
 * list and leave it unchanged. Measuring and trimming keep a running current point, since an
 * element stores where it ends but not where it begins. Both measure curves with the same sampled
 * length, so a fraction of length() can be used up element by element in trimmed().
 */
#include "quillo/design/ShapePath.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillo::design {

namespace {

constexpr int kCubicSteps = 64;

void appendNumber(std::string& out, double v)
{
    // Rounding leftovers such as cos(π/2) ≈ 6e-17 would come out in exponent form; this writes
    // them, and negative zero, as plain 0.
    if (std::abs(v) < 1e-9)
        v = 0;
    char buffer[32];
    // Ten significant digits, so 1/3 becomes 0.3333333333; sign, point and exponent still fit well
    // within the 32 bytes.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 10);
    out.append(buffer, result.ptr);
}

void appendPoint(std::string& out, Point p)
{
    out += ' ';
    appendNumber(out, p.x);
    out += ' ';
    appendNumber(out, p.y);
}

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

Point cubicAt(Point p0, Point c1, Point c2, Point p1, double t)
{
    const double u = 1 - t;
    return {u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p1.x,
            u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p1.y};
}

// Adds up 64 straight chords, which comes out slightly short on a bend. With upTo below 1 the 64
// steps cover only the part from 0 to upTo.
double cubicLength(Point p0, Point c1, Point c2, Point p1, double upTo = 1)
{
    double total = 0;
    Point last = p0;
    for (int i = 1; i <= kCubicSteps; ++i) {
        Point next = cubicAt(p0, c1, c2, p1, upTo * i / kCubicSteps);
        total += distance(last, next);
        last = next;
    }
    return total;
}

Point arcPoint(Point center, double radius, double angle)
{
    return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

}  // namespace

void ShapePath::moveTo(Point p) { m_elements.push_back({Verb::move, p}); }

void ShapePath::lineTo(Point p) { m_elements.push_back({Verb::line, p}); }

void ShapePath::cubicTo(Point to, Point control1, Point control2)
{
    m_elements.push_back({Verb::cubic, to, control1, control2});
}

void ShapePath::arc(Point center, double radius, double startAngle, double endAngle)
{
    // The end point is worked out here so that the next element can start from `to` as it does
    // after a line.
    Element e{Verb::arc, arcPoint(center, radius, endAngle)};
    e.center = center;
    e.radius = radius;
    e.startAngle = startAngle;
    e.endAngle = endAngle;
    m_elements.push_back(e);
}

void ShapePath::close() { m_elements.push_back({Verb::close, {}}); }

std::string ShapePath::svg() const
{
    std::string out;
    for (const Element& e : m_elements) {
        if (!out.empty())
            out += ' ';
        switch (e.verb) {
        case Verb::move:
            out += 'M';
            appendPoint(out, e.to);
            break;
        case Verb::line:
            out += 'L';
            appendPoint(out, e.to);
            break;
        case Verb::cubic:
            out += 'C';
            appendPoint(out, e.control1);
            appendPoint(out, e.control2);
            appendPoint(out, e.to);
            break;
        case Verb::arc: {
            out += 'L';
            appendPoint(out, arcPoint(e.center, e.radius, e.startAngle));
            // At radius 0 the arc shrinks to its centre, which the line above has already reached.
            if (e.radius > 0) {
                out += " A ";
                appendNumber(out, e.radius);
                out += ' ';
                appendNumber(out, e.radius);
                out += " 0 ";
                // SVG's large-arc flag: a sweep of 3π/2 needs 1, a sweep of π/2 needs 0, otherwise
                // the shorter way round would be drawn.
                out += (e.endAngle - e.startAngle) > M_PI ? '1' : '0';
                out += " 1";  // increasing angles run clockwise on screen (y down)
                appendPoint(out, e.to);
            }
            break;
        }
        case Verb::close:
            out += 'Z';
            break;
        }
    }
    return out;
}

double ShapePath::length() const
{
    double total = 0;
    Point current{};
    for (const Element& e : m_elements) {
        switch (e.verb) {
        case Verb::move:
            break;
        case Verb::line:
            total += distance(current, e.to);
            break;
        case Verb::cubic:
            total += cubicLength(current, e.control1, e.control2, e.to);
            break;
        case Verb::arc:
            total += distance(current, arcPoint(e.center, e.radius, e.startAngle));
            total += e.radius * (e.endAngle - e.startAngle);
            break;
        case Verb::close:
            continue;
        }
        current = e.to;
    }
    return total;
}

ShapePath ShapePath::trimmed(double fraction) const
{
    ShapePath out;
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction <= 0)
        return out;
    // Returns the path as it is, so a full trim doesn't depend on rounded lengths.
    if (fraction >= 1)
        return *this;
    // The length still to be drawn. For two lines of 10 at fraction 0.75 it starts at 15, the
    // first line leaves 5, and the second is cut at t = 0.5.
    double remaining = fraction * length();
    Point current{};
    for (const Element& e : m_elements) {
        if (e.verb == Verb::move) {
            out.moveTo(e.to);
            current = e.to;
            continue;
        }
        if (e.verb == Verb::line) {
            const double d = distance(current, e.to);
            if (d >= remaining) {
                // A line of zero length can get here when nothing remains; t = 1 avoids dividing 0
                // by 0.
                out.lineTo(lerp(current, e.to, d > 0 ? remaining / d : 1));
                return out;
            }
            out.lineTo(e.to);
            remaining -= d;
        } else if (e.verb == Verb::cubic) {
            const double d = cubicLength(current, e.control1, e.control2, e.to);
            if (d >= remaining) {
                // Find the parameter where the run reaches `remaining`, then
                // keep the first part of the curve split there (de Casteljau).
                double lo = 0, hi = 1;
                // Length grows with the parameter, so halving works; 40 rounds narrow the range to
                // about 1e-12.
                for (int i = 0; i < 40; ++i) {
                    const double mid = (lo + hi) / 2;
                    (cubicLength(current, e.control1, e.control2, e.to, mid) < remaining ? lo : hi) = mid;
                }
                const double t = (lo + hi) / 2;
                const Point a = lerp(current, e.control1, t), b = lerp(e.control1, e.control2, t);
                const Point c = lerp(e.control2, e.to, t), ab = lerp(a, b, t), bc = lerp(b, c, t);
                // a and ab are the controls of the first part, and the innermost lerp is the point
                // on the curve where it ends.
                out.cubicTo(lerp(ab, bc, t), a, ab);
                return out;
            }
            out.m_elements.push_back(e);
            remaining -= d;
        } else {
            // Arcs and closed sub-paths are drawn whole; the shapes that are
            // trimmed are open curves.
            out.m_elements.push_back(e);
        }
        current = e.to;
    }
    // Reached when no segment used up the remaining length, for example after a tiny rounding
    // difference; the copy is then complete.
    return out;
}

}  // namespace quillo::design
