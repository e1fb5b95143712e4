#pragma once

// For the other platform layers only: OpenCV stays out of everything above them.

#include "platform/imageproc/ImageProcessor.h"
#include "platform/imaging/Image.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <span>

namespace quillo::imageproc {

// Upright 8-bit BGR pixels of JPEG or PNG data, reduced when the picture is
// larger than kMaxDecodedPixels; nothing when the data does not decode.
std::optional<cv::Mat> decodeBounded(std::span<const std::uint8_t> data, std::uint64_t maxPixels = kMaxDecodedPixels);

// Between the imaging layer's pixels and OpenCV's 8-bit BGR.
cv::Mat toMat(const imaging::Image& image);
imaging::Image fromMat(const cv::Mat& bgr);

// The image's own pixels as a 4-channel 8-bit mat, no copy: the stored
// premultiplied words as they are (BGRA in memory on little-endian machines),
// which blurs and averages alike without changing their meaning.
inline cv::Mat wrap(imaging::Image& image)
{
    return cv::Mat(image.height, image.width, CV_8UC4, image.pixels.data());
}

inline cv::Mat wrap(const imaging::Image& image)
{
    return cv::Mat(image.height, image.width, CV_8UC4, const_cast<std::uint32_t*>(image.pixels.data()));
}

// The picture turned by an EXIF orientation (1 leaves it as it is).
cv::Mat applyOrientation(const cv::Mat& image, int orientation);

}  // namespace quillo::imageproc
