/*
 * Turns, straightens and crops encoded pictures by decoding them, changing the pixels and encoding
 * a new JPEG. The plain functions do the work on the calling thread; the coroutines after them
 * move to the shared thread pool and call them. Failure is no exception here but an empty optional
 * or the input bytes handed back. cardSideImage() chains the steps with the detector, each
 * fallback starting from the same upright photo.
 */
#include "quillo/camera/SessionImages.h"

#include "platform/imaging/Image.h"

#include <cmath>

namespace quillo::camera {

Bytes normalizedOrientation(Bytes data)
{
    // An upright picture returns before decoding, which spares it another lossy JPEG pass.
    if (imaging::imageOrientation(data) == 1)
        return data;
    const auto image = imaging::decode(data);
    if (!image)
        return data;
    auto jpeg = imaging::encodeJPEG(*image, 0.95);
    // Decoding only read `data`, so it is still whole as the fallback; both arms are rvalues, so
    // the chosen buffer is moved, not copied.
    return jpeg ? std::move(*jpeg) : std::move(data);
}

std::optional<Bytes> centerCrop(std::span<const std::uint8_t> data, double aspect)
{
    // Written as !(aspect > 0) so that NaN is refused too; isfinite() refuses infinity.
    if (!(aspect > 0) || !std::isfinite(aspect))
        return std::nullopt;
    const auto image = imaging::decode(data);
    if (!image || image->isEmpty())
        return std::nullopt;
    const double w = image->width, h = image->height;
    // The crop is the largest rectangle of `aspect` inside this box. For 4000 × 3000 the box is
    // 3520 × 2640: aspect 1.6 needs a height of 2200, which fits, so the crop is 3520 × 2200 at
    // (240, 400). Aspect 1 would need 3520, too high, so the height decides: 2640 × 2640 at (680,
    // 180).
    const double boxWidth = 0.88 * w, boxHeight = 0.88 * h;
    double cropWidth = boxWidth, cropHeight = boxWidth / aspect;
    if (boxHeight < boxWidth / aspect) {
        cropWidth = aspect * boxHeight;
        cropHeight = boxHeight;
    }
    const int x = static_cast<int>(std::lround((w - cropWidth) / 2));
    const int y = static_cast<int>(std::lround((h - cropHeight) / 2));
    const int cw = static_cast<int>(std::lround(cropWidth));
    const int ch = static_cast<int>(std::lround(cropHeight));
    // An extreme aspect can round a side to 0, and rounding must not push the copy below past the
    // picture's edge.
    if (cw <= 0 || ch <= 0 || x < 0 || y < 0 || x + cw > image->width || y + ch > image->height)
        return std::nullopt;
    imaging::Image crop(cw, ch, image->hasAlpha);
    for (int row = 0; row < ch; ++row) {
        // Pixels lie row after row: the source advances by the picture's width, the crop by its
        // own. The index is computed in size_t so that a large picture does not overflow int.
        const auto* from = &image->pixels[static_cast<std::size_t>(y + row) * static_cast<std::size_t>(image->width) +
                                          static_cast<std::size_t>(x)];
        std::copy(from, from + cw, &crop.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(cw)]);
    }
    return imaging::encodeJPEG(crop, 0.93);
}

std::optional<Bytes> turnedJPEG(std::span<const std::uint8_t> data, int quarterTurns, double quality)
{
    auto image = imaging::decode(data);
    if (!image || image->isEmpty())
        return std::nullopt;
    // The EXIF orientations that show a stored picture turned clockwise by 90°, 180° and 270°.
    constexpr int kClockwise[4] = {1, 6, 3, 8};
    // Keeps the turn in 0 … 3 for any sign: 5 becomes 1, and -1 becomes 3, a quarter turn back.
    const int t = quarterTurns & 3;
    if (t != 0)
        *image = imaging::applyOrientation(*image, kClockwise[t]);
    return imaging::encodeJPEG(*image, quality);
}

Bytes rotated(Bytes data, int quarterTurns)
{
    if ((quarterTurns & 3) == 0)
        return data;
    auto jpeg = turnedJPEG(data, quarterTurns, 0.92);
    return jpeg ? std::move(*jpeg) : std::move(data);
}

}  // namespace quillo::camera

// The steps off the main thread.

#include "quillo/camera/RunOn.h"
#include "quillo/capture/DocumentDetector.h"

namespace quillo::camera {

namespace {
concurrency::Executor& pool() { return concurrency::ThreadPool::shared(); }
}  // namespace

concurrency::Task<Bytes> normalizedOrientationOffMain(Bytes data)
{
    co_await concurrency::on(pool());
    co_return normalizedOrientation(std::move(data));
}

// The bytes are taken by value, not as a span, so the coroutine's frame owns them while the work
// waits for the pool.
concurrency::Task<std::optional<Bytes>> centerCropOffMain(Bytes data, double aspect)
{
    co_await concurrency::on(pool());
    co_return centerCrop(data, aspect);
}

concurrency::Task<std::optional<Bytes>> turnedJPEGOffMain(Bytes data, int quarterTurns, double quality)
{
    co_await concurrency::on(pool());
    co_return turnedJPEG(data, quarterTurns, quality);
}

concurrency::Task<Bytes> rotatedOffMain(Bytes data, int quarterTurns)
{
    co_await concurrency::on(pool());
    co_return rotated(std::move(data), quarterTurns);
}

concurrency::Task<Bytes> cardSideImage(Bytes photo, std::optional<double> aspect, capture::DocumentDetector& detector)
{
    Bytes prepared = co_await normalizedOrientationOffMain(std::move(photo));
    // The outline belongs to the upright bytes, so flatten() below must get the same `prepared`.
    if (const auto quad = co_await detector.detect(prepared, aspect)) {
        try {
            // Awaited inside the try, so that a failed flattening is caught here and goes on to
            // the middle cut.
            co_return co_await detector.flatten(prepared, *quad);
        } catch (const std::exception&) {
            // cut from the middle as if no card had been found
        }
    }
    if (aspect) {
        if (auto crop = co_await centerCropOffMain(prepared, *aspect))
            co_return std::move(*crop);
    }
    co_return prepared;
}

}  // namespace quillo::camera
