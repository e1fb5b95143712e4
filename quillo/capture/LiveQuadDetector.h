#pragma once

#include "quillo/capture/DetectedQuad.h"

#include "platform/camera/PixelBuffer.h"
#include "platform/concurrency/Clock.h"

#include <chrono>
#include <memory>
#include <optional>

namespace quillo::vision {
class DocumentSegmentationRequest;
class RectangleRequest;
}

namespace quillo::capture {

// What one live frame gave.
struct LiveDetection {
    enum class Kind { skipped, noDocument, found } kind = Kind::skipped;
    std::optional<DetectedQuad> quad;  // with `found`

    static LiveDetection skipped() { return {}; }
    static LiveDetection noDocument() { return {Kind::noDocument, std::nullopt}; }
    static LiveDetection found(const DetectedQuad& q) { return {Kind::found, q}; }
};

// Finds the document, card or passport in live frames, at most five times a
// second (four when a shape is expected); other frames are skipped after one
// clock read. Called on the frame queue only, one frame at a time.
class LiveQuadDetector {
public:
    explicit LiveQuadDetector(concurrency::Clock& clock = concurrency::Clock::system());
    ~LiveQuadDetector();

    static constexpr std::chrono::milliseconds minimumInterval{200};
    static constexpr std::chrono::milliseconds shapeInterval{250};

    // `orientation` turns the buffer upright (6 for the camera's landscape
    // frames); `frameAspect` is width ÷ height of the upright frame.
    LiveDetection detect(const cameradevice::PixelBuffer& buffer, int orientation, std::optional<double> expectedAspect,
                         double frameAspect);

private:
    concurrency::Clock& m_clock;
    std::unique_ptr<vision::DocumentSegmentationRequest> m_request;
    std::unique_ptr<vision::RectangleRequest> m_rectangles;
    std::optional<concurrency::Clock::TimePoint> m_lastRun;  // none: the distant past
};

}  // namespace quillo::capture
