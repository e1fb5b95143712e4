/*
 * Builds one JPEG from a series of frames in two passes. The first pass decodes each frame for its
 * size and its registration copy, then chains the steps between neighbours into offsets that start
 * at the first usable frame. canvas() turns those offsets into a bounding box and a single scale,
 * and the second pass decodes the frames again and draws them in capture order at their scaled
 * places. step() and canvas() depend on their arguments alone, so stitch() is the one that moves
 * to the executor.
 */
#include "quillo/capture/ImageStitcher.h"

#include "platform/imageproc/Compositing.h"
#include "platform/imaging/Image.h"
#include "platform/vision/ImageRegistration.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/pdf/engine/PDFEngineError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quillo::capture {

namespace {

constexpr double kStitchJPEGQuality = 0.92;
// A measured move this small is noise, not a step along the series.
constexpr double kSmallestStep = 2;

}  // namespace

ImageStitcher::ImageStitcher() = default;

ImageStitcher& ImageStitcher::shared()
{
    static ImageStitcher stitcher;
    return stitcher;
}

// The horizontal shift is taken with its sign reversed and the vertical one as it is. For example,
// tx = -300 and ty = 5 give {300, 0} on the horizontal axis, {0, 5} on the vertical one and {300,
// 5} when free. The free axis shares the vertical fallback, which puts the next frame below.
graphics::Point ImageStitcher::step(StitchAxis axis, const std::optional<graphics::Point>& translation,
                                    SizeF previous, bool& aligned)
{
    const graphics::Point fallback =
        axis == StitchAxis::horizontal ? graphics::Point{previous.width, 0} : graphics::Point{0, previous.height};
    aligned = false;
    if (!translation)
        return fallback;
    const double tx = translation->x, ty = translation->y;
    graphics::Point measured;
    switch (axis) {
    case StitchAxis::vertical: measured = {0, ty}; break;
    case StitchAxis::horizontal: measured = {-tx, 0}; break;
    case StitchAxis::free: measured = {-tx, ty}; break;
    }
    // Written as a negated "greater than" so that a NaN also ends in the fallback. The two parts
    // are added: on the free axis 1.5 and 1 make 2.5 and count as a move, while a sum of exactly 2
    // does not.
    if (!(std::abs(measured.x) + std::abs(measured.y) > kSmallestStep))
        return fallback;
    aligned = true;
    return measured;
}

std::optional<StitchCanvas> ImageStitcher::canvas(const std::vector<SizeF>& sizes,
                                                  const std::vector<graphics::Point>& offsets)
{
    if (sizes.empty() || sizes.size() != offsets.size())
        return std::nullopt;
    // The infinities let the first frame set all four edges. Offsets can be negative when a series
    // runs backwards: two frames 1000 wide at x = 0 and x = -300 give minX = -300, maxX = 1000 and
    // a width of 1300.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        minX = std::min(minX, offsets[i].x);
        minY = std::min(minY, offsets[i].y);
        maxX = std::max(maxX, offsets[i].x + sizes[i].width);
        maxY = std::max(maxY, offsets[i].y + sizes[i].height);
    }
    double W = maxX - minX, H = maxY - minY;
    if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H))
        return std::nullopt;
    StitchCanvas c;
    c.minX = minX;
    c.minY = minY;
    // The area shrinks with the square of the scale, hence the root: 20,000 by 24,000 is 480
    // million pixels, four times the limit, so the scale is 0.5 and the canvas 10,000 by 12,000.
    if (W * H > kMaximumPixels)
        c.scale = std::sqrt(kMaximumPixels / (W * H));
    // JPEG ends at 65,500 pixels a side: a long strip is scaled down to fit
    // there too, or it could not be encoded at all.
    c.scale = std::min({c.scale, kMaximumSide / W, kMaximumSide / H});
    // Rounding could give 0 for the short side of a strip that is scaled down a lot, so each side
    // keeps at least one pixel.
    const auto pixels = [](double v) {
        return static_cast<int>(std::clamp<long>(std::lround(v), 1, kMaximumSide));
    };
    c.width = pixels(W * c.scale);
    c.height = pixels(H * c.scale);
    return c;
}

