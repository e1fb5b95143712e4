/*
 * Turns encoded or decoded pictures into 8-bit BGR mats, runs chains of filter steps over them and
 * returns images or encoded bytes. Data enters through decodeBounded, which checks the stored
 * size, decodes at a reduced scale where needed and turns the result upright; runChain then hands
 * each step to Apply, and encode produces the JPEG or PNG. Steps leave their input untouched, so
 * several chains can start from one decoded picture. Unreadable data, empty filter results and
 * failed encoding are reported as ImageProcFailure, or as an empty optional from decodeBounded and
 * downscaledJPEG. The one state shared between calls is an atomic count of filter runs.
 */
#include "platform/imageproc/ImageProcessor.h"

#include "platform/imageproc/CvImage.h"

#include "platform/imaging/Image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <array>
#include <cmath>
#include <limits>

namespace quillo::imageproc {

namespace {

// The return after the switch covers a value that matches no enumerator. The text becomes the
// what() of ImageProcFailure.
const char* errorText(ImageProcError code)
{
    switch (code) {
    case ImageProcError::unreadableImage: return "This image could not be read.";
    case ImageProcError::renderFailed: return "This image could not be processed.";
    case ImageProcError::encodeFailed: return "This image could not be processed.";
    }
    return "This image could not be processed.";
}

bool isJpeg(std::span<const std::uint8_t> d) { return imaging::sniffFormat(d) == imaging::ImageFormat::jpeg; }

uchar saturate(double v) { return cv::saturate_cast<uchar>(v * 255.0); }

// The curve works on 0 to 1 and is evaluated 256 times, however large the picture. One table
// serves every channel, so a curve cannot mix channels; steps that need to do so work on whole
// pixels instead.
cv::Mat lut(const cv::Mat& image, auto curve)
{
    cv::Mat table(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i)
        table.at<uchar>(i) = saturate(std::clamp(curve(i / 255.0), 0.0, 1.0));
    cv::Mat out;
    cv::LUT(image, table, out);
    return out;
}

// The standard sRGB curve and, below it, its inverse. Exposure scales light between the two,
// because a gain applied to the encoded values would not act like a change of exposure.
double srgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double linearToSrgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// Takes a wide blur as the local background and divides the picture by it, which evens out
// shading: 60 on a background of 180 becomes 85, and anything as bright as its background or
// brighter becomes 255.
cv::Mat flattenShading(const cv::Mat& image, double divisor)
{
    if (image.cols <= 1 || image.rows <= 1)
        return image;
    const double radius = std::max(2.0, std::max(image.cols, image.rows) / divisor);
    // A blur this wide holds only low frequencies: it is made on a reduced copy
    // (about eight pixels per radius) and scaled back up, which is the same
    // picture at a fraction of the cost.
    const double scale = std::min(1.0, 8.0 / radius);
    // With a long side of 3000 and a divisor of 30 the radius is 100 and the scale 0.08, so the
    // reduced copy is 240 pixels long and is blurred with a radius of 8.
    cv::Mat small;
    if (scale < 1)
        cv::resize(image, small, cv::Size(), scale, scale, cv::INTER_AREA);
    else
        small = image;
    cv::Mat blurredSmall;
    cv::GaussianBlur(small, blurredSmall, cv::Size(), radius * scale, radius * scale, cv::BORDER_REPLICATE);
    cv::Mat blurred;
    if (scale < 1)
        cv::resize(blurredSmall, blurred, image.size(), 0, 0, cv::INTER_LINEAR);
    else
        blurred = blurredSmall;
    // A floor of 1 keeps black areas from dividing by zero. The blurred mat has its own pixels
    // here, so changing it in place leaves the input alone.
    cv::max(blurred, cv::Scalar::all(1), blurred);
    cv::Mat out;
    cv::divide(image, blurred, out, 255.0);
    return out;
}

// Lifts near-white to white, then adds contrast about the middle and darkens with a gamma. At
// strength 1, 0.5 becomes 0.538 after the white point, 0.555 after the contrast and 0.41 after the
// gamma. At strength 0 just the division by 0.99 remains.
cv::Mat cleanPage(const cv::Mat& image, double strength)
{
    const double s = std::clamp(strength, 0.0, 1.0);
    const double white = 0.93 + 0.06 * (1 - s);
    const double contrast = 1 + 0.45 * s;
    const double gamma = 1 + 0.5 * s;
    return lut(image, [&](double v) {
        v = std::min(1.0, v / white);
        // The clamp must come before the power: a negative base with a fractional exponent gives
        // NaN.
        v = std::clamp((v - 0.5) * contrast + 0.5, 0.0, 1.0);
        return std::pow(v, gamma);
    });
}

cv::Mat colorControls(const cv::Mat& image, double saturation, double brightness, double contrast)
{
    cv::Mat mixed;
    if (saturation == 0) {
        cv::Mat grey;
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        cv::cvtColor(grey, mixed, cv::COLOR_GRAY2BGR);
    } else if (saturation == 1) {
        mixed = image;
    } else {
        // Every channel moves away from (or towards) the pixel's luma.
        const double wb = 0.0722, wg = 0.7152, wr = 0.2126;
        // Each matrix row sums to 1, so greys keep their value. At saturation 0.5 the blue row is
        // 0.5361, 0.3576, 0.1063; columns and rows run blue, green, red like the pixels.
        const double k = 1 - saturation;
        const cv::Matx33f m(static_cast<float>(saturation + k * wb), static_cast<float>(k * wg), static_cast<float>(k * wr),
                            static_cast<float>(k * wb), static_cast<float>(saturation + k * wg), static_cast<float>(k * wr),
                            static_cast<float>(k * wb), static_cast<float>(k * wg), static_cast<float>(saturation + k * wr));
        cv::transform(image, mixed, m);
    }
    // Brightness is added before the contrast stretches about 0.5: 0.6 with brightness 0.1 and
    // contrast 2 gives 0.9. Values beyond 0 to 1 are clamped by lut.
    return lut(mixed, [&](double v) { return (v + brightness - 0.5) * contrast + 0.5; });
}

cv::Mat otsu(const cv::Mat& image)
{
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    // Otsu's method picks the threshold from the histogram, so the 0 passed here has no effect.
    // The grey is then spread back over three channels, because other steps read three-byte
    // pixels.
    cv::threshold(grey, grey, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Mat out;
    cv::cvtColor(grey, out, cv::COLOR_GRAY2BGR);
    return out;
}

// Reads new colours from the table of inkCube instead of testing each pixel. Between a whitened
// entry and a kept one the interpolation blends, which softens the boundary of the ink test.
// Threads share the table for reading and write separate rows.
cv::Mat whitenInk(const cv::Mat& image, double minSaturation, double minBrightness)
{
    constexpr int n = 32;
    const std::vector<float> cube = inkCube(n, minSaturation, minBrightness);
    cv::Mat out(image.size(), CV_8UC3);
    const float scale = (n - 1) / 255.0f;
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* src = image.ptr<cv::Vec3b>(y);
            auto* dst = out.ptr<cv::Vec3b>(y);
            for (int x = 0; x < image.cols; ++x) {
                // Trilinear lookup in the table, indexed by red, green, blue.
                const float fr = src[x][2] * scale, fg = src[x][1] * scale, fb = src[x][0] * scale;
                // The lower corner stops at n - 2 so that its neighbour stays inside the table. A
                // channel of 255 lands at 31, which gives corner 30 with a fraction of 1, so the
                // last entry takes the full weight.
                const int r0 = std::min(static_cast<int>(fr), n - 2), g0 = std::min(static_cast<int>(fg), n - 2),
                          b0 = std::min(static_cast<int>(fb), n - 2);
                const float tr = fr - r0, tg = fg - g0, tb = fb - b0;
                float acc[3] = {0, 0, 0};
                // The bits of c choose the lower or upper neighbour on each axis, and the eight
                // weights sum to 1. The index must match the order in which inkCube writes: red
                // fastest, then green, then blue, four floats per entry.
                for (int c = 0; c < 8; ++c) {
                    const int dr = c & 1, dg = (c >> 1) & 1, db = (c >> 2) & 1;
                    const float w = (dr ? tr : 1 - tr) * (dg ? tg : 1 - tg) * (db ? tb : 1 - tb);
                    const std::size_t idx = 4 * (static_cast<std::size_t>(r0 + dr) + n * (static_cast<std::size_t>(g0 + dg) + n * static_cast<std::size_t>(b0 + db)));
                    acc[0] += w * cube[idx];
                    acc[1] += w * cube[idx + 1];
                    acc[2] += w * cube[idx + 2];
                }
                dst[x] = cv::Vec3b(cv::saturate_cast<uchar>(acc[2] * 255.0f), cv::saturate_cast<uchar>(acc[1] * 255.0f),
                                   cv::saturate_cast<uchar>(acc[0] * 255.0f));
            }
        }
    });
    return out;
}

