/*
 * Draws synthetic page pictures, encodes them as JPEG or PNG, and turns encoded images back into
 * numbers. The photo builders draw an upright picture first and turn it just before encode(),
 * which adds the orientation tag. measure() and similarity() go through decode(), which ignores
 * that tag, so both see the pixels as they are stored. The random generators start from fixed
 * seeds, so the same arguments draw the same picture on every call.
 */
#include "PhotoProbe.h"

#include "platform/camera/JpegOrientation.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace quillo::test {

namespace {

// A PNG leaves here without a tag whatever `orientation` says, and a JPEG gets one only when it
// differs from 1, the upright default. The pixels are not turned here; the caller must have done
// that already.
std::vector<std::uint8_t> encode(const cv::Mat& image, bool png, int orientation = 1)
{
    std::vector<std::uint8_t> out;
    cv::imencode(png ? ".png" : ".jpg", image, out, {cv::IMWRITE_JPEG_QUALITY, 95});
    if (!png && orientation != 1)
        cameradevice::insertOrientationTag(out, orientation);
    return out;
}

cv::Mat decode(const std::vector<std::uint8_t>& data)
{
    // Wraps the caller's bytes in a one-row matrix without copying them. The const_cast is there
    // because the Mat constructor takes a non-const pointer; imdecode only reads. `data` must
    // outlive `raw`.
    const cv::Mat raw(1, static_cast<int>(data.size()), CV_8U, const_cast<std::uint8_t*>(data.data()));
    return cv::imdecode(raw, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
}

// Imitates text with rows of dashes. On a 480 × 360 page the rows are 9 pixels apart, the dashes
// 12 to 39 long with gaps of 8, and each row stops at 60 to 100 % of the area's width. The minimum
// row step of 6 keeps the outer loop advancing on small pages, where rows / 40 would reach 0.
void text(cv::Mat& page, cv::Rect area, cv::RNG& rng, int thickness)
{
    for (int y = area.y; y < area.y + area.height; y += std::max(6, page.rows / 40)) {
        int x = area.x;
        const int end = area.x + static_cast<int>(area.width * rng.uniform(0.6, 1.0));
        while (x < end) {
            const int word = rng.uniform(page.cols / 40, page.cols / 12);
            cv::line(page, {x, y}, {std::min(x + word, end), y}, cv::Scalar(30, 30, 30), thickness);
            x += word + page.cols / 60;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> pagePhoto(const PagePhotoOptions& o)
{
    // Drawn upright, then stored turned so that the tag makes it upright again.
    const bool turned = o.orientation >= 5;
    // Tags from 5 up swap the sides, so the drawing canvas is the stored size turned: 480 × 360
    // with tag 6 is drawn 360 wide and 480 high, and the rotation at the end brings it back to 480
    // × 360.
    const int w = turned ? o.height : o.width;
    const int h = turned ? o.width : o.height;
    cv::Mat page(h, w, CV_8UC3, cv::Scalar(235, 238, 240));
    cv::RNG rng(7);
    const int thickness = std::max(1, h / 200);
    // The two text blocks cover about 0.08 to 0.42 and 0.6 to 0.77 of the height, between 1/6 and
    // 5/6 of the width. That leaves the bands for ink and stamp free, and the side strips of
    // kPaperLeft and kPaperRight blank.
    text(page, cv::Rect(w / 6, h / 12, w * 2 / 3, h / 3), rng, thickness);
    text(page, cv::Rect(w / 6, h * 6 / 10, w * 2 / 3, h / 6), rng, thickness);
    if (o.blueInk)
        for (int i = 0; i < 4; ++i) {
            // The strokes start at 0.455, 0.467, 0.479 and 0.491 of the height, within the 0.45 to
            // 0.5 of kBlueInk. Moving them means moving that region too.
            const int y = static_cast<int>(h * (0.455 + 0.012 * i));
            cv::line(page, {static_cast<int>(w * 0.3), y}, {static_cast<int>(w * 0.7), y + (i % 2 ? 4 : -4)},
                     cv::Scalar(210, 60, 20), std::max(2, h / 120));
        }
    if (o.darkRed)
        cv::rectangle(page, cv::Rect(static_cast<int>(w * 0.3), static_cast<int>(h * 0.8), static_cast<int>(w * 0.15),
                                     static_cast<int>(h * 0.08)),
                      cv::Scalar(10, 10, 78), cv::FILLED);  // V ≈ 0.3, strongly saturated
    // Light falling off towards the right.
    cv::Mat ramp(1, w, CV_32FC3);
    // The factor runs from 1 at the left edge to 1 − shadow at the right: with 0.35, a paper value
    // of 240 ends at 156. The max() avoids dividing by zero for a picture one pixel wide.
    for (int x = 0; x < w; ++x)
        ramp.at<cv::Vec3f>(0, x) = cv::Vec3f::all(static_cast<float>(1.0 - o.shadow * x / std::max(1, w - 1)));
    cv::Mat shade;
    cv::repeat(ramp, h, 1, shade);
    cv::Mat lit;
    page.convertTo(lit, CV_32FC3);
    cv::multiply(lit, shade, lit);
    lit.convertTo(page, CV_8UC3);
    // Noise is added in signed 16-bit values so that negative deviations survive, and the
    // conversion back to 8 bits clamps to 0 to 255. It is drawn after the text from the same
    // generator, so switching it on does not change the text.
    if (o.noise > 0) {
        cv::Mat n(page.size(), CV_16SC3);
        rng.fill(n, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(o.noise));
        cv::Mat wide;
        page.convertTo(wide, CV_16SC3);
        wide += n;
        wide.convertTo(page, CV_8UC3);
    }
    cv::Mat stored = page;
    // Each rotation is the inverse of what a viewer does for the tag: tag 6 is shown turned
    // clockwise, so the pixels are stored turned counterclockwise.
    if (o.orientation == 6)
        cv::rotate(page, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
    else if (o.orientation == 8)
        cv::rotate(page, stored, cv::ROTATE_90_CLOCKWISE);
    else if (o.orientation == 3)
        cv::rotate(page, stored, cv::ROTATE_180);
    return encode(stored, o.png, o.orientation);
}

// Data that cannot be decoded gives a default Stats, recognisable by its width of 0. The region
// has to overlap the picture, because cvtColor raises an error on an empty one.
Stats measure(const std::vector<std::uint8_t>& encoded, Region r)
{
    Stats s;
    const cv::Mat image = decode(encoded);
    if (image.empty())
        return s;
    s.width = image.cols;
    s.height = image.rows;
    s.isPng = encoded.size() > 4 && encoded[1] == 'P' && encoded[2] == 'N' && encoded[3] == 'G';
    // Each side is at least one pixel, so a very thin region still has something to measure, and
    // the intersection below cuts off what sticks out of the picture.
    const cv::Rect rect(static_cast<int>(r.x0 * image.cols), static_cast<int>(r.y0 * image.rows),
                        std::max(1, static_cast<int>((r.x1 - r.x0) * image.cols)),
                        std::max(1, static_cast<int>((r.y1 - r.y0) * image.rows)));
    const cv::Mat roi = image(rect & cv::Rect(0, 0, image.cols, image.rows));
    cv::Mat grey;
    cv::cvtColor(roi, grey, cv::COLOR_BGR2GRAY);
    cv::Scalar mean, dev;
    cv::meanStdDev(grey, mean, dev);
    s.meanLuma = mean[0];
    s.stddevLuma = dev[0];
    // Marks which of the 256 grey levels occur; counting the marks gives 1 for a flat area and 2
    // for a pure black and white one.
    std::array<bool, 256> values{};
    double saturation = 0;
    for (int y = 0; y < roi.rows; ++y)
        for (int x = 0; x < roi.cols; ++x) {
            const cv::Vec3b p = roi.at<cv::Vec3b>(y, x);
            const int mx = std::max({p[0], p[1], p[2]});
            const int mn = std::min({p[0], p[1], p[2]});
            // Black pixels count as 0 to avoid dividing by zero. The stamp colour (10, 10, 78)
            // gives (78 − 10) / 78 ≈ 0.87 before shading.
            saturation += mx > 0 ? static_cast<double>(mx - mn) / mx : 0;
            s.maxChannelSpread = std::max(s.maxChannelSpread, static_cast<double>(std::max(std::abs(p[2] - p[1]), std::abs(p[1] - p[0]))));
            values[grey.at<std::uint8_t>(y, x)] = true;
        }
    s.meanSaturation = saturation / std::max(1, roi.rows * roi.cols);
    s.distinctLumaValues = static_cast<int>(std::count(values.begin(), values.end(), true));
    cv::Mat lap;
    // A floating-point result keeps the negative responses, which an 8-bit one would clip to 0,
    // halving each edge.
    cv::Laplacian(grey, lap, CV_64F);
    cv::Scalar lm, ld;
    cv::meanStdDev(lap, lm, ld);
    s.sharpness = ld[0] * ld[0];
    return s;
}

std::vector<std::uint8_t> twelveMegapixelPhoto()
{
    PagePhotoOptions o;
    o.width = 4032;
    o.height = 3024;
    return pagePhoto(o);
}

// The heading bar at the upper left and the block at the lower right make the page asymmetric, so
// a turned or mirrored copy does not line up with it. The fixed seed gives equal pixels for equal
// sizes.
cv::Mat flatPageImage(int width, int height)
{
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(245, 245, 245));
    cv::RNG rng(3);
    cv::rectangle(page, cv::Rect(width / 10, height / 14, width / 2, height / 20), cv::Scalar(40, 40, 40), cv::FILLED);
    text(page, cv::Rect(width / 10, height / 6, width * 8 / 10, height * 7 / 10), rng, std::max(2, height / 150));
    cv::rectangle(page, cv::Rect(width * 6 / 10, height * 85 / 100, width / 4, height / 12), cv::Scalar(60, 60, 60), cv::FILLED);
    return page;
}

std::vector<std::uint8_t> flatPage(int width, int height) { return encode(flatPageImage(width, height), false); }

std::vector<std::uint8_t> pageInPerspective(int width, int height, const double (&corners)[4][2], int orientation)
{
    const bool turned = orientation >= 5;
    const int w = turned ? height : width;
    const int h = turned ? width : height;
    cv::Mat desk(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        desk.row(y).setTo(cv::Scalar(50 + 30.0 * y / h, 60 + 25.0 * y / h, 75 + 20.0 * y / h));
    const cv::Mat page = flatPageImage(1050, 1485);  // A4 proportions
    // Same order as `corners`: top left, top right, bottom right, bottom left. A different order
    // would twist or mirror the page.
    const std::array<cv::Point2f, 4> src{cv::Point2f(0, 0), cv::Point2f(1050, 0), cv::Point2f(1050, 1485), cv::Point2f(0, 1485)};
    std::array<cv::Point2f, 4> dst;
    for (int i = 0; i < 4; ++i)
        dst[i] = cv::Point2f(static_cast<float>(corners[i][0] * w), static_cast<float>(corners[i][1] * h));
    const cv::Mat m = cv::getPerspectiveTransform(src.data(), dst.data());
    // The transparent border leaves desk pixels outside the page as they are; the default would
    // paint them black.
    cv::warpPerspective(page, desk, m, desk.size(), cv::INTER_AREA, cv::BORDER_TRANSPARENT);
    cv::Mat stored = desk;
    if (orientation == 6)
        cv::rotate(desk, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
    return encode(stored, false, orientation);
}

// Returns −1 when either image cannot be decoded, so a comparison against a minimum fails instead
// of reading an empty picture.
double similarity(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    cv::Mat ia = decode(a), ib = decode(b);
    if (ia.empty() || ib.empty())
        return -1;
    cv::Mat ga, gb;
    cv::cvtColor(ia, ga, cv::COLOR_BGR2GRAY);
    cv::cvtColor(ib, gb, cv::COLOR_BGR2GRAY);
    cv::resize(ga, ga, cv::Size(200, 280), 0, 0, cv::INTER_AREA);
    cv::resize(gb, gb, cv::Size(200, 280), 0, 0, cv::INTER_AREA);
    cv::Mat result;
    // Both pictures have the same size, so the template fits in one position and the result is a
    // single value. The means are subtracted and the result normalised, so an even change of
    // brightness or contrast hardly lowers the score.
    cv::matchTemplate(ga, gb, result, cv::TM_CCOEFF_NORMED);
    return result.at<float>(0, 0);
}

}  // namespace quillo::test
