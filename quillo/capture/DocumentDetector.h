#pragma once

#include "quillo/capture/DetectedQuad.h"

#include "platform/camera/PixelBuffer.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillo::capture {

// Finds the document in a photo and straightens it. An actor: calls run one at
// a time on its own queue. Nothing here throws but flatten(). The two photo
// steps may be replaced, so a caller's handling of their outcomes can be seen.
class DocumentDetector {
public:
    DocumentDetector();
    // One that keeps a photo's outlines down to `leastConfidence` (the app's
    // is vision::kSureOutline): a bench weighing the floor sees all of them.
    explicit DocumentDetector(float leastConfidence);
    virtual ~DocumentDetector() = default;
    DocumentDetector(const DocumentDetector&) = delete;
    DocumentDetector& operator=(const DocumentDetector&) = delete;
    static DocumentDetector& shared();

    // A frame read under an orientation; no aspect test, no throttle.
    concurrency::Task<std::optional<DetectedQuad>> detect(cameradevice::PixelBuffer buffer, int orientation);
    // The document (or the card, passport or photo of `expectedAspect`, width ÷
    // height) in the upright photo; none when nothing fits, when the outline
    // found is likelier wrong than right, or when the data is no image.
    virtual concurrency::Task<std::optional<DetectedQuad>> detect(std::vector<std::uint8_t> data,
                                                                  std::optional<double> expectedAspect);
    // The quad's contents as an upright rectangle, JPEG of quality 0.93.
    // Throws ImagePipelineFailure.
    virtual concurrency::Task<std::vector<std::uint8_t>> flatten(std::vector<std::uint8_t> data, DetectedQuad quad);
    // Both; the input unchanged when nothing is found or flattening fails.
    concurrency::Task<std::vector<std::uint8_t>> detectAndFlatten(std::vector<std::uint8_t> data);

private:
    std::optional<DetectedQuad> detectNow(const std::vector<std::uint8_t>& data, std::optional<double> expectedAspect) const;
    std::vector<std::uint8_t> flattenNow(const std::vector<std::uint8_t>& data, const DetectedQuad& quad) const;

    float m_leastConfidence;
    concurrency::SerialExecutor m_executor{"DocumentDetector"};
};

}  // namespace quillo::capture
