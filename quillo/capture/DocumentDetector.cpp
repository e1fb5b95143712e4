/*
 * Finds a document's outline in a camera frame or an encoded photo, and cuts that outline out as a
 * straight picture. The public coroutines first move to m_executor and then call the plain
 * detectNow() and flattenNow(), which lets detectAndFlatten() run both steps without awaiting
 * another public method. A photo with an expected aspect gets a rectangle search first and
 * document segmentation as the fallback; other photos and all frames go straight to segmentation.
 * The confidence floor applies to photos only.
 */
#include "quillo/capture/DocumentDetector.h"

#include "quillo/capture/ImagePipeline.h"

#include "platform/imageproc/ImageProcessor.h"
#include "platform/vision/RectangleDetection.h"

namespace quillo::capture {

namespace {

std::optional<DetectedQuad> segment(const vision::ImageRequestHandler& handler, std::optional<double> realAspect = std::nullopt)
{
    // A vision error and an empty result both end as "no quad", so callers have a single failure
    // case. Only the first observation is considered, and fromObservation() may still refuse it
    // for its size.
    try {
        vision::DocumentSegmentationRequest request;
        request.realAspect = realAspect;
        const auto results = request.perform(handler);
        return DetectedQuad::fromObservation(results.empty() ? nullptr : &results.front());
    } catch (const vision::VisionError&) {
        return std::nullopt;
    }
}

}  // namespace

DocumentDetector::DocumentDetector()
    : DocumentDetector(vision::kSureOutline)
{
}

DocumentDetector::DocumentDetector(float leastConfidence)
    : m_leastConfidence(leastConfidence)
{
}

DocumentDetector& DocumentDetector::shared()
{
    // Built on the first call, with the default confidence floor; C++ makes this initialisation
    // thread-safe.
    static DocumentDetector detector;
    return detector;
}

concurrency::Task<std::optional<DetectedQuad>> DocumentDetector::detect(cameradevice::PixelBuffer buffer, int orientation)
{
    co_await concurrency::on(m_executor);
    // segment() catches errors of the request, but the handler is built before its try block is
    // entered, so that step needs a catch of its own.
    try {
        co_return segment(vision::ImageRequestHandler(buffer, orientation));
    } catch (const vision::VisionError&) {
        co_return std::nullopt;
    }
}

concurrency::Task<std::optional<DetectedQuad>> DocumentDetector::detect(std::vector<std::uint8_t> data,
                                                                        std::optional<double> expectedAspect)
{
    // The data was taken by value and lives in the coroutine's frame, so it outlasts the switch to
    // the executor.
    co_await concurrency::on(m_executor);
    co_return detectNow(data, expectedAspect);
}

std::optional<DetectedQuad> DocumentDetector::detectNow(const std::vector<std::uint8_t>& data,
                                                        std::optional<double> expectedAspect) const
{
    const auto handler = vision::ImageRequestHandler::fromImageData(data);
    if (!handler)
        return std::nullopt;
    const double aspect = handler->aspect();  // of the upright photo

    if (expectedAspect) {
        // A fresh, looser search than the live one; the largest fit wins.
        vision::RectangleRequest rectangles;
        // This window only narrows the candidates: it spans both the upright and the turned shape,
        // so each result is still tested by matches() below.
        const auto [lower, upper] = rectangleAspectRange(*expectedAspect, aspect);
        rectangles.minimumAspectRatio = lower;
        rectangles.maximumAspectRatio = upper;
        rectangles.minimumSize = 0.1f;
        rectangles.minimumConfidence = 0.35f;
        rectangles.quadratureTolerance = 40;
        rectangles.maximumObservations = 6;
        rectangles.realAspect = *expectedAspect;
        // An error here is not final. Like a search without a fit, it falls through to the
        // segmentation below.
        try {
            std::optional<DetectedQuad> best;
            for (const auto& observation : rectangles.perform(*handler)) {
                // Applied on top of the request's fixed minimum of 0.35, so a lower
                // m_leastConfidence does not widen this search.
                if (observation.confidence < m_leastConfidence)
                    continue;
                const auto quad = DetectedQuad::fromObservation(&observation);
                if (!quad || !quad->matches(expectedAspect, aspect, 0.06))
                    continue;
                // Size is the bounding box's; of two equal candidates the first stays.
                if (!best || quad->area() > best->area())
                    best = quad;
            }
            if (best)
                return best;
        } catch (const vision::VisionError&) {
        }
    }

    auto quad = segment(*handler, expectedAspect);
    // An outline likelier wrong than right: nothing found, so that the crop
    // starts from the whole picture rather than from a wrong shape.
    if (quad && quad->confidence < m_leastConfidence)
        quad.reset();
    if (!expectedAspect || !quad)
        return quad;
    // The same limits as in the rectangle search, so the fallback cannot bring back a shape
    // refused there.
    return quad->matches(expectedAspect, aspect, 0.06) ? quad : std::nullopt;
}

concurrency::Task<std::vector<std::uint8_t>> DocumentDetector::flatten(std::vector<std::uint8_t> data, DetectedQuad quad)
{
    co_await concurrency::on(m_executor);
    co_return flattenNow(data, quad);
}

std::vector<std::uint8_t> DocumentDetector::flattenNow(const std::vector<std::uint8_t>& data, const DetectedQuad& quad) const
{
    // Copied in the order of corners(): clockwise from the top left.
    std::array<std::array<double, 2>, 4> corners;
    const auto points = quad.corners();
    for (std::size_t i = 0; i < 4; ++i)
        corners[i] = {points[i].x, points[i].y};
    try {
        return imageproc::perspectiveCorrected(data, corners, 0.93);
    } catch (const imageproc::ImageProcFailure& failure) {
        // Every failure but an unreadable image, a failed encoding included, is reported as
        // renderFailed.
        throw ImagePipelineFailure(failure.code == imageproc::ImageProcError::unreadableImage
                                       ? ImagePipelineError::unreadableImage
                                       : ImagePipelineError::renderFailed);
    }
}

concurrency::Task<std::vector<std::uint8_t>> DocumentDetector::detectAndFlatten(std::vector<std::uint8_t> data)
{
    co_await concurrency::on(m_executor);
    // No aspect is given, so only segmentation runs. Both steps take the data by const reference,
    // which leaves it intact to be returned when either fails.
    const auto quad = detectNow(data, std::nullopt);
    if (!quad)
        co_return data;
    try {
        co_return flattenNow(data, *quad);
    } catch (const ImagePipelineFailure&) {
        co_return data;
    }
}

}  // namespace quillo::capture
