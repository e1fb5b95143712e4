/*
 * Crops, pixelates or blurs one rectangle of a picture held in memory. Each entry point first
 * clips its own copy of the rectangle to the picture, so later steps can index pixels unchecked,
 * and an empty picture or rectangle ends the call early. Cropping builds a new picture, while the
 * other two overwrite the given one. Both of those also read pixels outside the rectangle:
 * pixelation for the mean of blocks that cross its border, the blur for the surroundings within
 * its reach.
 */
#include "platform/imageproc/RegionFilters.h"

#include "platform/imageproc/CvImage.h"

#include "platform/imaging/Image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quillo::imageproc {

namespace {

// The rectangle clipped to the picture; false when nothing is left.
bool clip(const imaging::Image& image, PixelRect& r)
{
    // A negative width or height counts as zero and so fails the test below, leaving `r`
    // untouched. For example, x = -5 and width = 20 on a picture 10 wide become x = 0 and width =
    // 10.
    const int x1 = std::max(0, r.x), y1 = std::max(0, r.y);
    const int x2 = std::min(image.width, r.x + std::max(0, r.width));
    const int y2 = std::min(image.height, r.y + std::max(0, r.height));
    if (x2 <= x1 || y2 <= y1)
        return false;
    r = {x1, y1, x2 - x1, y2 - y1};
    return true;
}

}  // namespace

imaging::Image cropped(const imaging::Image& image, PixelRect region)
{
    if (image.isEmpty() || !clip(image, region))
        return {};
    imaging::Image out(region.width, region.height, image.hasAlpha);
    for (int y = 0; y < region.height; ++y)
        std::copy_n(image.pixels.begin() + std::ptrdiff_t(region.y + y) * image.width + region.x, region.width,
                    out.pixels.begin() + std::ptrdiff_t(y) * region.width);
    return out;
}

void pixelate(imaging::Image& image, PixelRect region, double blockSize, double centreX, double centreY)
{
    if (image.isEmpty() || !clip(image, region))
        return;
    // NaN and infinity fall back to 1, as sizes below 1 do, which keeps the block arithmetic
    // finite.
    const double size = std::isfinite(blockSize) ? std::max(1.0, blockSize) : 1.0;
    // Block k along an axis spans [c + k·size, c + (k + 1)·size).
    auto blockOf = [size](int pixel, double c) { return static_cast<long>(std::floor((pixel + 0.5 - c) / size)); };
    // The pixels whose centres lie in the block, end exclusive, so neighbouring blocks share none.
    // With c = 10 and size = 4, pixel 9 is in block -1, which covers pixels 6 to 9.
    auto spanOf = [size](long block, double c, int limit) {
        const int from = std::max(0, static_cast<int>(std::ceil(c + block * size - 0.5)));
        const int to = std::min(limit, static_cast<int>(std::ceil(c + (block + 1) * size - 0.5)));
        return std::array<int, 2>{from, std::max(from, to)};
    };
    const long firstRow = blockOf(region.y, centreY), lastRow = blockOf(region.y + region.height - 1, centreY);
    const long firstColumn = blockOf(region.x, centreX), lastColumn = blockOf(region.x + region.width - 1, centreX);
    for (long by = firstRow; by <= lastRow; ++by) {
        const auto rows = spanOf(by, centreY, image.height);
        for (long bx = firstColumn; bx <= lastColumn; ++bx) {
            const auto columns = spanOf(bx, centreX, image.width);
            // 64 bits, because 255 times the pixels of a large block can exceed 32.
            std::array<std::uint64_t, 4> sum{};
            std::uint64_t count = 0;
            for (int y = rows[0]; y < rows[1]; ++y)
                for (int x = columns[0]; x < columns[1]; ++x) {
                    const std::uint32_t p = image.at(x, y);
                    for (int c = 0; c < 4; ++c)
                        sum[static_cast<std::size_t>(c)] += (p >> (8 * c)) & 0xFF;
                    ++count;
                }
            if (count == 0)
                continue;
            std::uint32_t mean = 0;
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3.
            for (int c = 0; c < 4; ++c)
                mean |= std::uint32_t((sum[static_cast<std::size_t>(c)] + count / 2) / count) << (8 * c);
            // Painting in place does not disturb later means, since no other block reads these
            // pixels.
            const int y1 = std::max(rows[0], region.y), y2 = std::min(rows[1], region.y + region.height);
            const int x1 = std::max(columns[0], region.x), x2 = std::min(columns[1], region.x + region.width);
            for (int y = y1; y < y2; ++y)
                for (int x = x1; x < x2; ++x)
                    image.at(x, y) = mean;
        }
    }
}

void gaussianBlur(imaging::Image& image, PixelRect region, double radius)
{
    if (image.isEmpty() || !clip(image, region))
        return;
    const double sigma = std::isfinite(radius) ? std::max(1.0, radius) : 1.0;
    // The blur reaches three deviations; the picture that far around the
    // rectangle is all it needs.
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    PixelRect around{region.x - reach, region.y - reach, region.width + 2 * reach, region.height + 2 * reach};
    // The result can be ignored: `around` contains the clipped, non-empty region.
    clip(image, around);
    cv::Mat all = wrap(image);
    cv::Mat source = all(cv::Rect(around.x, around.y, around.width, around.height)).clone();
    // Copies beyond the picture's edge repeat its edge pixels.
    cv::Mat padded;
    // Each side gets only what clipping removed. With region.x = 2 and reach = 9, the left side
    // has 2 real columns and gains 7, so the region always starts at (reach, reach) in `padded`.
    cv::copyMakeBorder(source, padded, reach - (region.y - around.y), reach - (around.y + around.height - region.y - region.height),
                       reach - (region.x - around.x), reach - (around.x + around.width - region.x - region.width),
                       cv::BORDER_REPLICATE);
    // A wide blur holds only low frequencies: it is made on a copy reduced to
    // about eight pixels per deviation and scaled back up.
    const double scale = std::min(1.0, 8.0 / sigma);
    cv::Mat blurred;
    if (scale < 1) {
        cv::Mat small;
        // With sigma = 32 the scale is 0.25, and the small copy is blurred with a deviation of 8.
        cv::resize(padded, small, cv::Size(), scale, scale, cv::INTER_AREA);
        cv::GaussianBlur(small, small, cv::Size(), sigma * scale, sigma * scale, cv::BORDER_REPLICATE);
        // Passing the exact size undoes any rounding in the reduction, so the rectangle taken
        // below still lines up.
        cv::resize(small, blurred, padded.size(), 0, 0, cv::INTER_LINEAR);
    } else {
        cv::GaussianBlur(padded, blurred, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
    }
    blurred(cv::Rect(reach, reach, region.width, region.height))
        .copyTo(all(cv::Rect(region.x, region.y, region.width, region.height)));
}

}  // namespace quillo::imageproc
