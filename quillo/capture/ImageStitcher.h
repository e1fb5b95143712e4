#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Progress.h"
#include "platform/concurrency/Task.h"
#include "quillo/capture/CaptureMode.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillo::capture {

struct StitchResult {
    std::vector<std::uint8_t> imageData;  // JPEG; a single usable frame's own data
    int frameCount = 0;                   // frames that decoded and were placed
    int alignedJoins = 0;                 // joins placed by registration, not by the fallback
    SizeF pixelSize;
};

// Where the stitched frames go on the canvas and how large it is.
struct StitchCanvas {
    double minX = 0, minY = 0;  // the smallest offsets
    double scale = 1;           // applied to offsets and frame sizes alike
    int width = 0, height = 0;  // pixels
};

// Joins overlapping photos (taken while moving along a receipt, a whiteboard,
// a poster) into one picture: each frame's shift against the one before is
// measured by image registration and the frames are placed at their
// accumulated offsets, later ones over earlier ones. A join that cannot be
// measured puts the next frame after the previous one, so a series always
// gives a picture. Operations run one at a time.
class ImageStitcher {
public:
    // A picture holds at most this many pixels, and at most kMaximumSide on
    // either side (the longest a JPEG can be); larger ones are scaled down.
    static constexpr double kMaximumPixels = 120'000'000;
    static constexpr int kMaximumSide = 65'500;

    ImageStitcher();
    static ImageStitcher& shared();

    // Frames in capture order; those that do not decode are left out. Throws
    // pdf::PDFEngineFailure noInputProvided for an empty list,
    // ImagePipelineFailure (unreadableImage when nothing decodes,
    // renderFailed, encodeFailed) or CancellationError (checked once per join).
    concurrency::Task<StitchResult> stitch(std::vector<std::vector<std::uint8_t>> frames, StitchAxis axis,
                                           concurrency::ProgressHandler progress = {});

    // The step from one frame's offset to the next: the measured translation
    // (tx, ty) read along the axis when it moves more than 2 pixels, else the
    // previous frame's width (horizontal) or height. `aligned` tells which.
    static graphics::Point step(StitchAxis axis, const std::optional<graphics::Point>& translation,
                                SizeF previous, bool& aligned);
    // The canvas for frames of `sizes` at `offsets`; nothing when they cover no area.
    static std::optional<StitchCanvas> canvas(const std::vector<SizeF>& sizes,
                                              const std::vector<graphics::Point>& offsets);

private:
    concurrency::SerialExecutor m_executor{"ImageStitcher"};
};

}  // namespace quillo::capture
