/*
 * Makes a transparent ink picture from a photo in three steps: decode, recolour each pixel by its
 * darkness, crop to what is left. The recolouring has to come before the crop, because the crop
 * finds the writing by alpha alone. No state is kept between calls.
 */
#include "quillo/storage/SignatureInk.h"

#include <algorithm>
#include <cmath>

namespace quillo::storage::SignatureInk {

namespace {

// The photo-filter chain, folded into one function of a pixel's colour: grey
// (saturation 0, Rec. 709 weights), brightness +0.08, contrast 2.2 about mid
// grey, inverted, and the result's brightness taken as the ink's alpha.
constexpr double kBrightness = 0.08;
constexpr double kContrast = 2.2;

// Grey at or above about 0.647 gives no ink and grey at or below about 0.193 gives full ink, with
// a straight ramp between. White paper: (1 + 0.08 - 0.5) * 2.2 + 0.5 = 1.776, clamped to 1, so
// alpha 0. Grey 0.42 gives 0.5.
double inkAlpha(double red, double green, double blue)
{
    const double grey = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    const double contrasted = std::clamp((grey + kBrightness - 0.5) * kContrast + 0.5, 0.0, 1.0);
    return 1.0 - contrasted;
}

std::uint8_t channel(double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

}  // namespace

imaging::Image inkImage(const imaging::Image& photo, const graphics::Color& color)
{
    imaging::Image ink(photo.width, photo.height, true);
    const double red = std::clamp(color.red, 0.0, 1.0);
    const double green = std::clamp(color.green, 0.0, 1.0);
    const double blue = std::clamp(color.blue, 0.0, 1.0);
    for (std::size_t i = 0; i < photo.pixels.size(); ++i) {
        const std::uint32_t p = photo.pixels[i];
        const double a = ((p >> 24) & 0xFF) / 255.0;
        if (a <= 0) {
            ink.pixels[i] = 0;  // nothing there: no ink either
            continue;
        }
        // Premultiplied: the colour proper is the stored value over alpha.
        const double r = ((p >> 16) & 0xFF) / 255.0 / a;
        const double g = ((p >> 8) & 0xFF) / 255.0 / a;
        const double b = (p & 0xFF) / 255.0 / a;
        // The pixel's own alpha scales the ink, and the result is stored premultiplied again. For
        // 0x80404040, a is 0.502 and each colour 0.5, so the ink is 0.324 * 0.502 = 0.163, stored
        // as alpha 41.
        const double alpha = inkAlpha(std::min(r, 1.0), std::min(g, 1.0), std::min(b, 1.0)) * a;
        ink.pixels[i] = (std::uint32_t(channel(alpha)) << 24) | (std::uint32_t(channel(red * alpha)) << 16) |
                        (std::uint32_t(channel(green * alpha)) << 8) | std::uint32_t(channel(blue * alpha));
    }
    return ink;
}

std::optional<imaging::Image> trimToInk(const imaging::Image& image, int alphaThreshold)
{
    const int w = image.width;
    const int h = image.height;
    // The pixel count must match the dimensions, since the scan and the row copies below index by
    // them.
    if (w < 1 || h < 1 || image.pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return std::nullopt;
    const std::uint32_t threshold = static_cast<std::uint32_t>(std::clamp(alphaThreshold, 0, 255));
    int minX = w, maxX = -1, minY = h, maxY = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if ((image.at(x, y) >> 24) > threshold) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0 || minX >= maxX || minY >= maxY)
        return std::nullopt;
    // These are distances between the outermost ink pixels, one less than the pixels spanned. Ink
    // in columns 100 to 350 and 50 rows apart gives dx 250, pad 7, x0 93 and cropWidth 264, so
    // columns 93 to 356 are kept.
    const int dx = maxX - minX;
    const int dy = maxY - minY;
    const int pad = std::max(4, static_cast<int>(0.03 * std::max(dx, dy)));
    const int x0 = std::max(0, minX - pad);
    const int y0 = std::max(0, minY - pad);
    const int cropWidth = std::min(w - x0, dx + 2 * pad);
    const int cropHeight = std::min(h - y0, dy + 2 * pad);

    imaging::Image cropped(cropWidth, cropHeight, image.hasAlpha);
    for (int y = 0; y < cropHeight; ++y)
        std::copy_n(&image.pixels[static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x0)],
                    cropWidth, &cropped.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(cropWidth)]);
    return cropped;
}

std::optional<std::vector<std::uint8_t>> extractInk(std::span<const std::uint8_t> photo, const graphics::Color& color)
{
    const auto decoded = imaging::decode(photo);
    if (!decoded || decoded->isEmpty())
        return std::nullopt;
    const auto trimmed = trimToInk(inkImage(*decoded, color));
    if (!trimmed)
        return std::nullopt;
    return imaging::encodePNG(*trimmed);
}

}  // namespace quillo::storage::SignatureInk
