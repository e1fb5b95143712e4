#pragma once

#include "platform/camera/PixelBuffer.h"
#include "platform/vision/RectangleDetection.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillo::imaging {
struct Image;
}

namespace quillo::vision {

// A barcode found in an image. The payload is absent when the code was found
// but its contents could not be read. The symbology is this platform's name
// for the kind of code ("QRCode", "EAN-13", "DataMatrix", ...). Corners are
// fractions of the upright image, origin top left: top left, top right,
// bottom right, bottom left as the code is drawn.
struct BarcodeObservation {
    std::optional<std::string> payloadString;
    std::string symbology;
    std::array<NormalizedPoint, 4> corners;
};

// Finds and reads every kind of barcode the reader knows, in the order the
// reader reports them. Codes turned by any quarter turn are read too.
class BarcodeRequest {
public:
    // A live frame, turned upright by `orientation` (6 for the camera's
    // landscape buffers). Throws VisionError for an empty frame.
    std::vector<BarcodeObservation> perform(const cameradevice::PixelBuffer& frame, int orientation) const;
    // A decoded picture, already upright.
    std::vector<BarcodeObservation> perform(const imaging::Image& image) const;
    // Encoded image data (JPEG or PNG), upright by its orientation tag;
    // nothing when it does not decode.
    std::optional<std::vector<BarcodeObservation>> perform(std::span<const std::uint8_t> data) const;
};

}  // namespace quillo::vision
