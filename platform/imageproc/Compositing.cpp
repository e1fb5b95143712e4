/*
 * Treats pictures as OpenCV mats laid over their own premultiplied pixels, so reading and drawing
 * need no conversion; results made in a scratch mat are copied into a new image. The picture
 * functions are independent of one another and keep no state between calls. The two camera
 * functions belong together: uprightPreviewSize picks the size, the caller provides a buffer for
 * it, and writeUprightPreview reduces, turns and converts the frame into that buffer.
 */
#include "platform/imageproc/Compositing.h"

#include "platform/imageproc/CvImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace quillo::imageproc {

namespace {

// copyTo fills the new image's storage because size and type already match. A mat of another type
// would make OpenCV allocate fresh memory for target and leave the image unfilled, so bgra must be
// 8-bit with four channels.
imaging::Image fromBGRA(const cv::Mat& bgra, bool alpha)
{
    imaging::Image out(bgra.cols, bgra.rows, alpha);
    cv::Mat target = wrap(out);
    bgra.copyTo(target);
    return out;
}

// Edges are rounded rather than sizes, so two rectangles sharing an edge at 10.5 both put it at 11
// and meet without gap or overlap.
int pixelEdge(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

void drawImage(imaging::Image& canvas, const imaging::Image& picture, const graphics::Rect& rect)
{
    if (canvas.isEmpty() || picture.isEmpty())
        return;
    const graphics::Rect r = rect.standardized();
    const int x0 = pixelEdge(r.minX()), y0 = pixelEdge(r.minY());
    const int x1 = pixelEdge(r.maxX()), y1 = pixelEdge(r.maxY());
    if (x1 <= x0 || y1 <= y0)
        return;
    const cv::Rect target(x0, y0, x1 - x0, y1 - y0);
    const cv::Rect visible = target & cv::Rect(0, 0, canvas.width, canvas.height);
    if (visible.empty())
        return;
    const cv::Mat source = wrap(picture);
    cv::Mat scaled;
    // The picture is scaled to the full target before the visible part is cut, so the cost follows
    // the rectangle, not the canvas.
    if (target.width == picture.width && target.height == picture.height)
        scaled = source;
    else
        cv::resize(source, scaled, target.size(), 0, 0,
                   target.width < picture.width ? cv::INTER_AREA : cv::INTER_LINEAR);
    // Moves the visible area into the scaled picture's coordinates: with x0 = -20 and a width of
    // 100 on a canvas 50 wide, columns 20 to 69 are used.
    const cv::Mat part = scaled(cv::Rect(visible.x - x0, visible.y - y0, visible.width, visible.height));
    cv::Mat destination = wrap(canvas)(visible);
    if (!picture.hasAlpha) {
        part.copyTo(destination);
        return;
    }
    // Premultiplied source over destination.
    for (int y = 0; y < part.rows; ++y) {
        const auto* s = part.ptr<cv::Vec4b>(y);
        auto* d = destination.ptr<cv::Vec4b>(y);
        for (int x = 0; x < part.cols; ++x) {
            // As no premultiplied colour exceeds its alpha, the sum below fits a byte. Source 100
            // at alpha 128 over 200 gives keep = 127 and 100 + 100 = 200.
            const int keep = 255 - s[x][3];
            for (int c = 0; c < 4; ++c)
                d[x][c] = static_cast<std::uint8_t>(s[x][c] + (d[x][c] * keep + 127) / 255);
        }
    }
}

imaging::Image croppedAndScaled(const imaging::Image& image, const graphics::Rect& window, int width, int height)
{
    if (image.isEmpty() || width <= 0 || height <= 0)
        return {};
    const graphics::Rect w = window.standardized();
    // A window outside the image still yields a pixel: to the right of an image 100 wide, x0
    // becomes 99 and x1 100. Stopping x0 at width - 1 also keeps the bounds of the x1 clamp in
    // order.
    const int x0 = std::clamp(pixelEdge(w.minX()), 0, image.width - 1);
    const int y0 = std::clamp(pixelEdge(w.minY()), 0, image.height - 1);
    const int x1 = std::clamp(pixelEdge(w.maxX()), x0 + 1, image.width);
    const int y1 = std::clamp(pixelEdge(w.maxY()), y0 + 1, image.height);
    const cv::Mat part = wrap(image)(cv::Rect(x0, y0, x1 - x0, y1 - y0));
    cv::Mat scaled;
    cv::resize(part, scaled, cv::Size(width, height), 0, 0,
               width < part.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
    return fromBGRA(scaled, image.hasAlpha);
}

imaging::Image gaussianBlurred(const imaging::Image& image, double radius)
{
    // Written as a negation so that a NaN radius also returns the picture unchanged.
    if (image.isEmpty() || !(radius > 0))
        return image;
    cv::Mat out;
    cv::GaussianBlur(wrap(image), out, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
    return fromBGRA(out, image.hasAlpha);
}

imaging::Image mixed(const imaging::Image& base, const imaging::Image& layer, double opacity)
{
    if (base.width != layer.width || base.height != layer.height)
        return base;
    const double t = std::clamp(opacity, 0.0, 1.0);
    cv::Mat out;
    // Alpha is weighted like the colours, so the base fades by 1 - t even where the layer is
    // transparent. At t = 0.25, layer 200 and base 100 give 125.
    cv::addWeighted(wrap(layer), t, wrap(base), 1 - t, 0, out);
    return fromBGRA(out, base.hasAlpha || layer.hasAlpha);
}

imaging::Image blendedWithMask(const imaging::Image& image, double red, double green, double blue, int maskWidth,
                               int maskHeight, std::span<const std::uint8_t> mask)
{
    if (image.isEmpty() || maskWidth <= 0 || maskHeight <= 0 ||
        mask.size() < static_cast<std::size_t>(maskWidth) * static_cast<std::size_t>(maskHeight))
        return image;
    // The const_cast serves the Mat constructor; the mask is only read. Its rows must follow one
    // another without padding.
    const cv::Mat source(maskHeight, maskWidth, CV_8U, const_cast<std::uint8_t*>(mask.data()));
    cv::Mat scaled;
    if (maskWidth == image.width && maskHeight == image.height)
        scaled = source;
    else
        cv::resize(source, scaled, cv::Size(image.width, image.height), 0, 0, cv::INTER_LINEAR);
    const auto level = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    const std::array<int, 3> fill{level(blue), level(green), level(red)};
    imaging::Image out(image.width, image.height, false);
    const cv::Mat in = wrap(image);
    cv::Mat target = wrap(out);
    for (int y = 0; y < in.rows; ++y) {
        const auto* s = in.ptr<cv::Vec4b>(y);
        const auto* m = scaled.ptr<std::uint8_t>(y);
        auto* d = target.ptr<cv::Vec4b>(y);
        for (int x = 0; x < in.cols; ++x) {
            const int a = m[x];
            // Adding 127 rounds the division to the nearest value; mask 255 gives back the source
            // exactly and mask 0 the fill.
            for (int c = 0; c < 3; ++c)
                d[x][c] = static_cast<std::uint8_t>((s[x][c] * a + fill[c] * (255 - a) + 127) / 255);
            d[x][3] = 255;
        }
    }
    return out;
}

std::vector<std::uint8_t> linearGreyThumbnail(const imaging::Image& image, int width, int height)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)));
    if (image.isEmpty() || out.empty())
        return out;
    // sRGB to linear light through a table, then the luminance, then the
    // area average down to the thumbnail.
    std::array<float, 256> linear{};
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        linear[static_cast<std::size_t>(i)] =
            static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    const cv::Mat in = wrap(image);
    cv::Mat grey(in.rows, in.cols, CV_32F);
    for (int y = 0; y < in.rows; ++y) {
        const auto* s = in.ptr<cv::Vec4b>(y);
        auto* d = grey.ptr<float>(y);
        for (int x = 0; x < in.cols; ++x)
            d[x] = 0.0722f * linear[s[x][0]] + 0.7152f * linear[s[x][1]] + 0.2126f * linear[s[x][2]];
    }
    cv::Mat small;
    // The averaging runs on linear values: equal parts of black and white give 0.5, stored as
    // about 128, and the result is not encoded back to sRGB.
    cv::resize(grey, small, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    for (int y = 0; y < height; ++y) {
        const auto* s = small.ptr<float>(y);
        for (int x = 0; x < width; ++x)
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::lround(std::clamp(s[x], 0.0f, 1.0f) * 255));
    }
    return out;
}