// Moves channels away from their mean by a factor that shrinks as saturation grows. With amount
// 0.5, channels 200, 100, 100 have mean 133.3 and saturation 0.5, so the factor is 1.25 and they
// become 217, 92, 92. Greys stay as they are, since they equal their mean.
cv::Mat vibrance(const cv::Mat& image, double amount)
{
    cv::Mat out(image.size(), CV_8UC3);
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* src = image.ptr<cv::Vec3b>(y);
            auto* dst = out.ptr<cv::Vec3b>(y);
            for (int x = 0; x < image.cols; ++x) {
                const int mx = std::max({src[x][0], src[x][1], src[x][2]});
                const int mn = std::min({src[x][0], src[x][1], src[x][2]});
                const double avg = (src[x][0] + src[x][1] + src[x][2]) / 3.0;
                // Black has no saturation to compute; the test avoids dividing by zero.
                const double sat = mx > 0 ? static_cast<double>(mx - mn) / mx : 0;
                // Dull colours gain the most; saturated ones are spared.
                const double f = 1 + amount * (1 - sat);
                for (int c = 0; c < 3; ++c)
                    dst[x][c] = cv::saturate_cast<uchar>(avg + (src[x][c] - avg) * f);
            }
        }
    });
    return out;
}

cv::Mat noiseReduction(const cv::Mat& image, double level, double sharpness)
{
    cv::Mat blurred;
    cv::GaussianBlur(image, blurred, cv::Size(3, 3), 0.8);
    // level is a fraction of the full range: 0.02 makes differences below 5.1 count as noise.
    const double limit = level * 255.0;
    cv::Mat out(image.size(), CV_8UC3);
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* src = image.ptr<cv::Vec3b>(y);
            const auto* blur = blurred.ptr<cv::Vec3b>(y);
            auto* dst = out.ptr<cv::Vec3b>(y);
            for (int x = 0; x < image.cols; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Judged per channel against the slight blur. A value of 120 over a blur of
                    // 110 has a detail of 10, and sharpness 0.4 lifts it to 124.
                    const double detail = static_cast<double>(src[x][c]) - blur[x][c];
                    // Small wiggles are noise and go; real edges are sharpened.
                    dst[x][c] = std::abs(detail) < limit ? blur[x][c]
                                                         : cv::saturate_cast<uchar>(src[x][c] + sharpness * detail);
                }
        }
    });
    return out;
}

