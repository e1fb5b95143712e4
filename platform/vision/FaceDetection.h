#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/vision/RectangleDetection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillo::imaging {
struct Image;
}

namespace quillo::vision {

// A face and the landmarks found on it. Every point is normalised to the
// whole image with a top-left origin (not to the face's box). A region that
// was not found is empty: eyes come from a detector of their own and may be
// missing; no face outline is measured, so `faceContour` is always empty.
struct FaceObservation {
    graphics::Rect boundingBox;  // normalised to the image, top-left origin
    std::vector<NormalizedPoint> leftEye;  // the eye on the image's left
    std::vector<NormalizedPoint> rightEye;
    std::vector<NormalizedPoint> faceContour;
};

// Finds frontal faces, with their eyes, in an upright picture: a face is
// one where two detectors of different make agree, so that the patterns of
// cloths, prints and wood are not taken for faces. The detectors load at
// the first perform(), which costs a moment: make one request and keep it.
// Not for use from two threads at once.
class FaceLandmarksRequest {
public:
    FaceLandmarksRequest();
    ~FaceLandmarksRequest();
    FaceLandmarksRequest(const FaceLandmarksRequest&) = delete;
    FaceLandmarksRequest& operator=(const FaceLandmarksRequest&) = delete;

    // In the order found (no promise beyond that); empty when there is none.
    // Throws VisionError when the detectors could not be loaded.
    std::vector<FaceObservation> perform(const imaging::Image& image) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The people in a portrait as a mask of the picture's size (255 inside a
// person, 0 outside, soft in between), one byte per pixel, rows top to
// bottom. A person is found from a face: the region around each face the
// face request finds is grown into head and shoulders by colour, so a picture
// without a face has no mask. Like the face request, not for two threads at
// once.
struct ForegroundMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;
};

class ForegroundInstanceMaskRequest {
public:
    ForegroundInstanceMaskRequest();
    ~ForegroundInstanceMaskRequest();
    ForegroundInstanceMaskRequest(const ForegroundInstanceMaskRequest&) = delete;
    ForegroundInstanceMaskRequest& operator=(const ForegroundInstanceMaskRequest&) = delete;

    // Every person found, in one mask; nothing when no person is found.
    std::optional<ForegroundMask> perform(const imaging::Image& image) const;
    // The same, seeded by faces already found on this image.
    std::optional<ForegroundMask> perform(const imaging::Image& image, const std::vector<FaceObservation>& faces) const;

private:
    mutable std::unique_ptr<FaceLandmarksRequest> m_faces;  // loaded when first needed
};

}  // namespace quillo::vision
