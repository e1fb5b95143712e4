/*
 * Cuts a photo of two facing pages into two JPEGs along the dark line between them. The picture is
 * reduced to a row of 512 brightness values, seam looks for a clear dip near the middle, and split
 * scales the resulting fraction back to pixels and crops both sides. Where no dip stands out the
 * cut falls at one half. The work on images runs on the object's own executor.
 */
#include "quillo/capture/SpreadSplitter.h"

#include "platform/imageproc/Compositing.h"
#include "platform/imaging/Image.h"
#include "quillo/capture/ImagePipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace quillo::capture {

namespace {

constexpr int kProfileLength = 512;
constexpr int kAcross = 64;
constexpr int kSmoothing = 5;  // values each side
// Indexes into the 512 values, both included: about 0.33 to 0.67 of the side, which keeps dark
// outer edges from being taken for the seam.
constexpr int kSearchFirst = 168, kSearchLast = 343;
constexpr double kDarker = 0.92;
constexpr double kSplitJPEGQuality = 0.92;

imaging::Image storedBitmap(std::span<const std::uint8_t> data)
{
    auto image = imaging::decodeAsStored(data);
    if (!image || image->isEmpty())
        throw ImagePipelineFailure(ImagePipelineError::unreadableImage);
    return std::move(*image);
}

// The mean linear brightness of each of 512 columns (or rows, for a
// top/bottom cut) of a 512 × 64 grey thumbnail.
std::array<double, kProfileLength> profileOf(const imaging::Image& image, bool horizontal)
{
    // The long side of the thumbnail lies along the direction in which the cut is sought; the 64
    // values across it are averaged into one.
    const int w = horizontal ? kAcross : kProfileLength, h = horizontal ? kProfileLength : kAcross;
    const auto grey = imageproc::linearGreyThumbnail(image, w, h);
    std::array<double, kProfileLength> profile{};
    for (int i = 0; i < kProfileLength; ++i) {
        double sum = 0;
        for (int k = 0; k < kAcross; ++k)
            sum += grey[horizontal ? static_cast<std::size_t>(i * w + k) : static_cast<std::size_t>(k * w + i)];
        profile[static_cast<std::size_t>(i)] = sum / kAcross;
    }
    return profile;
}

double seamOf(const imaging::Image& image, bool horizontal)
{
    const auto profile = profileOf(image, horizontal);
    return SpreadSplitter::seam(profile);
}

}  // namespace

SpreadSplitter::SpreadSplitter() = default;

SpreadSplitter& SpreadSplitter::shared()
{
    static SpreadSplitter splitter;
    return splitter;
}

// Expects exactly 512 values and answers one half for any other length. Smoothing comes first so
// that a single dark value does not win; among equal minima the first is kept.
double SpreadSplitter::seam(std::span<const double> profile)
{
    if (profile.size() != kProfileLength)
        return 0.5;
    std::array<double, kProfileLength> smooth{};
    for (int i = 0; i < kProfileLength; ++i) {
        // Averages up to 11 values; the window shrinks at the ends, so index 0 uses only 6 and the
        // divisor follows.
        const int from = std::max(i - kSmoothing, 0), to = std::min(i + kSmoothing, kProfileLength - 1);
        double sum = 0;
        for (int k = from; k <= to; ++k)
            sum += profile[static_cast<std::size_t>(k)];
        smooth[static_cast<std::size_t>(i)] = sum / (to - from + 1);
    }
    int darkest = kSearchFirst;
    double sum = 0;
    for (int i = kSearchFirst; i <= kSearchLast; ++i) {
        sum += smooth[static_cast<std::size_t>(i)];
        if (smooth[static_cast<std::size_t>(i)] < smooth[static_cast<std::size_t>(darkest)])
            darkest = i;
    }
    const double mean = sum / (kSearchLast - kSearchFirst + 1);
    // The dip must be more than 8 % darker than the mean of the search range. With a mean of 0.5
    // it must lie below 0.46; a darkest index of 240 then gives 240/512, about 0.47.
    return kDarker * mean > smooth[static_cast<std::size_t>(darkest)] ? static_cast<double>(darkest) / kProfileLength
                                                                       : 0.5;
}

concurrency::Task<std::vector<std::vector<std::uint8_t>>> SpreadSplitter::split(std::vector<std::uint8_t> data,
                                                                                bool horizontal, bool rightToLeft)
{
    co_await concurrency::on(m_executor);
    const imaging::Image bitmap = storedBitmap(data);
    const int W = bitmap.width, H = bitmap.height;
    std::vector<std::vector<std::uint8_t>> unchanged;
    unchanged.push_back(std::move(data));
    // Only a picture longer in the direction of the cut is split; a square one comes back as it
    // was, with its original bytes.
    if (horizontal ? W >= H : W <= H)
        co_return unchanged;

    // A cut between pixels gives each part the pixels it touches, as a crop
    // of a fractional rectangle does: at most one line is in both.
    const double c = seamOf(bitmap, horizontal) * (horizontal ? H : W);
    // With a width of 1001 and a fraction of 0.5 the cut is at 500.5: the first part ends before
    // 501, the second starts at 500, and column 500 is in both. A whole-number cut shares nothing.
    const int firstEnd = static_cast<int>(std::ceil(c));
    const int secondStart = static_cast<int>(std::floor(c));
    const int side = horizontal ? H : W;
    if (firstEnd <= 0 || secondStart >= side)
        co_return unchanged;
    imaging::Image first = horizontal ? imageproc::cropped(bitmap, 0, 0, W, firstEnd)
                                      : imageproc::cropped(bitmap, 0, 0, firstEnd, H);
    imaging::Image second = horizontal ? imageproc::cropped(bitmap, 0, secondStart, W, H - secondStart)
                                       : imageproc::cropped(bitmap, secondStart, 0, W - secondStart, H);
    // The parts are in reading order, so the right or lower one comes first here.
    if (rightToLeft)
        std::swap(first, second);

    std::vector<std::vector<std::uint8_t>> parts;
    for (const imaging::Image* part : {&first, &second})
        if (auto jpeg = imaging::encodeJPEG(*part, kSplitJPEGQuality))
            parts.push_back(std::move(*jpeg));
    if (parts.empty())
        co_return unchanged;
    co_return parts;
}

// Looks for a left/right seam whatever the picture's shape; 0.5 can also mean that no clear dip
// was found.
concurrency::Task<double> SpreadSplitter::seamFraction(std::vector<std::uint8_t> data)
{
    co_await concurrency::on(m_executor);
    co_return seamOf(storedBitmap(data), false);
}

}  // namespace quillo::capture