// Visitor for the variant FilterStep: std::visit picks the overload for the step held, and a step
// type without one does not compile. It holds a reference to the input, so it must not outlive
// that mat; runChain creates it for a single visit.
struct Apply {
    const cv::Mat& in;
    cv::Mat operator()(const step::FlattenShading& s) const { return flattenShading(in, s.divisor); }
    cv::Mat operator()(const step::CleanPage& s) const { return cleanPage(in, s.strength); }
    cv::Mat operator()(const step::Exposure& s) const
    {
        // One stop doubles the light: at ev = 1 an encoded 0.5 is 0.214 linear, becomes 0.428 and
        // encodes to about 0.69. Light above 1 is cut before encoding.
        const double gain = std::pow(2.0, s.ev);
        return lut(in, [&](double v) { return linearToSrgb(std::min(1.0, srgbToLinear(v) * gain)); });
    }
    cv::Mat operator()(const step::Gamma& s) const { return lut(in, [&](double v) { return std::pow(v, s.power); }); }
    cv::Mat operator()(const step::UnsharpMask& s) const
    {
        cv::Mat blurred;
        cv::GaussianBlur(in, blurred, cv::Size(), s.radius, s.radius, cv::BORDER_REPLICATE);
        cv::Mat out;
        // Equals in + intensity × (in - blurred), computed in one call so that rounding and
        // clamping happen once. Value 120 over blur 100 at intensity 0.5 gives 130.
        cv::addWeighted(in, 1 + s.intensity, blurred, -s.intensity, 0, out);
        return out;
    }
    cv::Mat operator()(const step::ColorControls& s) const { return colorControls(in, s.saturation, s.brightness, s.contrast); }
    cv::Mat operator()(const step::OtsuThreshold&) const { return otsu(in); }
    cv::Mat operator()(const step::WhitenInk& s) const { return whitenInk(in, s.minSaturation, s.minBrightness); }
    cv::Mat operator()(const step::WhitePoint& s) const
    {
        // Makes the given grey the new white: with grey at 0.8, 0.4 becomes 0.5 and anything above
        // 0.8 is clamped. A grey of zero or less leaves the picture as it is.
        return lut(in, [&](double v) { return s.grey > 0 ? v / s.grey : v; });
    }
    cv::Mat operator()(const step::Vibrance& s) const { return vibrance(in, s.amount); }
    cv::Mat operator()(const step::Median3&) const
    {
        cv::Mat out;
        cv::medianBlur(in, out, 3);
        return out;
    }
    cv::Mat operator()(const step::NoiseReduction& s) const { return noiseReduction(in, s.level, s.sharpness); }
};