concurrency::Task<StitchResult> ImageStitcher::stitch(std::vector<std::vector<std::uint8_t>> frames, StitchAxis axis,
                                                      concurrency::ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    if (frames.empty())
        throw pdf::PDFEngineFailure::noInputProvided();

    // Each frame is decoded here once to be measured, keeping only the small
    // grey copy registration needs, and once more when it is drawn: never
    // more than one frame's full pixels at a time besides the canvas.
    struct Usable {
        // Position in `frames`, which runs ahead of the position in `usable` once a frame has been
        // left out.
        std::size_t index;
        SizeF size;
        vision::RegistrationImage registration;
    };
    std::vector<Usable> usable;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto image = imaging::decode(frames[i]);
        if (!image || image->isEmpty())
            continue;
        usable.push_back(
            {i, {static_cast<double>(image->width), static_cast<double>(image->height)}, vision::RegistrationImage(*image)});
    }
    if (usable.empty())
        throw ImagePipelineFailure(ImagePipelineError::unreadableImage);
    // With nothing to join, the caller gets the frame's own bytes back without another round of
    // compression. They can be moved out because `frames` is not read again on this path.
    if (usable.size() == 1) {
        StitchResult result;
        result.pixelSize = usable.front().size;
        result.imageData = std::move(frames[usable.front().index]);
        result.frameCount = 1;
        co_return result;
    }

    const std::size_t n = usable.size();
    // offsets[j] and sizes[j] belong to usable[j]. Each join appends one entry to both, so they
    // end with n entries each, the equal lengths canvas() insists on.
    std::vector<graphics::Point> offsets{{0, 0}};
    std::vector<SizeF> sizes{usable.front().size};
    int alignedJoins = 0;
    for (std::size_t j = 0; j + 1 < n; ++j) {
        co_await concurrency::checkCancellation();
        std::optional<graphics::Point> translation;
        // A failed registration leaves `translation` empty, which step() answers with its
        // fallback.
        if (const auto t = vision::translationalRegistration(usable[j].registration, usable[j + 1].registration))
            translation = graphics::Point{t->tx, t->ty};
        bool aligned = false;
        const graphics::Point s = step(axis, translation, usable[j].size, aligned);
        alignedJoins += aligned ? 1 : 0;
        offsets.push_back({offsets[j].x + s.x, offsets[j].y + s.y});
        sizes.push_back(usable[j + 1].size);
        // Measuring takes the first 0.7 of the progress and drawing the rest. With four frames the
        // joins report 0.175, 0.35 and 0.525.
        concurrency::report(progress, static_cast<double>(j + 1) / static_cast<double>(n) * 0.7);
    }

    const auto placement = canvas(sizes, offsets);
    if (!placement)
        throw ImagePipelineFailure(ImagePipelineError::renderFailed);
    imaging::Image picture(placement->width, placement->height);
    // Areas that no frame covers keep this value, for instance beside a frame narrower than the
    // others.
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0xFF000000u);
    for (std::size_t i = 0; i < n; ++i) {
        if (const auto image = imaging::decode(frames[usable[i].index])) {
            // Subtracting the smallest offsets brings the leftmost and topmost edges to 0. With
            // minX = -300 and a scale of 0.5, the frame at x = 0 is drawn at 150 and the one at
            // -300 at 0.
            const double k = placement->scale;
            imageproc::drawImage(picture, *image,
                                 {(offsets[i].x - placement->minX) * k, (offsets[i].y - placement->minY) * k,
                                  sizes[i].width * k, sizes[i].height * k});
        }
        // Stays below 1 (0.925 for the last of four frames), as encoding is still to come.
        concurrency::report(progress, static_cast<double>(i) / static_cast<double>(n) * 0.3 + 0.7);
    }
    auto jpeg = imaging::encodeJPEG(picture, kStitchJPEGQuality);
    if (!jpeg || jpeg->empty())
        throw ImagePipelineFailure(ImagePipelineError::encodeFailed);
    concurrency::report(progress, 1.0);
    StitchResult result;
    result.imageData = std::move(*jpeg);
    result.frameCount = static_cast<int>(n);
    result.alignedJoins = alignedJoins;
    result.pixelSize = {static_cast<double>(placement->width), static_cast<double>(placement->height)};
    co_return result;
}

}  // namespace quillo::capture