imaging::Image cropped(const imaging::Image& image, int x, int y, int width, int height)
{
    imaging::Image out(width, height, image.hasAlpha);
    // The source offset counts 32-bit pixels while the copied length counts bytes: x = 3, y = 2 in
    // an image 10 wide starts at pixel 23.
    for (int row = 0; row < height; ++row)
        std::memcpy(&out.at(0, row),
                    image.pixels.data() + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(x),
                    static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    return out;
}

// The larger ratio sets the scale, so both sides cover what is wanted: a 1920 × 1080 frame with
// 540 × 600 wanted has ratios 0.5 and 0.3125, hence 540 × 960.
PixelSize uprightPreviewSize(const SensorFrame& frame, PixelSize wanted)
{
    if (wanted.width <= 0 || wanted.height <= 0)
        return {frame.height, frame.width};
    // Upright, the frame is height × width.
    const double scale = std::max(static_cast<double>(wanted.width) / frame.height,
                                  static_cast<double>(wanted.height) / frame.width);
    if (scale >= 1)
        return {frame.height, frame.width};
    // The lower bounds stop rounding from falling short of wanted. A scale below 1 means wanted is
    // smaller than the frame both ways, so the bounds are in order.
    return {std::clamp(static_cast<int>(std::lround(frame.height * scale)), wanted.width, frame.height),
            std::clamp(static_cast<int>(std::lround(frame.width * scale)), wanted.height, frame.width)};
}

void writeUprightPreview(const SensorFrame& frame, PixelSize size, std::uint8_t* out, std::size_t outStride)
{
    // Nothing below writes the frame's pixels.
    const cv::Mat sensor(frame.height, frame.width, CV_8UC3, const_cast<std::uint8_t*>(frame.bgr), frame.stride);
    // The given size is upright; its sides are swapped to compare with the unturned sensor.
    const cv::Size wanted(size.height, size.width);
    cv::Mat reduced = sensor;
    if (wanted != sensor.size()) {
        // Whole blocks averaged first (OpenCV's fast path for a whole
        // factor), then the rest of the way bilinearly: an area average by a
        // fraction costs several times more.
        const int factor = std::min(frame.width / wanted.width, frame.height / wanted.height);
        cv::Mat blocks = sensor;
        // factor is the smaller of the two ratios, so the blocks never fall below wanted. From
        // 1920 × 1080 to 889 × 500, factor 2 gives 960 × 540 before the bilinear step. Rows or
        // columns left over by the division are dropped.
        if (factor >= 2) {
            const cv::Size whole(frame.width / factor, frame.height / factor);
            cv::resize(sensor(cv::Rect(0, 0, whole.width * factor, whole.height * factor)), blocks, whole, 0, 0,
                       cv::INTER_AREA);
        }
        if (blocks.size() == wanted)
            reduced = blocks;
        else
            cv::resize(blocks, reduced, wanted, 0, 0, cv::INTER_LINEAR);
    }
    // Sensor frames are landscape; turning them right shows them upright.
    cv::Mat upright;
    cv::rotate(reduced, upright, cv::ROTATE_90_CLOCKWISE);
    // Laid over the caller's buffer, which needs size.height rows of outStride bytes; cvtColor
    // writes there because size and type match.
    cv::Mat shown(size.height, size.width, CV_8UC4, out, outStride);
    cv::cvtColor(upright, shown, cv::COLOR_BGR2BGRA);
}

}  // namespace quillo::imageproc