// Passing the mat by value copies its header, not its pixels. That is enough because steps return
// new mats and do not write to their input; a step that did would also change the caller's
// picture, which previews reuses. An empty chain returns the same pixels.
cv::Mat runChain(cv::Mat image, std::span<const FilterStep> chain)
{
    for (const FilterStep& s : chain) {
        cv::Mat next = std::visit(Apply{image}, s);
        if (next.empty())
            throw ImageProcFailure(ImageProcError::renderFailed);
        image = std::move(next);
    }
    return image;
}

// Borrows the mat's pixels without copying them, so the result is valid only while the mat keeps
// its buffer. The row step is passed along because rows may be padded.
imaging::Samples samplesOf(const cv::Mat& image)
{
    return {image.data, image.cols, image.rows, image.step[0], image.channels()};
}

std::vector<std::uint8_t> encode(const cv::Mat& image, Encoding encoding)
{
    // The encoders are given one- or three-channel bytes; any other layout is refused here.
    // Quality matters to JPEG alone.
    if (image.depth() != CV_8U || (image.channels() != 3 && image.channels() != 1))
        throw ImageProcFailure(ImageProcError::encodeFailed);
    auto out = encoding.format == Encoding::Format::png
                   ? imaging::encodePNG(samplesOf(image))
                   : imaging::encodeJPEG(samplesOf(image), imaging::JPEGEncoding{encoding.quality});
    if (!out || out->empty())
        throw ImageProcFailure(ImageProcError::encodeFailed);
    return std::move(*out);
}

// The data's pixels as stored, as 8-bit BGR; a JPEG decoded at the
// smallest of the decoder's scales that gives at least width × height.
std::optional<cv::Mat> decodeMat(std::span<const std::uint8_t> data, int atLeastWidth = 0, int atLeastHeight = 0)
{
    cv::Mat image;
    imaging::DecodeLimits limits;
    limits.maxPixels = kMaxStoredPixels;
    // The limit on a side is lifted, leaving the pixel count to bound the decode; long, narrow
    // pictures may pass.
    limits.maxSide = std::numeric_limits<int>::max();
    const bool ok = imaging::decodeSamples(
        data,
        [&](int width, int height) {
            try {
                image.create(height, width, CV_8UC3);  // no fill: the decoder writes every sample
            } catch (const cv::Exception&) {
                // An allocation that fails returns empty samples instead of letting the exception
                // run through the decoder. The mat then stays empty and the caller gets nothing.
                return imaging::Samples{};
            }
            return samplesOf(image);
        },
        limits, atLeastWidth, atLeastHeight);
    if (!ok || image.empty())
        return std::nullopt;
    return image;
}

cv::Mat decodeOrThrow(std::span<const std::uint8_t> data)
{
    auto image = decodeBounded(data);
    if (!image)
        throw ImageProcFailure(ImageProcError::unreadableImage);
    return std::move(*image);
}

