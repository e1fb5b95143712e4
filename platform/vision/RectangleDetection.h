#pragma once

#include "platform/camera/PixelBuffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace quillo::vision {

struct NormalizedPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const NormalizedPoint&, const NormalizedPoint&) = default;
};

// A four-sided shape found in an image. Unlike some vision libraries, corners
// are given with the origin at the top left (x right, y down), normalised to the
// image as oriented by its handler, so callers never flip them.
struct RectangleObservation {
    NormalizedPoint topLeft;
    NormalizedPoint topRight;
    NormalizedPoint bottomRight;
    NormalizedPoint bottomLeft;
    // From 0 to 1. A photo's outline (not a live frame's) is weighed by what
    // tells a wrong outline from a page's own: below kSureOutline it is
    // likelier wrong than right, and is best not used.
    float confidence = 0;
};

// The confidence below which a photo's outline is likelier wrong than right.
inline constexpr float kSureOutline = 0.5f;

// What a photo's outline is weighed by: the cues that lower the confidence
// its sides measure, each read on the photo as taken.
struct OutlineCues {
    double runOn = 0;          // 0 to 1: how far a side's line runs on past a corner as something else's border
    double cornerSkew = 0;     // degrees: how far its least square corner is from square
    double aspectOff = 1;      // its sides' ratio over the known aspect, either way round (1 when none is known)
    double surfaceAround = 1;  // the least share of a side with the surface beyond it (1 when no aspect is known)
    double shortOfFrame = 1;   // how much longer the sides running to one on the picture's border should be (1: none)
    double weight = 1;         // what the measured confidence is multiplied by
};

// A request could not run on its image.
class VisionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One image prepared for the requests run on it: turned upright by an EXIF
// orientation (1 to 8; a camera frame read with 6 is turned a quarter right) and
// reduced to the working size the detectors need. Made once per frame or photo
// and shared by every request on it.
class ImageRequestHandler {
public:
    // A live frame; analysed at a small size, since it is one of many.
    ImageRequestHandler(const cameradevice::PixelBuffer& buffer, int orientation);
    // A photo's encoded data (JPEG or PNG), turned upright by its orientation
    // tag and analysed at the larger size of a still. Nothing when it does not
    // decode.
    static std::optional<ImageRequestHandler> fromImageData(std::span<const std::uint8_t> data);
    ~ImageRequestHandler();
    ImageRequestHandler(ImageRequestHandler&&) noexcept;

    // Width ÷ height of the oriented image.
    double aspect() const;

    struct Impl;
    const Impl& impl() const { return *m_impl; }

private:
    ImageRequestHandler();
    std::unique_ptr<Impl> m_impl;
};

// The cues `outline` (as a request on `handler` gave it) is weighed by, for
// a shape of real aspect `realAspect` when given.
OutlineCues outlineCues(const ImageRequestHandler& handler, const RectangleObservation& outline,
                        std::optional<double> realAspect = std::nullopt);

// Finds the most prominent document (page, card, receipt) in an image: a bright
// or well-contrasted four-sided region. At most one observation.
class DocumentSegmentationRequest {
public:
    // The real width ÷ height of the document, when known (as for a card):
    // an outline short of it across a printed band is grown to the band's
    // outer border.
    std::optional<double> realAspect;

    std::vector<RectangleObservation> perform(const ImageRequestHandler& handler) const;
};

// Finds rectangles seen in perspective, filtered by shape. The aspect ratio is
// the short side over the long side measured in normalised units of the image;
// the minimum size is the short side as a fraction of the image's short side;
// the quadrature tolerance is how far, in degrees, a corner may be from square.
class RectangleRequest {
public:
    float minimumAspectRatio = 0.5f;
    float maximumAspectRatio = 1.0f;
    float minimumSize = 0.2f;
    float minimumConfidence = 0.0f;
    float quadratureTolerance = 30.0f;
    int maximumObservations = 1;
    // The real width ÷ height of the shape sought (a card's), when known:
    // an outline that falls short of it across a band printed along one
    // side (a card's header or footer) is grown to the band's outer border.
    std::optional<double> realAspect;

    // Most confident first.
    std::vector<RectangleObservation> perform(const ImageRequestHandler& handler) const;
};

}  // namespace quillo::vision
