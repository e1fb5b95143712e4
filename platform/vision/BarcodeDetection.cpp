/*
 * Finds barcodes with ZXing in live frames, decoded pictures and encoded data. Each entry point
 * brings its input to one upright grey picture, and a shared reader turns the results into
 * observations with corners as fractions of that picture.
 */
#include "platform/vision/BarcodeDetection.h"

#include "platform/imageproc/CvImage.h"
#include "platform/imaging/Image.h"

// Has to come before the ZXing include: it makes text() return a UTF-8 std::string instead of a
// wide string.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace quillo::vision {

namespace {

std::vector<BarcodeObservation> read(const cv::Mat& grey)
{
    if (grey.empty())
        return {};
    // The view borrows the matrix's pixels, and the row step is passed in bytes so that padded
    // rows are read correctly.
    const ZXing::ImageView view(grey.data, grey.cols, grey.rows, ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.step[0]));
    ZXing::DecodeHints hints;
    // Returning errors keeps codes that were located but failed to decode; they are reported below
    // without a payload.
    hints.setTryHarder(true).setTryRotate(true).setReturnErrors(true);
    const double w = std::max(1, grey.cols), h = std::max(1, grey.rows);
    std::vector<BarcodeObservation> found;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.format() == ZXing::BarcodeFormat::None)
            continue;
        BarcodeObservation observation;
        if (result.isValid())
            observation.payloadString = result.text();
        observation.symbology = ZXing::ToString(result.format());
        const auto& position = result.position();
        // Pixel corners become fractions: x 320 in a picture 640 wide gives 0.5.
        for (int i = 0; i < 4; ++i)
            observation.corners[static_cast<std::size_t>(i)] = {position[i].x / w, position[i].y / h};
        found.push_back(std::move(observation));
    }
    return found;
}

cv::Mat grey(const cv::Mat& colour)
{
    cv::Mat out;
    // Only three or four channels are accepted here; a picture that is already grey must bypass
    // this conversion.
    cv::cvtColor(colour, out, colour.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    return out;
}

}  // namespace

std::vector<BarcodeObservation> BarcodeRequest::perform(const cameradevice::PixelBuffer& frame, int orientation) const
{
    if (frame.isEmpty() || frame.bgr->size() < static_cast<std::size_t>(frame.stride()) * frame.height)
        throw VisionError("The frame holds no picture.");
    // Wraps the frame's bytes without copying. The const_cast is there because cv::Mat takes a
    // mutable pointer; the pixels are only read.
    const cv::Mat bgr(frame.height, frame.width, CV_8UC3, const_cast<std::uint8_t*>(frame.bgr->data()));
    return read(imageproc::applyOrientation(grey(bgr), orientation));
}

std::vector<BarcodeObservation> BarcodeRequest::perform(const imaging::Image& image) const
{
    if (image.isEmpty())
        return {};
    return read(grey(imageproc::toMat(image)));
}

std::optional<std::vector<BarcodeObservation>> BarcodeRequest::perform(std::span<const std::uint8_t> data) const
{
    // No value means the data did not decode, while an empty list means a picture without
    // barcodes.
    const auto image = imageproc::decodeBounded(data);
    if (!image || image->empty())
        return std::nullopt;
    return read(image->channels() == 1 ? *image : grey(*image));
}

}  // namespace quillo::vision
