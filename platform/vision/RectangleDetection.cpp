#include "platform/vision/RectangleDetection.h"

#include "platform/imageproc/CvImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quillo::vision {

namespace {

constexpr int kLiveSide = 360;   // frames: enough for an outline, cheap at 30 fps
constexpr int kStillSide = 900;  // photos: corners to about a thousandth

cv::Mat reducedGrey(const cv::Mat& bgr, int longSide)
{
    const double scale = std::min(1.0, static_cast<double>(longSide) / std::max(bgr.cols, bgr.rows));
    cv::Mat small;
    if (scale < 1)
        cv::resize(bgr, small, cv::Size(), scale, scale, cv::INTER_AREA);
    else
        small = bgr;
    cv::Mat grey;
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

struct Candidate {
    std::array<cv::Point2f, 4> corners;  // TL, TR, BR, BL in pixels of the work image
    double area = 0;                     // pixels²
    float confidence = 0;
};

// Clockwise from the corner nearest the image's top-left.
std::array<cv::Point2f, 4> ordered(const std::vector<cv::Point>& quad)
{
    cv::Point2f centre(0, 0);
    for (const auto& p : quad)
        centre += cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y));
    centre *= 0.25f;
    std::array<cv::Point2f, 4> pts;
    for (std::size_t i = 0; i < 4; ++i)
        pts[i] = cv::Point2f(static_cast<float>(quad[i].x), static_cast<float>(quad[i].y));
    std::sort(pts.begin(), pts.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
        return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
    });
    const auto first = std::min_element(pts.begin(), pts.end(),
                                        [](const cv::Point2f& a, const cv::Point2f& b) { return a.x + a.y < b.x + b.y; });
    std::rotate(pts.begin(), first, pts.end());
    return pts;
}

// Mean brightness difference between just inside and just outside the edges:
// a page on a desk scores high, a fold or a shadow low.
double edgeContrast(const cv::Mat& grey, const std::array<cv::Point2f, 4>& c)
{
    const cv::Point2f centre = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    const float offset = std::max(2.0f, static_cast<float>(std::max(grey.cols, grey.rows)) / 150.0f);
    double sum = 0;
    int count = 0;
    for (std::size_t e = 0; e < 4; ++e) {
        const cv::Point2f a = c[e];
        const cv::Point2f b = c[(e + 1) % 4];
        cv::Point2f normal(b.y - a.y, a.x - b.x);
        const float len = std::hypot(normal.x, normal.y);
        if (len < 1)
            continue;
        normal *= 1.0f / len;
        const cv::Point2f mid = (a + b) * 0.5f;
        if ((centre - mid).dot(normal) > 0)
            normal = -normal;  // pointing outwards
        for (int s = 1; s < 16; ++s) {
            const cv::Point2f p = a + (b - a) * (static_cast<float>(s) / 16.0f);
            const cv::Point in = p - normal * offset;
            const cv::Point out = p + normal * offset;
            if (in.x < 0 || in.y < 0 || in.x >= grey.cols || in.y >= grey.rows || out.x < 0 || out.y < 0
                || out.x >= grey.cols || out.y >= grey.rows)
                continue;
            sum += std::abs(static_cast<double>(grey.at<std::uint8_t>(in)) - grey.at<std::uint8_t>(out));
            ++count;
        }
    }
    return count ? sum / count : 0;
}

void collect(const cv::Mat& binary, const cv::Mat& grey, std::vector<Candidate>& out)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    const double imageArea = static_cast<double>(grey.cols) * grey.rows;
    for (const auto& contour : contours) {
        const double contourArea = cv::contourArea(contour);
        if (contourArea < imageArea * 0.02)
            continue;
        std::vector<cv::Point> hull;
        cv::convexHull(contour, hull);
        const double perimeter = cv::arcLength(hull, true);
        std::vector<cv::Point> quad;
        for (double eps = 0.015; eps <= 0.08; eps += 0.01) {
            cv::approxPolyDP(hull, quad, eps * perimeter, true);
            if (quad.size() <= 4)
                break;
        }
        if (quad.size() != 4 || !cv::isContourConvex(quad))
            continue;
        Candidate c;
        c.corners = ordered(quad);
        c.area = cv::contourArea(quad);
        if (c.area <= 0)
            continue;
        const double fill = std::clamp(contourArea / c.area, 0.0, 1.0);
        const double contrast = std::clamp(edgeContrast(grey, c.corners) / 50.0, 0.0, 1.0);
        c.confidence = static_cast<float>(0.4 * fill + 0.6 * contrast);
        out.push_back(c);
    }
}

double cornerDistance(const Candidate& a, const Candidate& b)
{
    double d = 0;
    for (std::size_t i = 0; i < 4; ++i)
        d = std::max(d, static_cast<double>(cv::norm(a.corners[i] - b.corners[i])));
    return d;
}

std::vector<Candidate> candidates(const cv::Mat& grey)
{
    cv::Mat blurred;
    cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 0);
    std::vector<Candidate> found;

    // Edges, closed up so that a page's outline is one contour.
    cv::Mat edges;
    cv::Mat sorted = blurred.reshape(1, 1).clone();
    std::nth_element(sorted.begin<std::uint8_t>(), sorted.begin<std::uint8_t>() + sorted.cols / 2,
                     sorted.end<std::uint8_t>());
    const double median = sorted.at<std::uint8_t>(0, sorted.cols / 2);
    cv::Canny(blurred, edges, std::max(10.0, 0.5 * median), std::max(30.0, 1.2 * median));
    cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    collect(edges, grey, found);

    // Brightness: paper is lighter than most desks.
    cv::Mat bright;
    cv::threshold(blurred, bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::morphologyEx(bright, bright, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    collect(bright, grey, found);

    // The same outline found twice: keep the more confident.
    const double same = 0.02 * std::max(grey.cols, grey.rows);
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.confidence > b.confidence; });
    std::vector<Candidate> unique;
    for (const auto& c : found) {
        const bool seen = std::any_of(unique.begin(), unique.end(),
                                      [&](const Candidate& u) { return cornerDistance(u, c) < same; });
        if (!seen)
            unique.push_back(c);
    }
    return unique;
}