// The picture decoded for copies at most `longSide` pixels on their long
// side: a JPEG decodes at the smallest of a half, quarter or eighth of its
// size that still has that many, most of its work skipped (the eighth is the
// mean of each 8 × 8 block, as an area shrink would take it).
cv::Mat decodeAtLeast(std::span<const std::uint8_t> data, double longSide)
{
    const auto info = imaging::probe(data);
    if (info && info->width > 0 && info->height > 0 && isJpeg(data)) {
        // The strongest reduction is tried first, so the first that is large enough is also the
        // smallest. For 4000 × 3000 and a long side of 600, an eighth gives 500 and fails, while a
        // quarter gives 1000 and is taken.
        for (const std::uint64_t factor : {8, 4, 2}) {
            // The decoder rounds each side up.
            const std::uint64_t w = (static_cast<std::uint64_t>(info->width) + factor - 1) / factor;
            const std::uint64_t h = (static_cast<std::uint64_t>(info->height) + factor - 1) / factor;
            if (static_cast<double>(std::max(w, h)) >= longSide) {
                // The reduced area passed as the limit steers decodeBounded to the same factor: a
                // quarter of 4000 × 3000 has 750,000 pixels, which the half with 3,000,000
                // exceeds.
                auto image = decodeBounded(data, w * h);
                if (!image)
                    throw ImageProcFailure(ImageProcError::unreadableImage);
                return std::move(*image);
            }
        }
    }
    return decodeOrThrow(data);
}

}  // namespace

ImageProcFailure::ImageProcFailure(ImageProcError c) : std::runtime_error(errorText(c)), code(c) { }

// Values 5 to 8 swap width and height. Value 7 mirrors across the other diagonal, made from a
// transpose and a half turn. The default case shares the input's pixels instead of copying them.
cv::Mat applyOrientation(const cv::Mat& image, int orientation)
{
    cv::Mat out;
    switch (orientation) {
    case 2: cv::flip(image, out, 1); break;
    case 3: cv::rotate(image, out, cv::ROTATE_180); break;
    case 4: cv::flip(image, out, 0); break;
    case 5: cv::transpose(image, out); break;
    case 6: cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE); break;
    case 7: cv::transpose(image, out); cv::rotate(out, out, cv::ROTATE_180); break;
    case 8: cv::rotate(image, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: out = image; break;
    }
    return out;
}

std::optional<cv::Mat> decodeBounded(std::span<const std::uint8_t> data, std::uint64_t maxPixels)
{
    const auto info = imaging::probe(data);
    if (!info || info->width <= 0 || info->height <= 0)
        return std::nullopt;
    const std::uint64_t pixels = static_cast<std::uint64_t>(info->width) * static_cast<std::uint64_t>(info->height);
    // Tested on the size probed from the data, before memory for the pixels is allocated.
    if (pixels > kMaxStoredPixels)
        return std::nullopt;
    std::uint64_t factor = 1;
    bool shrinkAfter = false;
    if (pixels > maxPixels) {
        if (isJpeg(data)) {
            // The JPEG decoder scales by a half, quarter or eighth as it decodes.
            for (const std::uint64_t f : {2, 4, 8}) {
                // The decoder rounds each side up.
                const std::uint64_t w = (static_cast<std::uint64_t>(info->width) + f - 1) / f;
                const std::uint64_t h = (static_cast<std::uint64_t>(info->height) + f - 1) / f;
                // The mildest reduction that fits wins. With a limit of 12 million, 8000 × 6000
                // fits at a half, 4000 × 3000; if even an eighth is too large, factor stays 1 and
                // the decode is refused below.
                if (w * h <= maxPixels) {
                    factor = f;
                    break;
                }
            }
            if (factor == 1)
                return std::nullopt;
        } else if (pixels <= 2 * maxPixels) {
            shrinkAfter = true;  // PNG cannot decode reduced; only a little larger is allowed
        } else {
            return std::nullopt;
        }
    }
    // Rounds up as the loop above does, so the size requested is the one that was checked: 4001 at
    // a half is 2001.
    const auto reduced = [&](int side) { return static_cast<int>((static_cast<std::uint64_t>(side) + factor - 1) / factor); };
    auto decoded = factor > 1 ? decodeMat(data, reduced(info->width), reduced(info->height)) : decodeMat(data);
    if (!decoded)
        return std::nullopt;
    cv::Mat image = std::move(*decoded);
    if (shrinkAfter) {
        // Area grows with the square of the scale, hence the root: twice the allowed pixels gives
        // 0.707 a side. Truncating keeps the result within the limit, and the floor of 1 keeps a
        // very thin picture from losing a side.
        const double scale = std::sqrt(static_cast<double>(maxPixels) / static_cast<double>(pixels));
        const cv::Size size(std::max(1, static_cast<int>(image.cols * scale)), std::max(1, static_cast<int>(image.rows * scale)));
        cv::resize(image, image, size, 0, 0, cv::INTER_AREA);
    }
    // Turned last, because the probed sizes used above describe the pixels as stored.
    return applyOrientation(image, info->orientation);
}

