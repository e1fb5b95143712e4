/*
 * Estimates the colours of a text line from rendered pixels, using the box around the line. Both
 * estimates turn fractions into a clamped pixel range, step through it sparsely and read pixels
 * with premultiplied alpha undone. Ink is the darkest sample inside the box; paper is the average
 * of the largest group of similar samples beside it. Ranges too small to sample fall back to the
 * default colours.
 */
#include "quillo/pdf/text/ColourSampler.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quillo::pdf {

namespace {

// Truncation toward zero, kept within a range that converts safely.
int pixel(double fraction, int side)
{
    const double v = fraction * side;
    // True for NaN alone, which clamp would pass through to an undefined conversion.
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

}  // namespace

ColourSampler::ColourSampler(imaging::Image image) : m_image(std::move(image)) { }

std::optional<ColourSampler> ColourSampler::fromPNG(std::span<const std::uint8_t> pngData)
{
    auto image = imaging::decode(pngData);
    if (!image || image->isEmpty())
        return std::nullopt;
    return ColourSampler(std::move(*image));
}

ColourSampler::Span ColourSampler::span(double minX, double minY, double maxX, double maxY) const
{
    const int w = m_image.width, h = m_image.height;
    // Both ends are inclusive. In a picture 100 wide, 0.25 to 0.5 gives 25 to 50, and 1.0 gives
    // 100, cut to 99. An empty picture ends at -1, which usable() rejects.
    return {std::max(0, pixel(minX, w)), std::min(w - 1, pixel(maxX, w)), std::max(0, pixel(minY, h)),
            std::min(h - 1, pixel(maxY, h))};
}

void ColourSampler::rgb(int x, int y, int& r, int& g, int& b) const
{
    const std::uint32_t p = m_image.at(x, y);
    const int a = static_cast<int>(p >> 24);
    r = static_cast<int>((p >> 16) & 0xFF);
    g = static_cast<int>((p >> 8) & 0xFF);
    b = static_cast<int>(p & 0xFF);
    // Alpha 128 with a stored red of 64 gives 127. Zero alpha is excluded because of the division,
    // and the cap holds results that would exceed a byte.
    if (m_image.hasAlpha && a > 0 && a < 255) {  // the pixels are premultiplied
        r = std::min(255, r * 255 / a);
        g = std::min(255, g * 255 / a);
        b = std::min(255, b * 255 / a);
    }
}

std::uint32_t ColourSampler::textHex(const graphics::Rect& box) const
{
    const graphics::Rect f = box.standardized();
    const Span s = span(f.x, f.y, f.x + f.width, f.y + f.height);
    // At least two pixels are needed in both directions; a box within a single row or column gets
    // the default.
    if (!s.usable())
        return defaultInk;
    // Far above the largest possible sum, 765, so the first sample always replaces it.
    int best = 1 << 30;
    std::uint32_t result = defaultInk;
    for (int y = s.y0; y <= s.y1; y += 2) {
        for (int x = s.x0; x <= s.x1; x += 2) {
            int r, g, b;
            rgb(x, y, r, g, b);
            if (r + g + b < best) {
                best = r + g + b;
                result = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
            }
        }
    }
    return result;
}

std::uint32_t ColourSampler::backgroundHex(const graphics::Rect& box) const
{
    const graphics::Rect f = box.standardized();
    struct Bucket {
        long long r = 0, g = 0, b = 0, count = 0;
    };
    std::map<std::uint32_t, Bucket> buckets;
    const double t = std::max(0.004, 0.6 * f.height);
    const double minX = f.x, maxX = f.x + f.width;
    // Near the top or bottom edge the band is shifted inward to stay on the picture, and may then
    // overlap the box.
    for (const double top : {std::max(0.0, f.y - t), std::min(1 - t, f.y + f.height)}) {
        const Span s = span(minX, top, maxX, top + t);
        if (!s.usable())
            continue;
        for (int y = s.y0; y <= s.y1; y += 3) {
            for (int x = s.x0; x <= s.x1; x += 3) {
                int r, g, b;
                rgb(x, y, r, g, b);
                // Dropping three bits groups near shades: 250 and 253 share 31, while 247 falls in
                // 30. The sums keep the full values, so the result is finer than the key.
                Bucket& bucket = buckets[static_cast<std::uint32_t>((r >> 3) << 16 | (g >> 3) << 8 | (b >> 3))];
                bucket.r += r;
                bucket.g += g;
                bucket.b += b;
                ++bucket.count;
            }
        }
    }
    const Bucket* best = nullptr;
    for (const auto& [key, bucket] : buckets)
        if (!best || bucket.count > best->count)
            best = &bucket;
    if (!best)
        return defaultPaper;
    // A bucket exists only once a pixel was counted in it, so the count is never zero.
    return static_cast<std::uint32_t>((best->r / best->count) << 16 | (best->g / best->count) << 8
                                      | (best->b / best->count));
}

}  // namespace quillo::pdf