RectangleObservation observation(const Candidate& c, const cv::Mat& grey)
{
    const double w = grey.cols;
    const double h = grey.rows;
    auto norm = [&](const cv::Point2f& p) { return NormalizedPoint{p.x / w, p.y / h}; };
    return RectangleObservation{norm(c.corners[0]), norm(c.corners[1]), norm(c.corners[2]), norm(c.corners[3]),
                                c.confidence};
}

double largestCornerSkew(const Candidate& c)
{
    double worst = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Point2f p = c.corners[i];
        const cv::Point2f a = c.corners[(i + 3) % 4] - p;
        const cv::Point2f b = c.corners[(i + 1) % 4] - p;
        const double cosine = a.dot(b) / std::max(1e-9, cv::norm(a) * cv::norm(b));
        const double degrees = std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
        worst = std::max(worst, std::abs(degrees - 90.0));
    }
    return worst;
}

}  // namespace

struct ImageRequestHandler::Impl {
    cv::Mat grey;  // oriented, reduced
    double aspect = 1;
    mutable std::optional<std::vector<Candidate>> found;

    const std::vector<Candidate>& candidates() const
    {
        if (!found)
            found = vision::candidates(grey);
        return *found;
    }
};

ImageRequestHandler::ImageRequestHandler(const camera::PixelBuffer& buffer, int orientation)
    : m_impl(std::make_unique<Impl>())
{
    if (buffer.isEmpty() || buffer.bgr->size() < static_cast<std::size_t>(buffer.stride()) * buffer.height)
        throw VisionError("The frame holds no picture.");
    const cv::Mat bgr(buffer.height, buffer.width, CV_8UC3, const_cast<std::uint8_t*>(buffer.bgr->data()));
    m_impl->grey = imageproc::applyOrientation(reducedGrey(bgr, kLiveSide), orientation);
    m_impl->aspect = static_cast<double>(m_impl->grey.cols) / std::max(1, m_impl->grey.rows);
}

ImageRequestHandler::ImageRequestHandler() : m_impl(std::make_unique<Impl>()) { }

std::optional<ImageRequestHandler> ImageRequestHandler::fromImageData(std::span<const std::uint8_t> data)
{
    const auto image = imageproc::decodeBounded(data);
    if (!image)
        return std::nullopt;
    ImageRequestHandler handler;
    handler.m_impl->grey = reducedGrey(*image, kStillSide);
    handler.m_impl->aspect = static_cast<double>(image->cols) / std::max(1, image->rows);
    return handler;
}

ImageRequestHandler::~ImageRequestHandler() = default;
ImageRequestHandler::ImageRequestHandler(ImageRequestHandler&&) noexcept = default;

double ImageRequestHandler::aspect() const { return m_impl->aspect; }

std::vector<RectangleObservation> DocumentSegmentationRequest::perform(const ImageRequestHandler& handler) const
{
    const auto& impl = handler.impl();
    const auto& all = impl.candidates();
    const Candidate* best = nullptr;
    double bestScore = 0;
    for (const auto& c : all) {
        if (c.confidence < 0.45f)
            continue;
        const double score = c.area * c.confidence;
        if (score > bestScore) {
            bestScore = score;
            best = &c;
        }
    }
    if (!best)
        return {};
    return {observation(*best, impl.grey)};
}

std::vector<RectangleObservation> RectangleRequest::perform(const ImageRequestHandler& handler) const
{
    const auto& impl = handler.impl();
    const double w = impl.grey.cols;
    const double h = impl.grey.rows;
    std::vector<RectangleObservation> out;
    for (const auto& c : impl.candidates()) {  // most confident first
        if (static_cast<int>(out.size()) >= maximumObservations)
            break;
        if (c.confidence < minimumConfidence || largestCornerSkew(c) > quadratureTolerance)
            continue;
        auto normLength = [&](const cv::Point2f& a, const cv::Point2f& b) {
            return std::hypot((b.x - a.x) / w, (b.y - a.y) / h);
        };
        const double width = 0.5 * (normLength(c.corners[0], c.corners[1]) + normLength(c.corners[3], c.corners[2]));
        const double height = 0.5 * (normLength(c.corners[0], c.corners[3]) + normLength(c.corners[1], c.corners[2]));
        if (width <= 0 || height <= 0)
            continue;
        const double ratio = std::min(width, height) / std::max(width, height);
        if (ratio < minimumAspectRatio || ratio > maximumAspectRatio)
            continue;
        auto pixelLength = [](const cv::Point2f& a, const cv::Point2f& b) { return static_cast<double>(cv::norm(b - a)); };
        const double shortSide = std::min(
            std::max(pixelLength(c.corners[0], c.corners[1]), pixelLength(c.corners[3], c.corners[2])),
            std::max(pixelLength(c.corners[0], c.corners[3]), pixelLength(c.corners[1], c.corners[2])));
        if (shortSide < minimumSize * std::min(w, h))
            continue;
        out.push_back(observation(c, impl.grey));
    }
    return out;
}

}  // namespace quillo::vision