// Drops alpha. Opaque images take the quick conversion; otherwise partly transparent pixels get
// their full colour back and are not blended with a background.
cv::Mat toMat(const imaging::Image& image)
{
    cv::Mat out(image.height, image.width, CV_8UC3);
    if (!image.hasAlpha) {
        cv::cvtColor(wrap(image), out, cv::COLOR_BGRA2BGR);
        return out;
    }
    for (int y = 0; y < image.height; ++y) {
        auto* row = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y);
            const std::uint32_t a = p >> 24;
            std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (image.hasAlpha && a > 0 && a < 255) {  // stored premultiplied
                // Undoes the premultiplication with rounding: 64 at alpha 128 is (16320 + 64) /
                // 128 = 128. The cap at 255 holds for words whose colour exceeds their alpha.
                r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
            } else if (image.hasAlpha && a == 0) {
                r = g = b = 255;  // transparent shows as paper
            }
            row[x] = cv::Vec3b(static_cast<uchar>(b), static_cast<uchar>(g), static_cast<uchar>(r));
        }
    }
    return out;
}

// The conversion lands in the image's own storage because the wrapped mat already has the right
// size and type; bgr must have three channels.
imaging::Image fromMat(const cv::Mat& bgr)
{
    imaging::Image image(bgr.cols, bgr.rows, false);
    cv::Mat into = wrap(image);
    cv::cvtColor(bgr, into, cv::COLOR_BGR2BGRA);  // alpha 255
    return image;
}

