#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace quillo::vision {
struct RectangleObservation;
}

namespace quillo::capture {

struct QuadPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const QuadPoint&, const QuadPoint&) = default;
};

// The outline of a document in an image: corners as fractions of the upright
// image, origin at the top left. Shared by the live and still detectors, the
// stability tracker, the controller and the overlay.
struct DetectedQuad {
    QuadPoint topLeft;
    QuadPoint topRight;
    QuadPoint bottomRight;
    QuadPoint bottomLeft;
    float confidence = 0;

    friend bool operator==(const DetectedQuad&, const DetectedQuad&) = default;

    // Accepted only when the box it spans covers more than 6 % and less than
    // 99.9 % of the image.
    static std::optional<DetectedQuad> fromObservation(const vision::RectangleObservation* observation);

    std::array<QuadPoint, 4> corners() const { return {topLeft, topRight, bottomRight, bottomLeft}; }
    double area() const;
    // Whether the shape has the expected real aspect (width ÷ height), upright or
    // turned by a quarter, within a factor of 1.6, and covers more than
    // `minimumArea`. Always true without an expected aspect.
    bool matches(std::optional<double> expectedAspect, double frameAspect, double minimumArea) const;
    double maxCornerDistance(const DetectedQuad& other) const;
    DetectedQuad interpolated(const DetectedQuad& toward, double fraction) const;
};

// The aspect-ratio window (short ÷ long side, in normalised units) handed to a
// rectangle search for a shape of real aspect `expected` in an image of aspect
// `frameAspect`; never narrower than 0.05.
std::pair<float, float> rectangleAspectRange(double expected, double frameAspect);

// The orientation tag (1 to 8) of image data; 1 when absent.
std::int32_t imageOrientation(std::span<const std::uint8_t> data);

}  // namespace quillo::capture
