/*
 * Turns rectangle observations into quads of normalised corners and supplies the geometry for
 * judging, comparing and blending them. An observation becomes a quad only by passing the size
 * test in fromObservation(). matches() then weighs its shape against a wanted aspect, while
 * rectangleAspectRange() gives the search window for such an aspect before a quad exists. Nothing
 * here keeps state.
 */
#include "quillo/capture/DetectedQuad.h"

#include "platform/imaging/Image.h"
#include "platform/vision/RectangleDetection.h"

#include <algorithm>
#include <cmath>

namespace quillo::capture {

namespace {

double distance(const QuadPoint& a, const QuadPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

QuadPoint toQuadPoint(const vision::NormalizedPoint& p) { return {p.x, p.y}; }

QuadPoint lerp(const QuadPoint& a, const QuadPoint& b, double f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}; }

}  // namespace

std::optional<DetectedQuad> DetectedQuad::fromObservation(const vision::RectangleObservation* observation)
{
    if (!observation)
        return std::nullopt;
    // Our vision layer already reports a top-left origin: nothing to flip.
    DetectedQuad quad{toQuadPoint(observation->topLeft), toQuadPoint(observation->topRight),
                      toQuadPoint(observation->bottomRight), toQuadPoint(observation->bottomLeft),
                      observation->confidence};
    const double a = quad.area();
    // Written as a negated range so that a NaN area is rejected too.
    if (!(a > 0.06 && a < 0.999))
        return std::nullopt;
    return quad;
}

double DetectedQuad::area() const
{
    // Measures the upright bounding box, not the outline itself: a diamond touching the middle of
    // all four image sides gives 1.0 though it covers half. The clamps below keep two negative
    // extents, from swapped corners, from multiplying into a positive area.
    const double w = std::max(topRight.x, bottomRight.x) - std::min(bottomLeft.x, topLeft.x);
    const double h = std::max(bottomRight.y, bottomLeft.y) - std::min(topRight.y, topLeft.y);
    return std::max(w, 0.0) * std::max(h, 0.0);
}

bool DetectedQuad::matches(std::optional<double> expectedAspect, double frameAspect, double minimumArea) const
{
    if (!expectedAspect)
        return true;
    if (frameAspect <= 0)
        return false;
    const double width = std::max(distance(topLeft, topRight), distance(bottomLeft, bottomRight));
    const double height = std::max(distance(topLeft, bottomLeft), distance(topRight, bottomRight));
    if (width <= 0 || height <= 0)
        return false;
    // Normalised sides must be scaled by the frame's aspect to give a real one: in a 0.75 frame,
    // 0.8 wide by 0.4 high is 1.5. Against an expected 0.7 that is off by 2.14 upright but only
    // 1.05 turned, so it passes.
    const double a = frameAspect * width / height;
    const double e = *expectedAspect;
    const double deviation = std::min(std::max(a / e, e / a), std::max(a * e, 1 / (a * e)));
    if (!(deviation < 1.6))
        return false;
    return area() > minimumArea;
}

double DetectedQuad::maxCornerDistance(const DetectedQuad& other) const
{
    return std::max({distance(topLeft, other.topLeft), distance(topRight, other.topRight),
                     distance(bottomRight, other.bottomRight), distance(bottomLeft, other.bottomLeft)});
}

DetectedQuad DetectedQuad::interpolated(const DetectedQuad& toward, double fraction) const
{
    // The confidence jumps to the target's at once, whatever the fraction.
    return {lerp(topLeft, toward.topLeft, fraction), lerp(topRight, toward.topRight, fraction),
            lerp(bottomRight, toward.bottomRight, fraction), lerp(bottomLeft, toward.bottomLeft, fraction),
            toward.confidence};
}

std::pair<float, float> rectangleAspectRange(double expected, double frameAspect)
{
    const float e = static_cast<float>(expected);
    const float f = static_cast<float>(frameAspect);
    // The two ratios are the shape upright and turned, as seen in normalised units. For 0.7 in a
    // 0.75 frame they are 0.933 and 0.525, giving a window of about 0.37 to 1.
    const float r1 = std::min(e / f, f / e);
    const float r2 = std::min(e * f, 1.0f / (e * f));
    const float lower = std::max(0.7f * std::min(r1, r2), 0.1f);
    float upper = std::min(1.4f * std::max(r1, r2), 1.0f);
    // Reached by very thin shapes: with both ratios at 0.05, lower is held at 0.1 while upper is
    // 0.07, so the window becomes 0.1 to 0.15.
    if (upper <= lower + 0.05f)
        upper = lower + 0.05f;
    return {lower, upper};
}

std::int32_t imageOrientation(std::span<const std::uint8_t> data) { return imaging::imageOrientation(data); }

}  // namespace quillo::capture
