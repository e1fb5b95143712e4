/*
 * Limits how often live frames are searched and picks the search to run. detect() first checks the
 * time since the last run, then wraps the buffer in one handler that both requests share. With an
 * expected shape the rectangle request goes first, and document segmentation follows when that
 * gives no match or fails. The time of the last run and the settings of the rectangle request stay
 * in the object between calls, so calls must not overlap.
 */
#include "quillo/capture/LiveQuadDetector.h"

#include "platform/vision/RectangleDetection.h"

namespace quillo::capture {

LiveQuadDetector::LiveQuadDetector(concurrency::Clock& clock)
    : m_clock(clock), m_request(std::make_unique<vision::DocumentSegmentationRequest>()),
      m_rectangles(std::make_unique<vision::RectangleRequest>())
{
}

// Defined here, where the request types are complete; the header only declares them, and
// unique_ptr needs the full type to delete its object.
LiveQuadDetector::~LiveQuadDetector() = default;

LiveDetection LiveQuadDetector::detect(const cameradevice::PixelBuffer& buffer, int orientation,
                                       std::optional<double> expectedAspect, double frameAspect)
{
    const auto interval = expectedAspect ? shapeInterval : minimumInterval;
    const auto now = m_clock.now();
    // With a shape expected, a frame 200 ms after the last run is skipped and one at 250 ms is
    // searched.
    if (m_lastRun && now - *m_lastRun < interval)
        return LiveDetection::skipped();
    // A new interval starts even when this frame finds nothing or fails.
    m_lastRun = now;

    std::optional<vision::ImageRequestHandler> handler;
    try {
        handler.emplace(buffer, orientation);
    } catch (const vision::VisionError&) {
        return LiveDetection::noDocument();
    }

    if (expectedAspect) {
        if (frameAspect > 0) {
            const auto [lower, upper] = rectangleAspectRange(*expectedAspect, frameAspect);
            m_rectangles->minimumAspectRatio = lower;
            m_rectangles->maximumAspectRatio = upper;
            m_rectangles->minimumSize = 0.14f;
            m_rectangles->minimumConfidence = 0.4f;
            m_rectangles->quadratureTolerance = 35;
            m_rectangles->maximumObservations = 2;
        }
        try {
            std::optional<DetectedQuad> best;
            for (const auto& observation : m_rectangles->perform(*handler)) {
                const auto quad = DetectedQuad::fromObservation(&observation);
                if (!quad || !quad->matches(expectedAspect, frameAspect, 0.06))
                    continue;
                // On equal confidence the earlier observation stays.
                if (!best || quad->confidence > best->confidence)
                    best = quad;
            }
            if (best)
                return LiveDetection::found(*best);
        } catch (const vision::VisionError&) {
            // fall back to the document search
        }
    }

    std::vector<vision::RectangleObservation> results;
    try {
        results = m_request->perform(*handler);
    } catch (const vision::VisionError&) {
        return LiveDetection::noDocument();
    }
    const auto quad = DetectedQuad::fromObservation(results.empty() ? nullptr : &results.front());
    if (!quad)
        return LiveDetection::noDocument();
    // The shape is checked here as well, so a quad from the document search is reported only if it
    // fits what the caller expects.
    if (!expectedAspect || quad->matches(expectedAspect, frameAspect, 0.06))
        return LiveDetection::found(*quad);
    return LiveDetection::noDocument();
}

}  // namespace quillo::capture