namespace {

std::atomic<std::uint64_t> filterRunCount{0};

// Counts before any work is done, so a run that fails later is included; empty chains are not.
// Relaxed ordering suffices because no other data depends on the number.
void countRun(std::span<const FilterStep> chain)
{
    if (!chain.empty())
        filterRunCount.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Covers the two filtered overloads; previews and perspectiveCorrected do not add to it.
std::uint64_t filterRuns() { return filterRunCount.load(std::memory_order_relaxed); }

// The result is opaque even when the input had alpha, since the chain works on three channels.
imaging::Image filtered(const imaging::Image& image, std::span<const FilterStep> chain)
{
    countRun(chain);
    if (image.isEmpty())
        throw ImageProcFailure(ImageProcError::renderFailed);
    return fromMat(runChain(toMat(image), chain));
}

std::vector<std::uint8_t> filtered(std::span<const std::uint8_t> data, std::span<const FilterStep> chain, Encoding encoding)
{
    countRun(chain);
    return encode(runChain(decodeOrThrow(data), chain), encoding);
}

// Decodes and shrinks once, then runs every chain from that same small picture; results keep the
// order of the chains, and one failure abandons them all. Radii given in pixels, as for
// UnsharpMask, reach relatively further here than on the full picture.
std::vector<std::vector<std::uint8_t>> previews(std::span<const std::uint8_t> data,
                                                std::span<const std::vector<FilterStep>> chains, double maxDimension,
                                                double quality)
{
    cv::Mat image = decodeAtLeast(data, maxDimension);
    const int longSide = std::max(image.cols, image.rows);
    if (longSide > 0 && maxDimension < longSide) {
        // Finishes what the decoder began: 4000 × 3000 with a limit of 600 arrives as 1000 × 750
        // when it is a JPEG, and a scale of 0.6 gives 600 × 450.
        const double scale = maxDimension / longSide;
        cv::Mat small;
        cv::resize(image, small, cv::Size(), scale, scale, cv::INTER_AREA);
        if (small.empty())
            throw ImageProcFailure(ImageProcError::renderFailed);
        image = small;
    }
    std::vector<std::vector<std::uint8_t>> out;
    out.reserve(chains.size());
    for (const auto& chain : chains)
        out.push_back(encode(runChain(image, chain), Encoding{Encoding::Format::jpeg, quality}));
    return out;
}

// Corners are fractions of the upright picture's width and height, in the order top left, top
// right, bottom right, bottom left, which must match the order of dst.
std::vector<std::uint8_t> perspectiveCorrected(std::span<const std::uint8_t> data,
                                               const std::array<std::array<double, 2>, 4>& corners, double quality)
{
    const cv::Mat image = decodeOrThrow(data);
    std::array<cv::Point2f, 4> src;
    for (std::size_t i = 0; i < 4; ++i)
        src[i] = cv::Point2f(static_cast<float>(corners[i][0] * image.cols), static_cast<float>(corners[i][1] * image.rows));
    // The longer of two opposite edges sets each side, so neither edge is shrunk: a top of 900 and
    // a bottom of 1000 pixels give a width of 1000.
    const double width = std::max(cv::norm(src[1] - src[0]), cv::norm(src[2] - src[3]));
    const double height = std::max(cv::norm(src[3] - src[0]), cv::norm(src[2] - src[1]));
    const int w = static_cast<int>(std::lround(width));
    const int h = static_cast<int>(std::lround(height));
    // Bounds the output before it is allocated; corners that coincide can round to a side of 0 and
    // are refused.
    if (w < 1 || h < 1 || !std::isfinite(width) || !std::isfinite(height)
        || static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxDecodedPixels * 2)
        throw ImageProcFailure(ImageProcError::renderFailed);
    const std::array<cv::Point2f, 4> dst{cv::Point2f(0, 0), cv::Point2f(static_cast<float>(w), 0),
                                         cv::Point2f(static_cast<float>(w), static_cast<float>(h)),
                                         cv::Point2f(0, static_cast<float>(h))};
    cv::Mat out;
    try {
        const cv::Mat m = cv::getPerspectiveTransform(src.data(), dst.data());
        cv::warpPerspective(image, out, m, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    } catch (const cv::Exception&) {
        throw ImageProcFailure(ImageProcError::renderFailed);
    }
    if (out.empty())
        throw ImageProcFailure(ImageProcError::renderFailed);
    try {
        return encode(out, Encoding{Encoding::Format::jpeg, quality});
    } catch (const ImageProcFailure&) {
        // An encoding failure is reported as renderFailed, so callers see one code for everything
        // after the decode.
        throw ImageProcFailure(ImageProcError::renderFailed);
    }
}

// Reports failure as nothing rather than by throwing. A picture already small enough is encoded
// again at its own size, never enlarged.
std::optional<std::vector<std::uint8_t>> downscaledJPEG(std::span<const std::uint8_t> data, double maxPixelSize,
                                                        double quality)
{
    auto image = decodeBounded(data);
    if (!image || maxPixelSize < 1)
        return std::nullopt;
    const int longSide = std::max(image->cols, image->rows);
    if (longSide > maxPixelSize) {
        const double scale = maxPixelSize / longSide;
        cv::resize(*image, *image, cv::Size(), scale, scale, cv::INTER_AREA);
    }
    try {
        return encode(*image, Encoding{Encoding::Format::jpeg, quality});
    } catch (const ImageProcFailure&) {
        return std::nullopt;
    }
}

// Builds a colour table in which sufficiently saturated and bright colours turn white and the rest
// keep their value. With limits 0.4 and 0.3, the entry 0.2, 0.2, 0.8 has saturation 0.75 and
// brightness 0.8, so it becomes white. n must be at least 2, because positions are divided by n -
// 1.
std::vector<float> inkCube(int n, double minSaturation, double minBrightness)
{
    std::vector<float> cube(static_cast<std::size_t>(n) * n * n * 4);
    std::size_t i = 0;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const double rr = static_cast<double>(r) / (n - 1), gg = static_cast<double>(g) / (n - 1),
                             bb = static_cast<double>(b) / (n - 1);
                const double v = std::max({rr, gg, bb});
                const double m = std::min({rr, gg, bb});
                bool white = false;
                // Black would divide by zero, so it counts as saturation 0 and brightness 0 and
                // turns white just when neither limit is above 0.
                if (v > 0)
                    white = (v - m) / v >= minSaturation && v >= minBrightness;
                else
                    white = minSaturation <= 0 && minBrightness <= 0;
                cube[i++] = static_cast<float>(white ? 1.0 : rr);
                cube[i++] = static_cast<float>(white ? 1.0 : gg);
                cube[i++] = static_cast<float>(white ? 1.0 : bb);
                cube[i++] = 1.0f;
            }
    return cube;
}

}  // namespace quillo::imageproc
