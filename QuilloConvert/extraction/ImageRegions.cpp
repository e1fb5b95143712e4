/*
 * Picks the picture areas of a page, renders them as PNG, and works out a sample colour for
 * encoded image data. crops() drives the first part: it has regions() filter and order the drawn
 * rectangles, lowers the scale for large areas and hands each area to render(), which png() also
 * uses. An area that cannot be rendered is left out of the result, and no state is kept between
 * calls.
 */
#include "QuilloConvert/extraction/ImageRegions.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillo::convert::ImageRegions {

namespace {

Rect grown(const Rect& r, double d) { return {r.minX() - d, r.minY() - d, r.width + 2 * d, r.height + 2 * d}; }

bool containsRect(const Rect& outer, const Rect& inner)
{
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY()
        && inner.maxY() <= outer.maxY();
}

// crops() brings the longer side down to 5600 pixels, below the 5999 that render() accepts, so
// rounding cannot push such an area over the limit.
constexpr double kMaxSidePixels = 5600;
constexpr double kMinScale = 0.2;
constexpr long kMaxRenderPixels = 5999;

}  // namespace

std::vector<Rect> regions(std::span<const Rect> images, const Rect& pageBounds)
{
    const double pageArea = pageBounds.width * pageBounds.height;
    std::vector<Rect> candidates;
    for (const Rect& image : images) {
        const Rect s = image.standardized();
        if (s.width >= 8 && s.height >= 8 && s.width * s.height < 0.85 * pageArea)
            candidates.push_back(s);
    }
    // With y up, a descending top edge means top of the page first. The order also decides which
    // of two nested boxes stays: the one met first, whatever its size.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Rect& a, const Rect& b) { return a.maxY() > b.maxY(); });
    std::vector<Rect> out;
    for (const Rect& c : candidates) {
        const bool collapsed = std::any_of(out.begin(), out.end(), [&](const Rect& r) {
            return containsRect(grown(r, 2), c) || containsRect(grown(c, 2), r);
        });
        if (!collapsed)
            out.push_back(c);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> render(const pdfdoc::Page& page, const Rect& region, const Rect&,
                                                double scale)
{
    const Rect r = region.standardized();
    const double w = std::round(r.width * scale), h = std::round(r.height * scale);
    // Written as a negated range test so that a NaN size is refused as well.
    if (!(w >= 1 && w <= kMaxRenderPixels && h >= 1 && h <= kMaxRenderPixels))
        return std::nullopt;
    // The bitmap holds the region at exactly `scale`: its far edges end where
    // the rounded pixel size does.
    const Rect drawn{r.minX(), r.minY(), w / scale, h / scale};
    // A width of 100.3 at scale 2 rounds to 201 pixels, so 100.5 points are drawn.
    auto image = page.renderRegion(drawn, static_cast<int>(w), static_cast<int>(h));
    if (!image)
        return std::nullopt;
    return imaging::encodePNG(*image);
}

std::optional<std::vector<std::uint8_t>> png(const pdfdoc::Page& page, const Rect& region, double scale)
{
    return render(page, region, page.bounds(pdfdoc::Box::media), scale);
}

std::vector<Extracted> crops(const pdfdoc::Page& page, std::span<const Rect> images, bool wholePageIfEmpty, double scale)
{
    const Rect bounds = page.bounds(pdfdoc::Box::media);
    std::vector<Rect> chosen = regions(images, bounds);
    // The page box is added after filtering, since regions() turns away areas of 85 % or more.
    if (chosen.empty() && wholePageIfEmpty)
        chosen.push_back(bounds);
    std::vector<Extracted> out;
    for (const Rect& region : chosen) {
        const double m = std::max(region.width, region.height);
        double effective = scale;
        // An area 4000 points long at scale 2 would need 8000 pixels, so it is drawn at 5600 /
        // 4000 = 1.4.
        if (scale * m > kMaxSidePixels)
            effective = std::max(kMinScale, kMaxSidePixels / m);
        if (auto data = render(page, region, bounds, effective))
            out.push_back({region, std::move(*data), {effective * region.width, effective * region.height}});
    }
    return out;
}

std::optional<std::string> averageColour(std::span<const std::uint8_t> data)
{
    const auto image = imaging::decode(data);
    if (!image || image->isEmpty())
        return std::nullopt;
    // The picture stretched onto 16 × 16 with the nearest pixel, one pixel in
    // from each corner.
    auto sample = [&](int x, int y) {
        // At a width of 160, columns 1 and 14 read pixels 15 and 145.
        const int sx = std::min(image->width - 1, static_cast<int>((x + 0.5) * image->width / 16));
        const int sy = std::min(image->height - 1, static_cast<int>((y + 0.5) * image->height / 16));
        return image->at(sx, sy);
    };
    unsigned r = 0, g = 0, b = 0;
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{14, 1}, std::pair{1, 14}, std::pair{14, 14}}) {
        const std::uint32_t px = sample(x, y);
        r += (px >> 16) & 0xFF;
        g += (px >> 8) & 0xFF;
        b += px & 0xFF;
    }
    char text[16];
    // Four bytes add up to at most 1020, so the shift by two gives their mean, rounded down,
    // within two hex digits.
    std::snprintf(text, sizeof text, "%02X%02X%02X", (r >> 2) & 0xFF, (g >> 2) & 0xFF, (b >> 2) & 0xFF);
    return std::string(text);
}

}  // namespace quillo::convert::ImageRegions
