#include "platform/vision/RectangleDetection.h"

#include "platform/imageproc/CvImage.h"
#include "platform/imaging/Image.h"
#include "platform/vision/LightLevelling.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

namespace quillo::vision {

namespace {

constexpr int kLiveSide = 360;   // frames: enough for an outline, cheap at 30 fps
constexpr int kStillSide = 900;  // photos: corners to about a thousandth
constexpr double kPhoneFocal35 = 26;  // mm for the 35 mm film's frame: a phone's main camera, when a photo does not tell
// A photo's JPEG is decoded at a half, quarter or eighth of its size when that
// still leaves this many pixels: enough for the still's working size.
constexpr std::uint64_t kStillDecodePixels = 1'600'000;

// The unit normal of the side from `a` to `b`, pointing away from `centre`;
// nothing for a side shorter than `shortest`.
std::optional<cv::Point2f> outwardNormal(cv::Point2f a, cv::Point2f b, cv::Point2f centre, float shortest)
{
    cv::Point2f normal(b.y - a.y, a.x - b.x);
    const float length = std::hypot(normal.x, normal.y);
    if (length < shortest)
        return std::nullopt;
    normal *= 1.0f / length;
    if ((centre - (a + b) * 0.5f).dot(normal) > 0)
        normal = -normal;
    return normal;
}

// The picture with its long side reduced to `longSide`, or to the nearest
// whole fraction of its size when `wholeFactor` is set: averaging whole
// blocks of pixels is several times faster, which a frame needs.
cv::Mat reduced(const cv::Mat& bgr, int longSide, bool wholeFactor = false)
{
    const double longest = std::max(bgr.cols, bgr.rows);
    double scale = std::min(1.0, longSide / longest);
    if (wholeFactor && scale < 1)
        scale = 1.0 / std::max(1.0, std::round(longest / longSide));
    if (scale >= 1)
        return bgr;
    cv::Mat small;
    cv::resize(bgr, small, cv::Size(), scale, scale, cv::INTER_AREA);
    return small;
}

// What every candidate is measured against, made once per image.
struct Scene {
    cv::Mat colour;   // BGR of the working size
    cv::Mat smooth;   // grey, blurred: the levels each side is read from
    cv::Mat edges;    // edges down to a little above the picture's own noise
    cv::Mat nearEdges;  // those widened by two pixels each way
    double noise = 1; // typical difference between neighbouring levels of `smooth` where nothing is drawn

    // A difference in levels that is not noise.
    double step() const { return std::max(3.0, 2.5 * noise); }
    // How far either side of an outline its levels are read.
    float sideOffset() const { return std::max(2.0f, static_cast<float>(std::max(smooth.cols, smooth.rows)) / 150.0f); }
};

struct Candidate {
    std::array<cv::Point2f, 4> corners;  // TL, TR, BR, BL in pixels of the work image
    double area = 0;                     // pixels²
    double fill = 0;                     // the share of it the traced shape covers
    std::vector<cv::Point> outline;      // the traced shape, until the corners are refined
    float confidence = 0;
    bool brighterInside = false;  // paper on a desk, rather than a dark box on paper
    double contrast = 0;          // of its weakest edge, in grey levels
    double support = 0;           // of its weakest edge: the share of it that lies on a seen edge
    double consistency = 0;       // of its weakest edge: the share of it that is lighter (or darker) on the inside
    double sharpness = 0;         // of its softest edge: the share of the step made close to it
    double depth = 0;             // of its shallowest edge: the share of it still darker (or lighter) well outside
    double medianStep = 0;        // of its weakest edge: the median of inside minus outside, in grey levels (with depth)
    double medianDepth = 0;       // of its shallowest edge: the median of inside minus the lightest well outside
    int measuredEdges = 0;        // edges not on the picture's border
    // Where an outline was completed past what its traced shape showed (a
    // sheet's corner under another sheet lying on it): these stretches of
    // its sides must be seen as edges.
    std::vector<std::pair<cv::Point2f, cv::Point2f>> completedSides;
    // Where a corner was placed past the picture's border, where the two
    // sides seen running out to it meet.
    bool cornerPastBorder = false;
};

// Clockwise from the corner nearest the image's top-left.
std::array<cv::Point2f, 4> ordered(std::array<cv::Point2f, 4> pts)
{
    const cv::Point2f centre = (pts[0] + pts[1] + pts[2] + pts[3]) * 0.25f;
    std::sort(pts.begin(), pts.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
        return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
    });
    const auto first = std::min_element(pts.begin(), pts.end(),
                                        [](const cv::Point2f& a, const cv::Point2f& b) { return a.x + a.y < b.x + b.y; });
    std::rotate(pts.begin(), first, pts.end());
    return pts;
}

std::array<cv::Point2f, 4> ordered(const std::vector<cv::Point>& quad)
{
    std::array<cv::Point2f, 4> pts;
    for (std::size_t i = 0; i < 4; ++i)
        pts[i] = cv::Point2f(static_cast<float>(quad[i].x), static_cast<float>(quad[i].y));
    return ordered(pts);
}

// The level of `smooth` at a point between pixels, read bilinearly; the point
// must lie at least a pixel inside the picture.
double levelAt(const cv::Mat& smooth, cv::Point2f p)
{
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    const double fx = p.x - static_cast<float>(x);
    const double fy = p.y - static_cast<float>(y);
    const auto* row = smooth.ptr<std::uint8_t>(y);
    const auto* next = smooth.ptr<std::uint8_t>(y + 1);
    return (row[x] * (1 - fx) + row[x + 1] * fx) * (1 - fy) + (next[x] * (1 - fx) + next[x + 1] * fx) * fy;
}

bool readable(const cv::Mat& smooth, cv::Point2f p)
{
    return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(smooth.cols - 1) && p.y < static_cast<float>(smooth.rows - 1);
}

// How well each of the four sides stands out, read at points along it: the
// level just inside minus just outside, and whether an edge was seen there.
// A page on a desk is lighter inside all round, along nearly all of each
// side; a shape that runs on into the desk, a fold, a shadow's soft border or
// an outline that cuts through a printed background fails on at least one
// side. A side on the picture's border has nothing outside to compare: it
// neither helps nor hurts. `depth` is measured only when asked for.
void measureSides(const Scene& scene, Candidate& c, bool withDepth)
{
    constexpr int kSamples = 40;
    const cv::Mat& smooth = scene.smooth;
    const cv::Point2f centre = (c.corners[0] + c.corners[1] + c.corners[2] + c.corners[3]) * 0.25f;
    const float offset = scene.sideOffset();
    const double step = scene.step();
    struct Side {
        double mean = 0;
        double lighter = 0;
        double darker = 0;
        double support = 0;
        double sharpness = 1;
        double deep = 0;
        double medianStep = 0;
        double medianDepth = 0;
    };
    std::array<Side, 4> sides;
    std::array<bool, 4> measured{};
    double total = 0;
    c.measuredEdges = 0;
    for (std::size_t e = 0; e < 4; ++e) {
        const cv::Point2f a = c.corners[e];
        const cv::Point2f b = c.corners[(e + 1) % 4];
        const auto outwards = outwardNormal(a, b, centre, 4);
        if (!outwards)
            return;
        const cv::Point2f normal = *outwards;
        int count = 0;
        Side side;
        std::vector<double> sharpness;
        std::vector<double> steps, depths;
        for (int s = 0; s < kSamples; ++s) {
            const cv::Point2f p = a + (b - a) * (0.06f + 0.88f * static_cast<float>(s) / (kSamples - 1));  // away from the corners
            const cv::Point2f in = p - normal * offset;
            const cv::Point2f out = p + normal * offset;
            if (!readable(smooth, in) || !readable(smooth, out) || !readable(smooth, p))
                continue;
            const double inside = levelAt(smooth, in);
            const double d = inside - levelAt(smooth, out);
            side.mean += d;
            side.lighter += d > step ? 1 : 0;
            side.darker += d < -step ? 1 : 0;
            side.support += scene.nearEdges.at<std::uint8_t>(cv::Point(p)) ? 1 : 0;
            ++count;
            // A surface goes on beyond a page's side; past the thin ink of
            // a printed rule or a row of text lies paper again.
            if (withDepth) {
                double beyondLightest = -1, beyondDarkest = 256;
                for (const float far : {2.0f, 3.0f, 4.0f}) {
                    const cv::Point2f q = p + normal * (far * offset);
                    if (!readable(smooth, q)) {
                        beyondLightest = 256;
                        beyondDarkest = -1;
                        break;
                    }
                    const double beyond = levelAt(smooth, q);
                    beyondLightest = std::max(beyondLightest, beyond);
                    beyondDarkest = std::min(beyondDarkest, beyond);
                }
                side.deep += (d > 0 ? beyondLightest < inside - step : beyondDarkest > inside + step) ? 1 : 0;
                steps.push_back(d);
                depths.push_back(d > 0 ? inside - beyondLightest : inside - beyondDarkest);
            }
            // How much of the step is made close to the side: most of it at
            // a page's cut edge, little at a shadow's soft border.
            const float near = std::max(1.0f, offset / 3);
            const cv::Point2f farIn = p - normal * (2.0f * offset);
            const cv::Point2f farOut = p + normal * (2.0f * offset);
            if (std::abs(d) > step && readable(smooth, farIn) && readable(smooth, farOut)) {
                const double wide = levelAt(smooth, farIn) - levelAt(smooth, farOut);
                const double narrow = levelAt(smooth, p - normal * near) - levelAt(smooth, p + normal * near);
                if (std::abs(wide) > step)
                    sharpness.push_back(narrow / wide);
            }
        }
        if (sharpness.size() >= kSamples / 4) {
            std::nth_element(sharpness.begin(), sharpness.begin() + static_cast<std::ptrdiff_t>(sharpness.size() / 2), sharpness.end());
            side.sharpness = sharpness[sharpness.size() / 2];
        }
        if (count < kSamples / 3)
            continue;
        const auto medianOf = [](std::vector<double>& v) {
            if (v.empty())
                return 0.0;
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        side.medianStep = medianOf(steps);
        side.medianDepth = medianOf(depths);
        side.mean /= count;
        side.lighter /= count;
        side.darker /= count;
        side.support /= count;
        side.deep /= count;
        sides[e] = side;
        measured[e] = true;
        total += side.mean;
        ++c.measuredEdges;
    }
    if (c.measuredEdges == 0)
        return;
    const int sign = total > 0 ? 1 : -1;
    c.brighterInside = sign > 0;
    c.contrast = c.support = c.consistency = c.sharpness = c.depth = c.medianStep = c.medianDepth = 1e9;
    for (std::size_t e = 0; e < 4; ++e) {
        if (!measured[e])
            continue;
        const Side& side = sides[e];
        c.contrast = std::min(c.contrast, side.mean * sign);
        c.support = std::min(c.support, side.support);
        c.consistency = std::min(c.consistency, sign > 0 ? side.lighter : side.darker);
        c.sharpness = std::min(c.sharpness, side.sharpness);
        c.depth = std::min(c.depth, side.deep);
        c.medianStep = std::min(c.medianStep, side.medianStep * sign);
        c.medianDepth = std::min(c.medianDepth, side.medianDepth * sign);
    }
    c.contrast = std::max(0.0, c.contrast);
}

// The corners where neighbouring sides' lines (direction, point) meet; a
// corner stays where it was when its lines are parallel or would move it
// `limit(corner)` or more: then the fit went astray.
template <typename Limit>
std::array<cv::Point2f, 4> meetings(const std::array<cv::Vec4f, 4>& lines, const std::array<cv::Point2f, 4>& c, Limit limit)
{
    std::array<cv::Point2f, 4> out = c;
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Vec4f& l1 = lines[(i + 3) % 4];  // the side ending at corner i
        const cv::Vec4f& l2 = lines[i];            // the side starting there
        const float det = l1[0] * l2[1] - l1[1] * l2[0];
        if (std::abs(det) < 1e-6f)
            continue;
        const float t = ((l2[2] - l1[2]) * l2[1] - (l2[3] - l1[3]) * l2[0]) / det;
        const cv::Point2f p(l1[2] + l1[0] * t, l1[3] + l1[1] * t);
        if (cv::norm(p - c[i]) < limit(i))
            out[i] = p;
    }
    return out;
}

// Straightens each side: a line fitted through the outline's points along it,
// corners where neighbouring lines meet. Sub-pixel corners, and a rounded or
// clipped corner no longer pulls its vertex inwards. Points on the picture's
// border (`size`) are where the frame cut the shape off, not its sides.
std::array<cv::Point2f, 4> refined(const std::vector<cv::Point>& contour, const std::array<cv::Point2f, 4>& c, cv::Size size)
{
    std::array<cv::Vec4f, 4> lines;
    for (std::size_t e = 0; e < 4; ++e) {
        const cv::Point2f a = c[e];
        const cv::Point2f b = c[(e + 1) % 4];
        const cv::Point2f d = b - a;
        const float length2 = d.dot(d);
        if (length2 < 16)
            return c;
        const float reach = std::max(2.0f, std::sqrt(length2) * 0.02f);
        std::vector<cv::Point2f> along;
        for (const auto& q : contour) {
            if (q.x <= 1 || q.y <= 1 || q.x >= size.width - 2 || q.y >= size.height - 2)
                continue;
            const cv::Point2f p(static_cast<float>(q.x), static_cast<float>(q.y));
            const float t = (p - a).dot(d) / length2;
            if (t < 0.1f || t > 0.9f)
                continue;
            const cv::Point2f foot = a + d * t;
            if (cv::norm(p - foot) <= reach)
                along.push_back(p);
        }
        if (along.size() < 2)
            lines[e] = cv::Vec4f(d.x, d.y, a.x, a.y);
        else
            cv::fitLine(along, lines[e], cv::DIST_HUBER, 0, 0.01, 0.01);
    }
    return meetings(lines, c, [&](std::size_t i) { return 0.05 * cv::norm(c[(i + 1) % 4] - c[(i + 3) % 4]); });
}

// Moves each side onto the strongest step in levels within a few pixels of
// it: a line fitted through those steps, corners where neighbouring lines
// meet. An outline traced from a threshold or a widened edge lies a pixel or
// two beside the true edge; this puts it on it.
std::array<cv::Point2f, 4> snapped(const Scene& scene, const std::array<cv::Point2f, 4>& c, int widen = 1)
{
    constexpr int kSamples = 48;
    const cv::Mat& smooth = scene.smooth;
    const cv::Rect frame(1, 1, smooth.cols - 2, smooth.rows - 2);
    const int reach = widen * std::max(2, std::max(smooth.cols, smooth.rows) / 150);
    const double step = scene.step();
    const cv::Point2f centre = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    std::array<cv::Vec4f, 4> lines;
    for (std::size_t e = 0; e < 4; ++e) {
        const cv::Point2f a = c[e];
        const cv::Point2f b = c[(e + 1) % 4];
        const auto outwards = outwardNormal(a, b, centre, 8);
        if (!outwards)
            return c;
        const cv::Point2f normal = *outwards;
        std::vector<cv::Point2f> steps;
        for (int s = 0; s < kSamples; ++s) {
            const cv::Point2f p = a + (b - a) * (0.08f + 0.84f * static_cast<float>(s) / (kSamples - 1));
            // Where a side runs out past the picture's border, nothing of it
            // is seen: what lies nearest it inside is the border or the page.
            if (!frame.contains(p))
                continue;
            double best = 0;
            cv::Point2f at;
            for (int k = -reach; k <= reach; ++k) {
                const cv::Point2f q = p + normal * static_cast<float>(k);
                const cv::Point in = q - normal;
                const cv::Point out = q + normal;
                if (!frame.contains(in) || !frame.contains(out))
                    continue;
                const double g = std::abs(static_cast<double>(smooth.at<std::uint8_t>(in)) - smooth.at<std::uint8_t>(out));
                if (g > best) {
                    best = g;
                    at = q;
                }
            }
            if (best >= step)
                steps.push_back(at);
        }
        if (steps.size() < kSamples / 3)
            lines[e] = cv::Vec4f(b.x - a.x, b.y - a.y, a.x, a.y);  // too little to go on: the side stays
        else
            cv::fitLine(steps, lines[e], cv::DIST_HUBER, 0, 0.01, 0.01);
    }
    return meetings(lines, c, [&](std::size_t) { return 3.0 * reach; });
}

double cornerDistance(const Candidate& a, const Candidate& b)
{
    double d = 0;
    for (std::size_t i = 0; i < 4; ++i)
        d = std::max(d, static_cast<double>(cv::norm(a.corners[i] - b.corners[i])));
    return d;
}

// The outline with the corners `quad` of the traced shape `contour`.
Candidate tracedOutline(const std::vector<cv::Point>& quad, const std::vector<cv::Point>& contour)
{
    Candidate c;
    c.corners = ordered(quad);
    c.outline = contour;
    std::vector<cv::Point2f> corners(c.corners.begin(), c.corners.end());
    c.area = cv::contourArea(corners);
    return c;
}

// The sheets a shape of two or more overlapping ones holds: three corners
// of a sheet in a row along its outline, the fourth where the sides leaving
// them meet inside the shape. The top sheet's hidden corner lies on the
// sheet under it, where its sides are seen as the edge it makes there;
// the under sheet's lies beneath the top one, where nothing shows it.
void addCompletedSheets(const std::vector<cv::Point>& contour, double imageArea, std::vector<Candidate>& out)
{
    std::vector<cv::Point> poly;
    cv::approxPolyDP(contour, poly, 0.012 * cv::arcLength(contour, true), true);
    const int n = static_cast<int>(poly.size());
    if (n < 5 || n > 10)
        return;
    const double orientation = cv::contourArea(poly, true) > 0 ? 1 : -1;
    const auto at = [&](int i) { return cv::Point2f(poly[static_cast<std::size_t>(((i % n) + n) % n)]); };
    const auto convexAt = [&](int i) {
        const cv::Point2f u = at(i) - at(i - 1), v = at(i + 1) - at(i);
        return (u.x * v.y - u.y * v.x) * orientation > 0;
    };
    for (int i = 0; i < n; ++i) {
        if (!convexAt(i) || !convexAt(i + 1) || !convexAt(i + 2))
            continue;
        const cv::Point2f p = at(i - 1), a = at(i), b = at(i + 1), c = at(i + 2), q = at(i + 3);
        const auto d1 = p - a, d2 = q - c;
        const float det = d1.x * d2.y - d1.y * d2.x;
        if (std::abs(det) < 1e-3f * static_cast<float>(cv::norm(d1) * cv::norm(d2)))
            continue;
        const float t = ((c.x - a.x) * d2.y - (c.y - a.y) * d2.x) / det;
        const float u = ((c.x - a.x) * d1.y - (c.y - a.y) * d1.x) / det;
        // Past the ends of both sides seen: the corner lies inside the shape.
        if (t < 0.9f || u < 0.9f || t > 4 || u > 4)
            continue;
        const cv::Point2f fourth = a + d1 * t;
        const std::vector<cv::Point> quad{cv::Point(a), cv::Point(b), cv::Point(c), cv::Point(cvRound(fourth.x), cvRound(fourth.y))};
        if (!cv::isContourConvex(quad) || cv::contourArea(quad) < imageArea * 0.04)
            continue;
        Candidate sheet = tracedOutline(quad, contour);
        sheet.fill = 1;
        sheet.completedSides = {{p, fourth}, {q, fourth}};
        out.push_back(sheet);
    }
}

// Where the line through `p` along `d` meets the line through `q` along `e`;
// none when they are nearly parallel.
std::optional<cv::Point2f> meeting(cv::Point2f p, cv::Point2f d, cv::Point2f q, cv::Point2f e)
{
    const float det = d.x * e.y - d.y * e.x;
    if (std::abs(det) < 1e-6f * std::max(1.0f, d.dot(d) * e.dot(e)))
        return std::nullopt;
    const float t = ((q.x - p.x) * e.y - (q.y - p.y) * e.x) / det;
    return p + d * t;
}

// Which side of the picture's border (`size`) a traced point lies on: 0
// left, 1 top, 2 right, 3 bottom; -1 off it.
int borderSideOf(const cv::Point& p, cv::Size size)
{
    if (p.x <= 1)
        return 0;
    if (p.y <= 1)
        return 1;
    if (p.x >= size.width - 2)
        return 2;
    return p.y >= size.height - 2 ? 3 : -1;
}

// The stretches of a contour off the picture's border, in order round it,
// each with the border's points at its ends; none when it does not touch
// the border.
std::vector<std::vector<cv::Point>> stretchesOffTheBorder(const std::vector<cv::Point>& contour, cv::Size size)
{
    const std::size_t n = contour.size();
    std::size_t first = 0;
    while (first < n && borderSideOf(contour[first], size) < 0)
        ++first;
    std::vector<std::vector<cv::Point>> stretches;
    if (first == n)
        return stretches;
    std::vector<cv::Point> stretch;
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t at = (first + k) % n;
        if (borderSideOf(contour[at], size) < 0) {
            if (stretch.empty())
                stretch.push_back(contour[(first + k - 1) % n]);
            stretch.push_back(contour[at]);
            continue;
        }
        if (stretch.empty())
            continue;
        stretch.push_back(contour[at]);
        stretches.push_back(std::move(stretch));
        stretch.clear();
    }
    return stretches;
}

// The sides of a stretch of a traced shape between two points on the
// picture's border (on its side `side`, or on any when -1): where the shape
// leaves the border in small steps (the surface's grain along the cut), the
// sides start at the last of them; the stretch is then simplified to at most
// `most` points, no more coarsely than that takes. Empty when fewer than
// `least` points are left.
std::vector<cv::Point> sidesFromTheBorder(const std::vector<cv::Point>& seen, cv::Size size, int side, double perimeter,
                                          std::size_t least, std::size_t most)
{
    const auto fromBorder = [&](const cv::Point& p) {
        switch (side) {
        case 0: return p.x;
        case 1: return p.y;
        case 2: return size.width - 1 - p.x;
        case 3: return size.height - 1 - p.y;
        default: return std::min({p.x, p.y, size.width - 1 - p.x, size.height - 1 - p.y});
        }
    };
    const auto onTheBorder = [&](const cv::Point& p) {
        const int on = borderSideOf(p, size);
        return side < 0 ? on >= 0 : on == side;
    };
    const int near = std::max(3, std::max(size.width, size.height) / 50);
    std::size_t first = 0, last = seen.size() - 1;
    for (std::size_t k = 0; k < seen.size() && fromBorder(seen[k]) <= near; ++k)
        first = onTheBorder(seen[k]) ? k : first;
    for (std::size_t k = seen.size() - 1; k > first && fromBorder(seen[k]) <= near; --k)
        last = onTheBorder(seen[k]) ? k : last;
    const std::vector<cv::Point> trimmed(seen.begin() + static_cast<std::ptrdiff_t>(first),
                                         seen.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    std::vector<cv::Point> poly;
    if (trimmed.size() < least)
        return poly;
    for (const double eps : {0.01, 0.015, 0.02}) {
        cv::approxPolyDP(trimmed, poly, eps * perimeter, false);
        if (poly.size() <= most)
            break;
    }
    return poly;
}

// The outline `quad` of a page the frame cuts off, traced as `contour`,
// with a corner placed past the border; none when it is not convex.
void addCutOutline(const std::vector<cv::Point>& quad, const std::vector<cv::Point>& contour, std::vector<Candidate>& out)
{
    if (!cv::isContourConvex(quad))
        return;
    Candidate c = tracedOutline(quad, contour);
    if (c.area <= 0)
        return;
    c.fill = std::clamp(cv::contourArea(contour) / c.area, 0.0, 1.0);
    c.cornerPastBorder = true;
    out.push_back(c);
}

// A page with a corner past the picture's edge traces a shape cut off
// there: a run along one side of the picture's border, and from its ends the
// page's outline, three corners and the two sides running out to the border.
// The page's corner is where those two sides meet beyond it. When all of one
// side of the page lies past the border, nothing places it: no corner is
// added then.
void addCornerPastTheBorder(const std::vector<cv::Point>& contour, cv::Size size, std::vector<Candidate>& out)
{
    const auto borderSide = [&](const cv::Point& p) { return borderSideOf(p, size); };
    const auto beyond = [&](const cv::Point2f& p, int side) {
        switch (side) {
        case 0: return p.x < 0;
        case 1: return p.y < 0;
        case 2: return p.x > static_cast<float>(size.width - 1);
        default: return p.y > static_cast<float>(size.height - 1);
        }
    };
    const std::size_t n = contour.size();
    const double perimeter = cv::arcLength(contour, true);
    std::size_t start = 0;
    while (start < n && borderSide(contour[start]) >= 0)
        ++start;
    if (start == n || std::none_of(contour.begin(), contour.end(), [&](const cv::Point& p) { return borderSide(p) >= 0; }))
        return;
    // The outline seen, from one end of the cut to the other: three corners
    // between the two sides running out to the border.
    const auto addFrom = [&](const std::vector<cv::Point>& seen, double elsewhere) {
        if (seen.size() < 5 || elsewhere > 0.05 * perimeter)
            return;
        const int side = borderSide(seen.front());
        if (side < 0 || borderSide(seen.back()) != side)
            return;
        const auto poly = sidesFromTheBorder(seen, size, side, perimeter, 5, 5);
        if (poly.size() != 5)
            return;
        const auto at = [&](std::size_t i) { return cv::Point2f(poly[i]); };
        const auto corner = meeting(at(0), at(1) - at(0), at(4), at(3) - at(4));
        if (!corner || !beyond(*corner, side))
            return;
        addCutOutline({poly[1], poly[2], poly[3], cv::Point(cvRound(corner->x), cvRound(corner->y))}, contour, out);
    };
    // The longest stretch off the border, any other being a speck of the
    // surface touching it.
    {
        const auto stretches = stretchesOffTheBorder(contour, size);
        std::size_t longest = 0;
        for (std::size_t k = 1; k < stretches.size(); ++k)
            longest = stretches[k].size() > stretches[longest].size() ? k : longest;
        double elsewhere = 0;
        for (std::size_t k = 0; k < stretches.size(); ++k)
            elsewhere += k == longest ? 0 : cv::arcLength(stretches[k], false);
        if (!stretches.empty())
            addFrom(stretches[longest], elsewhere);
    }
    // All but the longest run along one side of the border: the outline
    // may touch the border briefly elsewhere, where another of the page's
    // corners comes close to it.
    std::size_t runFirst = 0, runLast = 0;
    double longest = -1;
    for (std::size_t k = 0; k < n;) {
        const int on = borderSide(contour[(start + k) % n]);
        if (on < 0) {
            ++k;
            continue;
        }
        const std::size_t from = k;
        while (k < n && borderSide(contour[(start + k) % n]) == on)
            ++k;
        const double extent = cv::norm(contour[(start + from) % n] - contour[(start + k - 1) % n]);
        if (extent > longest) {
            longest = extent;
            runFirst = (start + from) % n;
            runLast = (start + k - 1) % n;
        }
    }
    std::vector<cv::Point> seen;
    double elsewhere = 0;
    bool touches = false;
    for (std::size_t k = runLast;; k = (k + 1) % n) {
        if (!seen.empty() && k != runFirst && borderSide(contour[k]) >= 0) {
            touches = true;
            if (borderSide(seen.back()) >= 0)
                elsewhere += cv::norm(contour[k] - seen.back());
        }
        seen.push_back(contour[k]);
        if (k == runFirst)
            break;
    }
    if (touches)  // else the same stretch as above
        addFrom(seen, elsewhere);
}

// A page with two corners past two of the picture's borders traces a shape
// the frame cuts off along two runs of the border: between them the two
// stretches of its outline seen, four sides in all, each partly (one
// stretch may be a side alone, cutting across a corner of the picture).
// The corners out are where the sides running out to a run meet beyond the
// border. (A page with one corner past one border is addCornerPastTheBorder's;
// one with a whole side past it shows nothing that places that side.)
void addCornersCutByTheFrame(const std::vector<cv::Point>& contour, cv::Size size, std::vector<Candidate>& out)
{
    const auto outside = [&](const cv::Point2f& p) {
        return p.x < 0 || p.y < 0 || p.x > static_cast<float>(size.width - 1)
               || p.y > static_cast<float>(size.height - 1);
    };
    const double perimeter = cv::arcLength(contour, true);
    // The stretches off the border; any short one is a speck of the surface.
    std::vector<std::vector<cv::Point>> stretches;
    double elsewhere = 0;
    for (auto& stretch : stretchesOffTheBorder(contour, size)) {
        const double length = cv::arcLength(stretch, false);
        if (length >= 0.03 * perimeter)
            stretches.push_back(std::move(stretch));
        else
            elsewhere += length;
    }
    if (stretches.size() != 2 || elsewhere > 0.05 * perimeter)
        return;
    std::vector<std::vector<cv::Point2f>> polylines;  // each stretch's sides, its ends at the border
    std::size_t sides = 0;
    for (const auto& seen : stretches) {
        const auto poly = sidesFromTheBorder(seen, size, -1, perimeter, 3, 4);
        if (poly.size() < 2 || poly.size() > 4)
            return;
        sides += poly.size() - 1;
        polylines.emplace_back(poly.begin(), poly.end());
    }
    if (sides != 4)
        return;
    // The corners seen, and beyond each run of the border the corner where
    // the sides either side of it meet.
    std::vector<cv::Point> quad;
    for (std::size_t k = 0; k < polylines.size(); ++k) {
        const auto& here = polylines[k];
        for (std::size_t i = 1; i + 1 < here.size(); ++i)
            quad.emplace_back(cvRound(here[i].x), cvRound(here[i].y));
        const auto& next = polylines[(k + 1) % polylines.size()];
        const cv::Point2f end = here.back(), start = next.front();
        const auto corner = meeting(end, end - here[here.size() - 2], start, next[1] - start);
        if (!corner || !outside(*corner))
            return;
        quad.emplace_back(cvRound(corner->x), cvRound(corner->y));
    }
    if (quad.size() == 4)
        addCutOutline(quad, contour, out);
}

void collect(const cv::Mat& binary, std::vector<Candidate>& out)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    const double imageArea = static_cast<double>(binary.cols) * binary.rows;
    for (const auto& contour : contours) {
        const double contourArea = cv::contourArea(contour);
        if (contourArea < imageArea * 0.02)
            continue;
        // The outline itself first; its hull only when a corner is broken.
        std::vector<cv::Point> quad;
        auto fourCorners = [&](const std::vector<cv::Point>& shape) {
            const double perimeter = cv::arcLength(shape, true);
            for (double eps = 0.015; eps <= 0.06; eps += 0.01) {
                cv::approxPolyDP(shape, quad, eps * perimeter, true);
                if (quad.size() <= 4)
                    break;
            }
            return quad.size() == 4 && cv::isContourConvex(quad);
        };
        // Ahead of the completed sheets: the same corner completed there
        // lies past the border, where no edge is seen.
        addCornerPastTheBorder(contour, binary.size(), out);
        addCornersCutByTheFrame(contour, binary.size(), out);
        addCompletedSheets(contour, imageArea, out);
        if (!fourCorners(contour)) {
            std::vector<cv::Point> hull;
            cv::convexHull(contour, hull);
            if (!fourCorners(hull))
                continue;
        }
        Candidate c = tracedOutline(quad, contour);
        if (c.area <= 0)
            continue;
        c.fill = std::clamp(contourArea / c.area, 0.0, 1.0);
        out.push_back(c);
    }
}

// Keeps the first of outlines whose corners are all within `distance`; it
// keeps a corner placed past the border by any of them.
std::vector<Candidate> distinct(const std::vector<Candidate>& all, double distance)
{
    std::vector<Candidate> kept;
    for (const auto& c : all) {
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const Candidate& k) { return cornerDistance(k, c) < distance; });
        if (same == kept.end())
            kept.push_back(c);
        else
            same->cornerPastBorder = same->cornerPastBorder || c.cornerPastBorder;
    }
    return kept;
}

// The level below which `fraction` of the 8-bit values lie (or of those
// where `mask` is set).
double percentile(const cv::Mat& values, double fraction, const cv::Mat& mask = {})
{
    std::array<std::size_t, 256> histogram{};
    std::size_t count = 0;
    for (int y = 0; y < values.rows; ++y) {
        const auto* row = values.ptr<std::uint8_t>(y);
        const auto* keep = mask.empty() ? nullptr : mask.ptr<std::uint8_t>(y);
        for (int x = 0; x < values.cols; ++x)
            if (!keep || keep[x]) {
                ++histogram[row[x]];
                ++count;
            }
    }
    if (count == 0)
        return 0;
    const auto rank = static_cast<std::size_t>(static_cast<double>(count - 1) * fraction);
    std::size_t below = 0;
    for (std::size_t level = 0; level < histogram.size(); ++level) {
        below += histogram[level];
        if (below > rank)
            return static_cast<double>(level);
    }
    return 255;
}

double median(const cv::Mat& values) { return percentile(values, 0.5); }

// The picture's levels (`grey`, of `colour`) and the edges in them, found
// at `edgeScale` times the thresholds the picture's own texture sets.
Scene sceneOf(const cv::Mat& colour, const cv::Mat& grey, double edgeScale = 1.0)
{
    Scene scene;
    scene.colour = colour;
    cv::GaussianBlur(grey, scene.smooth, cv::Size(5, 5), 0);
    // The picture's own noise: most neighbouring pixels two apart show
    // nothing but it (and grain, and the slow fall of light).
    cv::Mat difference;
    cv::absdiff(scene.smooth(cv::Rect(0, 0, scene.smooth.cols - 2, scene.smooth.rows)),
                scene.smooth(cv::Rect(2, 0, scene.smooth.cols - 2, scene.smooth.rows)), difference);
    scene.noise = std::max(0.5, median(difference));
    // Edges down to a few times that noise, whatever the picture's brightness.
    cv::Mat gx, gy, magnitude;
    cv::Sobel(scene.smooth, gx, CV_16S, 1, 0);
    cv::Sobel(scene.smooth, gy, CV_16S, 0, 1);
    cv::Mat ax, ay;
    cv::convertScaleAbs(gx, ax);
    cv::convertScaleAbs(gy, ay);
    cv::add(ax, ay, magnitude);
    const double typical = std::max(2.0, median(magnitude));
    cv::Canny(gx, gy, scene.edges, std::max(5.0, 1.6 * edgeScale * typical), std::max(10.0, 3.2 * edgeScale * typical));
    cv::dilate(scene.edges, scene.nearEdges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    return scene;
}

Scene sceneOf(const cv::Mat& colour)
{
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    return sceneOf(colour, grey);
}

// Where a document is held: the middle of the picture.
cv::Rect middleOf(const cv::Mat& image)
{
    return {image.cols * 3 / 10, image.rows * 3 / 10, std::max(1, image.cols * 2 / 5), std::max(1, image.rows * 2 / 5)};
}

// Paper in the middle: its lighter quarter. Text, pictures and whatever a page
// leaves uncovered there are darker.
cv::Mat lightestInMiddle(const cv::Mat& levels)
{
    const cv::Mat middle = levels(middleOf(levels));
    return middle >= percentile(middle, 0.75);
}

// The connected piece of `binary` that covers most of the middle's paper
// (`paper`, of the middle's size), or nothing.
cv::Mat pieceAtMiddle(const cv::Mat& binary, const cv::Mat& paper)
{
    cv::Mat labels;
    cv::connectedComponents(binary, labels, 4, CV_32S);
    const cv::Rect middle = middleOf(binary);
    std::vector<int> votes;
    for (int y = 0; y < middle.height; ++y)
        for (int x = 0; x < middle.width; ++x) {
            const int label = labels.at<int>(middle.y + y, middle.x + x);
            if (label <= 0 || !paper.at<std::uint8_t>(y, x))
                continue;
            if (static_cast<int>(votes.size()) <= label)
                votes.resize(static_cast<std::size_t>(label) + 1, 0);
            ++votes[static_cast<std::size_t>(label)];
        }
    if (votes.empty())
        return {};
    const int chosen = static_cast<int>(std::max_element(votes.begin(), votes.end()) - votes.begin());
    return labels == chosen;
}

// How far each pixel's colour (CIELAB) lies from the paper's, the colour
// of the lighter part of the middle (`paperMask`, of the middle's size).
struct PaperDistance {
    cv::Mat distance;
    cv::Mat paperMask;
};

PaperDistance distanceFromPaper(const cv::Mat& colour)
{
    cv::Mat lab;
    cv::cvtColor(colour, lab, cv::COLOR_BGR2Lab);
    cv::GaussianBlur(lab, lab, cv::Size(5, 5), 0);
    const cv::Rect middle = middleOf(lab);
    std::vector<cv::Mat> channels;
    cv::split(lab, channels);
    PaperDistance out;
    out.paperMask = lightestInMiddle(channels[0]);
    const cv::Scalar paper = cv::mean(lab(middle), out.paperMask);
    cv::Mat distance;
    cv::absdiff(lab, paper, distance);
    std::vector<cv::Mat> d;
    cv::split(distance, d);
    cv::addWeighted(d[0], 0.5, d[1], 1.0, 0, out.distance);  // lightness counts half: the light falls unevenly
    cv::add(out.distance, d[2], out.distance);
    return out;
}

// The paper's colour region around the picture's centre: lightness and
// colour near those of the lighter part of the middle, cut off from what
// lies beyond at its narrow necks.
cv::Mat paperColourRegion(const Scene& scene)
{
    const auto [distance, paperMask] = distanceFromPaper(scene.colour);
    const cv::Rect middle = middleOf(distance);
    // As far from the paper's colour as the paper itself strays, with room to spare.
    cv::Mat region = distance <= std::max(8.0, 3.5 * percentile(distance(middle), 0.9, paperMask));
    const int neck = std::max(3, std::max(region.cols, region.rows) / 90) | 1;
    cv::morphologyEx(region, region, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(neck, neck)));
    return pieceAtMiddle(region, paperMask);
}

// The band along the picture's border, a twentieth of its short side wide:
// the surface, wherever on it the page lies.
cv::Mat borderBand(cv::Size size)
{
    const int width = std::max(2, std::min(size.width, size.height) / 20);
    cv::Mat band(size, CV_8U, cv::Scalar(255));
    band(cv::Rect(width, width, std::max(1, size.width - 2 * width), std::max(1, size.height - 2 * width))).setTo(0);
    return band;
}

// The paper's region cut from a surface of nearly its colour, and what the
// surface looks like.
struct SurfaceCut {
    std::vector<cv::Mat> pieces;  // the paper's region, cut at necks of every width
    cv::Mat distance;             // each pixel's distance from the paper's colour
    double nearest = 0;           // the distances the surface shows, most of them between these
    double farthest = 0;
};

// The paper's colour region around the picture's centre, cut from the
// surface halfway between the paper's colour and the surface's own, as the
// band along the border shows it: a cloth or board whose colour is close to
// the paper's, but closer to itself than to the paper. Text and pictures on
// the page are filled in. Nothing when the surface is not told from the
// paper by more than the paper strays from itself.
SurfaceCut paperAgainstSurface(const cv::Mat& colour)
{
    const cv::Mat band = borderBand(colour.size());
    const auto [distance, paperMask] = distanceFromPaper(colour);
    const cv::Rect middle = middleOf(distance);
    const double paper = percentile(distance(middle), 0.9, paperMask);
    const double surface = percentile(distance, 0.5, band);
    if (surface < 2 * paper + 2)
        return {};
    SurfaceCut cut{{}, distance, percentile(distance, 0.05, band), percentile(distance, 0.95, band)};
    cv::Mat region = distance <= (paper + surface) / 2;
    const int longSide = std::max(region.cols, region.rows);
    const auto disc = [](int size) { return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size | 1, size | 1)); };
    // The page's text and rules closed over first, so that opening keeps the page whole.
    cv::morphologyEx(region, region, cv::MORPH_CLOSE, disc(std::max(3, longSide / 90)));
    // Opened ever wider: the surface's own paper-coloured parts (the ground
    // between a cloth's motifs, a board's light streaks) meet the page along
    // necks of every width.
    for (const int parts : {90, 40, 20}) {
        const int neck = std::max(3, longSide / parts);
        cv::Mat opened;
        cv::morphologyEx(region, opened, cv::MORPH_OPEN, disc(neck));
        cv::Mat piece = pieceAtMiddle(opened, paperMask);
        if (piece.empty())
            continue;
        std::vector<std::vector<cv::Point>> outer;
        cv::findContours(piece, outer, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        cv::Mat filled = cv::Mat::zeros(piece.size(), CV_8U);
        cv::drawContours(filled, outer, -1, cv::Scalar(255), cv::FILLED);
        // Its border evened out: the cut through a weave or grain is ragged.
        cv::GaussianBlur(filled, filled, cv::Size(0, 0), std::max(1.0, neck / 4.0));
        filled = filled > 127;
        cut.pieces.push_back(filled);
    }
    return cut;
}

// Whether the surface lies just beyond each of the outline's sides: a
// distance from the paper's colour that the surface shows, along most of
// each side. A picture printed across the page cuts the paper's region as
// straight as the page's side does, but past it lie the picture's colours.
bool surfaceBeyond(const Candidate& c, const SurfaceCut& cut, float offset)
{
    constexpr int kSamples = 24;
    const cv::Point2f centre = (c.corners[0] + c.corners[1] + c.corners[2] + c.corners[3]) * 0.25f;
    for (std::size_t e = 0; e < 4; ++e) {
        const cv::Point2f a = c.corners[e];
        const cv::Point2f b = c.corners[(e + 1) % 4];
        cv::Point2f normal(b.y - a.y, a.x - b.x);
        normal *= 1.0f / std::max(1.0f, std::hypot(normal.x, normal.y));
        if ((centre - (a + b) * 0.5f).dot(normal) > 0)
            normal = -normal;  // pointing outwards
        int seen = 0, surface = 0;
        for (int s = 0; s < kSamples; ++s) {
            const cv::Point2f p = a + (b - a) * (0.1f + 0.8f * static_cast<float>(s) / (kSamples - 1)) + normal * (2 * offset);
            if (!readable(cut.distance, p))
                continue;
            ++seen;
            const double d = cut.distance.at<std::uint8_t>(cv::Point(p));
            surface += d >= cut.nearest && d <= cut.farthest ? 1 : 0;
        }
        if (seen >= kSamples / 3 && surface < 0.6 * seen)  // fewer: a side on the picture's border
            return false;
    }
    return true;
}

// How like the paper each pixel is, as levels: white at the paper's colour,
// darker the further a colour strays from it. A page on a cloth as light as
// itself but tinted stands out here as it does not in grey.
cv::Mat paperLikeness(const cv::Mat& colour)
{
    cv::Mat likeness;
    distanceFromPaper(colour).distance.convertTo(likeness, CV_8U, -4.0, 255.0);
    return likeness;
}

// What the page's own outline encloses: the edge-free piece around the
// middle, bounded by the first closed ring of edges, however busy the
// surface beyond it.
cv::Mat enclosedByEdges(const Scene& scene)
{
    cv::Mat free;
    cv::dilate(scene.edges, free, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    cv::bitwise_not(free, free);
    cv::Mat piece = pieceAtMiddle(free, lightestInMiddle(scene.smooth));
    if (piece.empty())
        return piece;
    // Text and pictures on the page are holes of the piece; its outer outline is the page's.
    std::vector<std::vector<cv::Point>> outer;
    cv::findContours(piece, outer, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    cv::Mat filled = cv::Mat::zeros(piece.size(), CV_8U);
    cv::drawContours(filled, outer, -1, cv::Scalar(255), cv::FILLED);
    return filled;
}

// A straight run of edges: a page's side, or a part of one, in normal form
// about the picture's centre: the points p with n·(p − centre) = offset,
// n = (cos angle, sin angle), angle in [0, π).
struct StraightEdge {
    double angle = 0;
    double offset = 0;
    double length = 0;  // of the segments seen on it, in pixels
};

// Angle and offset of `b` given the same way round as `a`'s, so that the two
// can be compared and averaged: a line at nearly 0 is one at nearly π with
// its offset negated.
std::pair<double, double> alignedTo(const StraightEdge& a, const StraightEdge& b)
{
    if (b.angle - a.angle > std::numbers::pi / 2)
        return {b.angle - std::numbers::pi, -b.offset};
    if (a.angle - b.angle > std::numbers::pi / 2)
        return {b.angle + std::numbers::pi, -b.offset};
    return {b.angle, b.offset};
}

// Whether a segment of edge is a step between two areas, lighter on one
// side than on the other a good way out on both, as a page's side is
// against a table; the edges of a row of text or of a printed rule are not,
// as past their thin ink lies paper again.
bool isStep(const Scene& scene, const cv::Vec4i& segment)
{
    constexpr int kSamples = 12;
    const cv::Mat& smooth = scene.smooth;
    const cv::Point2f a(static_cast<float>(segment[0]), static_cast<float>(segment[1]));
    const cv::Point2f b(static_cast<float>(segment[2]), static_cast<float>(segment[3]));
    cv::Point2f normal(b.y - a.y, a.x - b.x);
    normal *= 1.0f / std::max(1.0f, std::hypot(normal.x, normal.y));
    const float offset = scene.sideOffset();
    const double step = scene.step();
    int steps = 0;
    for (int s = 0; s < kSamples; ++s) {
        const cv::Point2f p = a + (b - a) * ((static_cast<float>(s) + 0.5f) / kSamples);
        // Every distance out shows the same side lighter, and the step is
        // more than the picture's noise on average.
        int sign = 0;
        bool held = true;
        double total = 0;
        for (const float far : {1.0f, 2.0f, 3.0f, 4.0f}) {
            const cv::Point2f one = p + normal * (far * offset);
            const cv::Point2f other = p - normal * (far * offset);
            if (!readable(smooth, one) || !readable(smooth, other)) {
                held = false;
                break;
            }
            const double d = levelAt(smooth, one) - levelAt(smooth, other);
            const int now = d > scene.noise ? 1 : d < -scene.noise ? -1 : 0;
            if (now == 0 || (sign != 0 && now != sign)) {
                held = false;
                break;
            }
            sign = now;
            total += std::abs(d);
        }
        held = held && total / 4 > step;
        steps += held ? 1 : 0;
    }
    return steps >= kSamples / 2;
}

// The segments (x1, y1, x2, y2) of a picture of `size` that lie along one
// line merged into it, longest first and at most `most` of them. Segments
// are on one line when their angles are within `sameDegrees` and their
// offsets within `sameShare` of the picture's diagonal.
std::vector<StraightEdge> mergedLines(const std::vector<cv::Vec4f>& segments, cv::Size size, std::size_t most,
                                      double sameShare = 0.01, double sameDegrees = 2)
{
    const cv::Point2d centre(size.width / 2.0, size.height / 2.0);
    const double sameOffset = sameShare * std::hypot(size.width, size.height);
    const double kSameAngle = sameDegrees * std::numbers::pi / 180;
    std::vector<StraightEdge> lines;
    for (const auto& s : segments) {
        const cv::Point2d a(s[0], s[1]);
        const cv::Point2d d = cv::Point2d(s[2], s[3]) - a;
        const double length = std::hypot(d.x, d.y);
        if (length <= 0)
            continue;
        StraightEdge seen{std::atan2(d.x, -d.y), 0, length};  // the normal (−dy, dx)
        if (seen.angle < 0)
            seen.angle += std::numbers::pi;
        seen.offset = (a - centre).dot(cv::Point2d(std::cos(seen.angle), std::sin(seen.angle)));
        auto same = std::find_if(lines.begin(), lines.end(), [&](const StraightEdge& line) {
            const auto [angle, offset] = alignedTo(line, seen);
            return std::abs(angle - line.angle) < kSameAngle && std::abs(offset - line.offset) < sameOffset;
        });
        if (same == lines.end()) {
            lines.push_back(seen);
            continue;
        }
        const auto [angle, offset] = alignedTo(*same, seen);
        const double total = same->length + length;
        same->angle = (same->angle * same->length + angle * length) / total;
        same->offset = (same->offset * same->length + offset * length) / total;
        same->length = total;
        if (same->angle < 0) {
            same->angle += std::numbers::pi;
            same->offset = -same->offset;
        } else if (same->angle >= std::numbers::pi) {
            same->angle -= std::numbers::pi;
            same->offset = -same->offset;
        }
    }
    std::sort(lines.begin(), lines.end(), [](const StraightEdge& a, const StraightEdge& b) { return a.length > b.length; });
    if (lines.size() > most)
        lines.resize(most);
    return lines;
}

// The picture's long straight steps in level, the segments along one line
// merged, longest first and at most `most` of them; only those seen within
// `part` of the picture when given.
std::vector<StraightEdge> straightEdges(const Scene& scene, std::size_t most, std::optional<cv::Rect> part = std::nullopt)
{
    const cv::Mat& edges = scene.edges;
    const int shortSide = std::min(edges.cols, edges.rows);
    const cv::Rect within = part ? (*part & cv::Rect(0, 0, edges.cols, edges.rows)) : cv::Rect(0, 0, edges.cols, edges.rows);
    std::vector<cv::Vec4i> segments;
    if (within.empty())
        return {};
    cv::HoughLinesP(edges(within), segments, 1, std::numbers::pi / 180, std::max(12, shortSide / 12), shortSide / 10.0,
                    std::max(3, shortSide / 60));
    for (auto& s : segments)
        s += cv::Vec4i(within.x, within.y, within.x, within.y);
    std::erase_if(segments, [&](const cv::Vec4i& s) { return !isStep(scene, s); });
    return mergedLines(std::vector<cv::Vec4f>(segments.begin(), segments.end()), edges.size(), most);
}

// Where two straight edges cross, relative to the picture's centre; nothing
// when they are nearly parallel.
std::optional<cv::Point2d> crossing(const StraightEdge& a, const StraightEdge& b)
{
    const double ca = std::cos(a.angle), sa = std::sin(a.angle);
    const double cb = std::cos(b.angle), sb = std::sin(b.angle);
    const double det = ca * sb - sa * cb;
    if (std::abs(det) < 0.2)
        return std::nullopt;
    return cv::Point2d((a.offset * sb - b.offset * sa) / det, (ca * b.offset - cb * a.offset) / det);
}

// Whether an outline is lighter inside on all four sides by a faint but sure
// step: medians along each side, where grain, veins and noise cross some of
// its points either way, of the level inside minus outside and of the level
// inside minus the lightest well outside. A page on a white board or stone
// a few levels darker than the paper shows no more than this.
bool faintlyLighterInside(const Candidate& c, const Scene& scene)
{
    return c.brighterInside && c.measuredEdges == 4 && c.medianStep >= 2.5 * std::max(1.0, scene.noise)
           && c.medianDepth >= 1.5 * std::max(1.0, scene.noise);
}

// Two straight edges of a list, nearly parallel, on either side of the
// middle and far enough apart to be a page's opposite sides.
struct EdgePair {
    std::size_t first, second;  // indices into the list
    double angle;               // the first's
};

std::vector<EdgePair> oppositePairs(const Scene& scene, const std::vector<StraightEdge>& lines)
{
    const double shortSide = std::min(scene.smooth.cols, scene.smooth.rows);
    constexpr double kParallel = 25 * std::numbers::pi / 180;
    std::vector<EdgePair> pairs;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const auto [angle, offset] = alignedTo(lines[i], lines[j]);
            if (std::abs(angle - lines[i].angle) <= kParallel && lines[i].offset * offset < 0
                && std::abs(lines[i].offset - offset) >= 0.2 * shortSide)
                pairs.push_back({i, j, lines[i].angle});
        }
    return pairs;
}

// The outline that the straight edges a1 and a2, on either side of the
// middle, and b1 and b2 across them enclose, measured with depth; nothing
// when they do not make a convex one of a twenty-fifth of the picture or
// more.
std::optional<Candidate> outlineOfSides(const Scene& scene, const StraightEdge& a1, const StraightEdge& a2,
                                        const StraightEdge& b1, const StraightEdge& b2)
{
    const cv::Mat& smooth = scene.smooth;
    const cv::Point2d centre(smooth.cols / 2.0, smooth.rows / 2.0);
    std::vector<cv::Point> quad;
    for (const auto* a : {&a1, &a2})
        for (const auto* b : {&b1, &b2})
            if (const auto at = crossing(*a, *b))
                quad.emplace_back(cvRound(at->x + centre.x), cvRound(at->y + centre.y));
    if (quad.size() != 4)
        return std::nullopt;
    std::swap(quad[2], quad[3]);  // round the outline: a1b1, a1b2, a2b2, a2b1
    if (!cv::isContourConvex(quad))
        return std::nullopt;
    Candidate c;
    c.corners = ordered(quad);
    std::vector<cv::Point2f> corners(c.corners.begin(), c.corners.end());
    c.area = cv::contourArea(corners);
    if (c.area < 0.04 * smooth.cols * smooth.rows)
        return std::nullopt;
    c.fill = 1;
    measureSides(scene, c, true);
    c.confidence = static_cast<float>(0.45 * c.support + 0.45 * c.consistency + 0.1);
    return c;
}

// The six largest and most confident of `kept`, added to `out`.
void addLikeliest(std::vector<Candidate>& kept, std::vector<Candidate>& out)
{
    std::sort(kept.begin(), kept.end(),
              [](const Candidate& a, const Candidate& b) { return a.area * a.confidence > b.area * b.confidence; });
    const auto most = std::min<std::size_t>(kept.size(), 6);
    out.insert(out.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(most));
}

// Outlines made of four long straight edges around the middle: two nearly
// parallel ones on either side of the centre, crossed by two more. A page's
// sides are straight however its outline is broken by grain, veins or a
// printed surface touching it, where no traced shape closes. Only outlines
// lighter inside along most of their sides are kept, the largest first.
template <typename Keep>
void collectFromStraightEdges(const Scene& scene, std::size_t mostEdges, std::vector<Candidate>& out, Keep keep)
{
    const auto lines = straightEdges(scene, mostEdges);
    const auto pairs = oppositePairs(scene, lines);
    std::vector<Candidate> kept;
    for (std::size_t p = 0; p < pairs.size(); ++p)
        for (std::size_t q = p + 1; q < pairs.size(); ++q) {
            double apart = std::abs(pairs[p].angle - pairs[q].angle);
            apart = std::min(apart, std::numbers::pi - apart);
            if (apart < 55 * std::numbers::pi / 180)
                continue;
            const auto c = outlineOfSides(scene, lines[pairs[p].first], lines[pairs[p].second], lines[pairs[q].first],
                                          lines[pairs[q].second]);
            if (c && keep(*c))
                kept.push_back(*c);
        }
    addLikeliest(kept, out);
}

// Those lighter inside along most of their sides.
void collectFromStraightEdges(const Scene& scene, std::size_t mostEdges, std::vector<Candidate>& out)
{
    collectFromStraightEdges(scene, mostEdges, out, [](const Candidate& c) {
        return c.brighterInside && c.measuredEdges >= 3 && c.support >= 0.6 && c.consistency >= 0.5;
    });
}

// Medians along a line of the steps in level across it, in grey levels.
struct MedianSteps {
    double step = 0;   // inside minus just outside
    double depth = 0;  // inside minus the lightest out to four times as far
    double inside = 0; // the level inside
};

// Across the segment a–b, the page lying `towards` from it: the medians,
// over points along it, of the level `offset` inside minus the level as far
// outside, and of the level inside minus the lightest one to four times as
// far outside. Past a row of text or a printed rule lies paper again; past
// a page's side, the surface goes on. Nothing when too few of the points
// can be read; the depth is left at 0 when the step is less than `least`.
// Unless `exact`, levels are read at the nearest pixel: that is for the
// many lines of a search, where the median leaves a pixel's worth aside.
std::optional<MedianSteps> medianStepsAcross(const cv::Mat& smooth, cv::Point2f a, cv::Point2f b, cv::Point2f towards,
                                             float offset, double least, bool exact)
{
    constexpr int kSamples = 24;
    std::array<double, kSamples> steps{};
    std::array<double, kSamples> depths{};
    int count = 0;
    const auto at = [&](cv::Point2f p) -> double {
        if (exact)
            return readable(smooth, p) ? levelAt(smooth, p) : -1;
        const int x = cvRound(p.x);
        const int y = cvRound(p.y);
        if (x < 0 || y < 0 || x >= smooth.cols || y >= smooth.rows)
            return -1;
        return smooth.ptr<std::uint8_t>(y)[x];
    };
    const cv::Point2f shift = towards * offset;
    std::array<cv::Point2f, kSamples> points;
    std::array<double, kSamples> insides{};
    for (int s = 0; s < kSamples; ++s) {
        const cv::Point2f p = a + (b - a) * (0.1f + 0.8f * static_cast<float>(s) / (kSamples - 1));
        const double inside = at(p + shift);
        const double outside = at(p - shift);
        if (inside < 0 || outside < 0 || at(p - shift * 4.0f) < 0)
            continue;
        const auto k = static_cast<std::size_t>(count++);
        points[k] = p;
        insides[k] = inside;
        steps[k] = inside - outside;
        depths[k] = inside - outside;
    }
    if (count < kSamples * 2 / 3)
        return std::nullopt;
    const auto medianOf = [count](std::array<double, kSamples> values) {
        const auto middle = values.begin() + count / 2;
        std::nth_element(values.begin(), middle, values.begin() + count);
        return *middle;
    };
    MedianSteps out{medianOf(steps), 0, medianOf(insides)};
    if (out.step < least)
        return out;  // no side: how far the surface goes on past it does not matter
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
        for (const float far : {2.0f, 3.0f, 4.0f})
            depths[k] = std::min(depths[k], insides[k] - at(points[k] - shift * far));
    out.depth = medianOf(depths);
    return out;
}

// Outlines made of two long straight edges on either side of the middle
// and two sides across them that the picture's edges need not show: on a
// grained board a few levels darker than the paper, the page's sides along
// the grain are seen as edges, while the grain breaks those across it into
// pieces too short to count. Each of those two is sought among the lines
// between the two edges, tilted up to 20° from square to them, as the one
// lighter inside by the greatest median step with the surface going on past
// it; grain and text cross such a line only at points, either way. Only
// outlines faintly lighter inside all round are kept.
void collectFromSoughtSides(const Scene& scene, std::size_t mostEdges, std::vector<Candidate>& out)
{
    const auto lines = straightEdges(scene, mostEdges);
    const cv::Mat& smooth = scene.smooth;
    const double shortSide = std::min(smooth.cols, smooth.rows);
    const cv::Point2f centre(static_cast<float>(smooth.cols) / 2, static_cast<float>(smooth.rows) / 2);
    const double reach = 0.5 * std::hypot(smooth.cols, smooth.rows);
    const float offset = scene.sideOffset();
    const double least = 2.5 * std::max(1.0, scene.noise);
    const double deepEnough = 1.5 * std::max(1.0, scene.noise);
    constexpr double kDegree = std::numbers::pi / 180;
    std::vector<Candidate> kept;
    for (const auto& pair : oppositePairs(scene, lines)) {
        const StraightEdge& a1 = lines[pair.first];
        const auto [angle, alignedOffset] = alignedTo(a1, lines[pair.second]);
        const StraightEdge a2{angle, alignedOffset, lines[pair.second].length};
        // The steps across the line `cross` between the two edges, the
        // page towards the middle.
        const auto stepsAcross = [&](const StraightEdge& cross, bool exact) -> std::optional<MedianSteps> {
            const auto e1 = crossing(a1, cross);
            const auto e2 = crossing(a2, cross);
            if (!e1 || !e2)
                return std::nullopt;
            const cv::Point2f normal(static_cast<float>(std::cos(cross.angle)), static_cast<float>(std::sin(cross.angle)));
            return medianStepsAcross(smooth, centre + cv::Point2f(static_cast<float>(e1->x), static_cast<float>(e1->y)),
                                     centre + cv::Point2f(static_cast<float>(e2->x), static_cast<float>(e2->y)),
                                     cross.offset > 0 ? -normal : normal, offset, least, exact);
        };
        // The side sought on each side of the middle: [0] at negative
        // offsets, with the page towards positive ones, [1] the other way.
        struct Sought {
            double depth = 0;
            StraightEdge line;
        };
        std::array<Sought, 2> sought;
        const double across = (a1.angle + a2.angle) / 2 + std::numbers::pi / 2;
        for (int tilt = -20; tilt <= 20; tilt += 2)
            for (double rho = -reach; rho <= reach; rho += 2) {
                if (std::abs(rho) < 0.1 * shortSide)
                    continue;
                const StraightEdge cross{across + tilt * kDegree, rho, 0};
                const auto steps = stepsAcross(cross, false);
                // Past ink just outside lies paper again, far lighter than it.
                if (!steps || steps->step < least || steps->depth < std::max(deepEnough, steps->step / 2))
                    continue;
                Sought& side = sought[rho > 0 ? 1 : 0];
                if (steps->depth > side.depth)
                    side = {steps->depth, cross};
            }
        if (sought[0].depth <= 0 || sought[1].depth <= 0)
            continue;
        // A side lies anywhere within `offset` of a line that shows its
        // full step: each is put at the middle of the steps either side.
        for (Sought& side : sought) {
            double weighted = 0, total = 0;
            StraightEdge cross = side.line;
            for (double d = -2 * offset; d <= 2 * offset; d += 1) {
                cross.offset = side.line.offset + d;
                if (const auto steps = stepsAcross(cross, true); steps && steps->step > 0) {
                    weighted += steps->step * cross.offset;
                    total += steps->step;
                }
            }
            if (total > 0)
                side.line.offset = weighted / total;
        }
        const auto c = outlineOfSides(scene, a1, a2, sought[0].line, sought[1].line);
        if (c && faintlyLighterInside(*c, scene))
            kept.push_back(*c);
    }
    addLikeliest(kept, out);
}

// Whether the stretches are seen as edges along most of them.
bool seenAlong(const Scene& scene, const std::vector<std::pair<cv::Point2f, cv::Point2f>>& stretches)
{
    int seen = 0, count = 0;
    for (const auto& [from, to] : stretches)
        for (int s = 1; s < 16; ++s) {
            const cv::Point2f p = from + (to - from) * (static_cast<float>(s) / 16);
            if (!readable(scene.smooth, p))
                continue;
            ++count;
            seen += scene.nearEdges.at<std::uint8_t>(cv::Point(p)) ? 1 : 0;
        }
    return count > 0 && seen >= 0.7 * count;
}

// Each outline moved onto the steps in level beside it and measured, the
// most confident first. An outline found by several cues is measured once;
// after snapping, the same outline twice keeps the more confident.
std::vector<Candidate> measured(const Scene& scene, const std::vector<Candidate>& found, bool withDepth)
{
    const double same = 0.02 * std::max(scene.smooth.cols, scene.smooth.rows);
    std::vector<Candidate> measured;
    for (auto c : distinct(found, same)) {
        c.corners = snapped(scene, snapped(scene, refined(c.outline, c.corners, scene.smooth.size()), 3));
        c.outline.clear();
        std::vector<cv::Point2f> corners(c.corners.begin(), c.corners.end());
        c.area = cv::contourArea(corners);
        if (c.area <= 0)
            continue;
        measureSides(scene, c, withDepth);
        if (c.measuredEdges == 0)
            continue;
        if (!c.completedSides.empty() && !seenAlong(scene, c.completedSides))
            continue;
        c.confidence = static_cast<float>(0.45 * c.support + 0.45 * c.consistency + 0.1 * c.fill);
        measured.push_back(c);
    }
    std::sort(measured.begin(), measured.end(), [](const Candidate& a, const Candidate& b) { return a.confidence > b.confidence; });
    return distinct(measured, same);
}

// The outlines the shapes in the picture trace; `withDepth` as for
// measureSides. `cutByFrame`: also a page the frame cuts off (a still's; a
// frame's next picture may show it whole).
std::vector<Candidate> candidates(const Scene& scene, bool withDepth, bool cutByFrame)
{
    std::vector<Candidate> found;
    const cv::Mat& blurred = scene.smooth;

    // Edges at thresholds set by the picture's brightness, closed up so that
    // a page's outline is one contour.
    cv::Mat edges;
    const double brightness = median(blurred);
    // The picture's border is drawn in as an edge: a page the frame cuts
    // off then traces a closed shape, its sides and the cut.
    const auto framed = [cutByFrame](cv::Mat& edgeMap) {
        if (cutByFrame)
            cv::rectangle(edgeMap, cv::Rect(0, 0, edgeMap.cols, edgeMap.rows), cv::Scalar(255), 1);
    };
    cv::Canny(blurred, edges, std::max(10.0, 0.5 * brightness), std::max(30.0, 1.2 * brightness));
    cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    framed(edges);
    collect(edges, found);

    // Edges at thresholds set by the picture's noise: a page on a table
    // nearly as light as the paper.
    cv::dilate(scene.edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    framed(edges);
    collect(edges, found);

    // Brightness: paper is lighter than most desks.
    cv::Mat bright;
    cv::threshold(blurred, bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::morphologyEx(bright, bright, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    collect(bright, found);

    // Around the middle: the paper's colour, and what the nearest ring of
    // edges encloses, apart from a busy print around it.
    for (const cv::Mat& region : {paperColourRegion(scene), enclosedByEdges(scene)})
        if (!region.empty())
            collect(region, found);
    return measured(scene, found, withDepth);
}

// Outlines made of the picture's long straight steps. They are asked for
// only when the traced shapes hold no page: they cost more, and a shape
// traced whole is the surer outline.
std::vector<Candidate> straightEdgeCandidates(const Scene& scene)
{
    std::vector<Candidate> found;
    collectFromStraightEdges(scene, 24, found);
    return measured(scene, found, true);
}

// Outlines made of straight edges that are only faintly lighter inside.
std::vector<Candidate> faintStraightEdgeCandidates(const Scene& scene)
{
    std::vector<Candidate> found;
    collectFromStraightEdges(scene, 24, found, [&](const Candidate& c) { return faintlyLighterInside(c, scene); });
    return measured(scene, found, true);
}

// Outlines of two straight edges and the two sides sought across them. A
// page's sides along a board's grain are among the picture's longest
// straight edges; the search across each pair is long, so only the eight
// longest are paired.
std::vector<Candidate> soughtSideCandidates(const Scene& scene)
{
    std::vector<Candidate> found;
    collectFromSoughtSides(scene, 8, found);
    return measured(scene, found, true);
}

RectangleObservation observation(const Candidate& c, const cv::Mat& grey)
{
    const double w = grey.cols;
    const double h = grey.rows;
    auto norm = [&](const cv::Point2f& p) { return NormalizedPoint{p.x / w, p.y / h}; };
    return RectangleObservation{norm(c.corners[0]), norm(c.corners[1]), norm(c.corners[2]), norm(c.corners[3]),
                                c.confidence};
}

// A document stands out all round, along nearly all of each side; grain,
// shading or a shadow's soft border on a desk does not. An outline made of
// straight edges must also have the surface go on well beyond each side:
// rows of text and rules on the page make straight edges too, with paper
// just past their ink.
// Corners far beyond the picture come from sides extended past what was
// seen. A corner placed past the border where the two sides seen running
// out to it meet may lie up to a twentieth of the picture's diagonal beyond
// it: the frame cut it off. Two such corners may: a page large in the frame.
bool cornersInPicture(const Candidate& c, const Scene& scene)
{
    const auto cols = static_cast<float>(scene.smooth.cols);
    const auto rows = static_cast<float>(scene.smooth.rows);
    const auto within = [&](const cv::Point2f& p, float marginX, float marginY) {
        return p.x >= -marginX && p.y >= -marginY && p.x <= cols + marginX && p.y <= rows + marginY;
    };
    const float far = 0.05f * std::hypot(cols, rows);
    int cut = 0;
    for (const auto& p : c.corners)
        if (!within(p, 0.02f * cols, 0.02f * rows) && (!c.cornerPastBorder || !within(p, far, far) || ++cut > 2))
            return false;
    return true;
}

// A sheet lying partly over another: its sides over the table are lighter
// inside, the part over the other sheet is a crisp edge seen all along with
// paper on both sides, so the surface does not go on past it. Rows of text
// and printed rules, which make straight edges with paper past them too, are
// not seen as one unbroken edge with the paper lighter inside along most of
// the side.
bool overlying(const Candidate& c)
{
    return c.measuredEdges == 4 && c.support >= 0.95 && c.sharpness >= 0.8 && c.consistency >= 0.5;
}

bool isDocument(const Candidate& c, const Scene& scene, bool fromStraightEdges)
{
    if (!cornersInPicture(c, scene))
        return false;
    // An outline crisp and seen along nearly all of every side may be
    // fainter, as a page on a white table is: grain, veins and the fall of
    // light then cross its sides in places.
    const bool crisp = c.measuredEdges == 4 && c.support >= 0.9 && c.sharpness >= 0.7;
    // One that is lighter inside along all of every side, with the surface
    // going on well past them, may be seen as edges along less of them: a
    // printed surface breaks them where its shapes touch the page.
    const bool plain = fromStraightEdges && c.measuredEdges == 4 && c.consistency >= 0.9 && c.depth >= 0.8
                       && c.contrast >= 8 * scene.noise;
    return c.brighterInside && c.measuredEdges >= 3  // a band across the picture is no page
           && c.support >= (plain ? 0.55 : 0.7) && c.consistency >= (crisp ? 0.5 : 0.7)
           && c.contrast >= (crisp ? std::max(3.5, 2.5 * scene.noise) : std::max(5.0, 3 * scene.noise))
           && c.sharpness >= 0.5  // a shadow's border is soft
           && (!fromStraightEdges || c.depth >= 0.5 || overlying(c));
}

// An outline cut from the surface by the paper's colour (`scene` is the
// picture's likeness to the paper) is a page when the cut fills it and its
// sides stand out in colour all round by far more than the picture's noise,
// with the surface going on well past each. A cloth's motifs touch the page
// in places, so fewer of its sides are seen as edges, and the step at a side
// may be softened where the print meets it.
bool isPaperAgainstSurface(const Candidate& c, const Scene& scene, const SurfaceCut& cut)
{
    return cornersInPicture(c, scene) && c.brighterInside && c.measuredEdges == 4 && c.fill >= 0.9
           && c.consistency >= 0.8 && c.depth >= 0.7 && c.contrast >= std::max(24.0, 8 * scene.noise)
           && c.support >= 0.45 && c.sharpness >= 0.2 && surfaceBeyond(c, cut, scene.sideOffset());
}

// An outline of straight edges faintly lighter inside all round is a page
// when its sides are crisp steps, seen as edges along most of them. One
// whose sides across a board's grain were sought by their steps need have
// those seen as edges along only a third of them: the grain breaks them.
bool isFaintDocument(const Candidate& c, const Scene& scene, bool sidesSought = false)
{
    return cornersInPicture(c, scene) && faintlyLighterInside(c, scene) && c.support >= (sidesSought ? 0.3 : 0.5)
           && c.sharpness >= 0.5;
}

// An open book's pages bulge: between the spread's outer corners its top and
// bottom sides bow, each page's its own way, while its outer sides and the
// fold stay straight. A bowed side strays from the line between its corners
// by more than the few pixels a side is read within, so it is followed
// instead: at points along that line its step is sought across a band either
// side of it, and the corners are moved to where the sides' ends meet. The
// spread is the outline whose four sides are so followed all along, smoothly,
// one pair of opposite sides straight and the other straight too or bowed
// the same way round: both pages bulge alike.
struct FollowedSide {
    static constexpr int kSamples = 48;
    std::array<float, kSamples> offset{};  // from the line, outwards; NaN where no step was found
    std::array<cv::Point2f, kSamples> at{};
    int found = 0;
    double onEdges = 0;  // the share of the points found that lie on a seen edge
    double step = 0;     // the median step at them
    double deep = 0;     // the share of them with the surface still darker well outside
    double sharpness = 1;
    double bow = 0;      // the largest offset from the line
};

// The share of the sample points along a side where it is followed.
constexpr double kFollowedShare = 0.65;
// How far a page's side may bow from the line between its ends, as a share
// of that line's length; it is sought this far either side of the line.
constexpr double kBulge = 0.12;
// How far a single curled side may sag, as a share of its length.
constexpr double kSag = 0.07;

FollowedSide followedSide(const Scene& scene, cv::Point2f a, cv::Point2f b, cv::Point2f normal)
{
    constexpr int n = FollowedSide::kSamples;
    const cv::Mat& smooth = scene.smooth;
    const float offset = scene.sideOffset();
    const double least = std::max(5.0, 3 * scene.noise);
    const float reach = std::max(4.0f, static_cast<float>(kBulge) * static_cast<float>(cv::norm(b - a)));
    FollowedSide side;
    // The step at each offset across the line, at each point along it.
    const int half = static_cast<int>(reach);
    const int width = 2 * half + 1;
    std::vector<double> stepAt(static_cast<std::size_t>(n * width), 0.0);
    for (int s = 0; s < n; ++s) {
        const cv::Point2f p = a + (b - a) * (0.03f + 0.94f * static_cast<float>(s) / (n - 1));
        for (int k = 0; k < width; ++k) {
            const cv::Point2f q = p + normal * static_cast<float>(k - half);
            if (readable(smooth, q - normal * offset) && readable(smooth, q + normal * offset))
                stepAt[static_cast<std::size_t>(s * width + k)]
                    = levelAt(smooth, q - normal * offset) - levelAt(smooth, q + normal * offset);
        }
    }
    // The side is the smooth path across them with the most step: from one
    // point to the next it moves by no more than a bow's steepest slope, so
    // print and grain beside it, and the fold's shadow across it, do not
    // pull it off.
    const float spacing = 0.94f * static_cast<float>(cv::norm(b - a)) / (n - 1);
    const int turn = std::max(2, static_cast<int>(std::ceil(0.6f * spacing)));
    std::vector<double> best(static_cast<std::size_t>(n * width));
    std::vector<int> from(static_cast<std::size_t>(n * width), -1);
    const auto gain = [&](int s, int k) { return std::min(stepAt[static_cast<std::size_t>(s * width + k)], 4 * least) - least; };
    for (int k = 0; k < width; ++k)
        best[static_cast<std::size_t>(k)] = gain(0, k);
    for (int s = 1; s < n; ++s)
        for (int k = 0; k < width; ++k) {
            double most = -1e18;
            for (int j = std::max(0, k - turn); j <= std::min(width - 1, k + turn); ++j)
                if (best[static_cast<std::size_t>((s - 1) * width + j)] > most) {
                    most = best[static_cast<std::size_t>((s - 1) * width + j)];
                    from[static_cast<std::size_t>(s * width + k)] = j;
                }
            best[static_cast<std::size_t>(s * width + k)] = most + gain(s, k);
        }
    std::array<float, n> raw{};
    int k = static_cast<int>(std::max_element(best.end() - width, best.end()) - (best.end() - width));
    for (int s = n - 1; s >= 0; --s) {
        raw[s] = stepAt[static_cast<std::size_t>(s * width + k)] >= least ? static_cast<float>(k - half)
                                                                         : std::numeric_limits<float>::quiet_NaN();
        if (s > 0)
            k = from[static_cast<std::size_t>(s * width + k)];
    }
    std::vector<double> steps, sharpness;
    int onEdges = 0, deep = 0;
    for (int s = 0; s < n; ++s) {
        side.offset[s] = std::numeric_limits<float>::quiet_NaN();
        if (std::isnan(raw[s]))
            continue;
        // The step read either side is as large anywhere within a side
        // offset of a crisp edge: the point is moved onto the edge itself.
        const cv::Point2f along = a + (b - a) * (0.03f + 0.94f * static_cast<float>(s) / (n - 1));
        float onEdge = raw[s];
        double steepest = -1e9;
        for (float j = raw[s] - offset; j <= raw[s] + offset; j += 0.5f) {
            const cv::Point2f q = along + normal * j;
            if (!readable(smooth, q - normal) || !readable(smooth, q + normal))
                continue;
            if (const double g = levelAt(smooth, q - normal) - levelAt(smooth, q + normal); g > steepest) {
                steepest = g;
                onEdge = j;
            }
        }
        raw[s] = onEdge;
        const cv::Point2f p = along + normal * raw[s];
        const cv::Point2f farOut = p + normal * (4 * offset);
        if (!readable(smooth, p - normal * (2 * offset)) || !readable(smooth, farOut))
            continue;
        side.offset[s] = raw[s];
        side.at[s] = p;
        ++side.found;
        side.bow = std::max(side.bow, static_cast<double>(std::abs(raw[s])));
        const double inside = levelAt(smooth, p - normal * offset);
        steps.push_back(inside - levelAt(smooth, p + normal * offset));
        onEdges += scene.nearEdges.at<std::uint8_t>(cv::Point(p)) ? 1 : 0;
        double beyondLightest = 0;
        for (const float far : {2.0f, 3.0f, 4.0f})
            beyondLightest = std::max(beyondLightest, levelAt(smooth, p + normal * (far * offset)));
        deep += beyondLightest < inside - scene.step() ? 1 : 0;
        const double wide = levelAt(smooth, p - normal * (2 * offset)) - levelAt(smooth, p + normal * (2 * offset));
        const float near = std::max(1.0f, offset / 3);
        if (wide > scene.step())
            sharpness.push_back((levelAt(smooth, p - normal * near) - levelAt(smooth, p + normal * near)) / wide);
    }
    const auto medianOf = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    if (side.found > 0) {
        side.onEdges = static_cast<double>(onEdges) / side.found;
        side.deep = static_cast<double>(deep) / side.found;
        side.step = medianOf(steps);
    }
    if (sharpness.size() >= static_cast<std::size_t>(n / 4))
        side.sharpness = medianOf(sharpness);
    return side;
}

// The line through the first (or last) stretch of a side's points found.
std::optional<cv::Vec4f> endOf(const FollowedSide& side, bool start)
{
    std::vector<cv::Point2f> points;
    for (int i = 0; i < FollowedSide::kSamples && points.size() < 8; ++i) {
        const int s = start ? i : FollowedSide::kSamples - 1 - i;
        if (!std::isnan(side.offset[s]))
            points.push_back(side.at[s]);
    }
    if (points.size() < 5)
        return std::nullopt;
    cv::Vec4f line;
    cv::fitLine(points, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    return line;
}

// How alike two sides' bows are (the second read backwards, as the opposite
// side runs): their correlation, 1 when either is too slight to tell.
double bowsAlike(const FollowedSide& one, const FollowedSide& other, double slight)
{
    if (one.bow <= slight || other.bow <= slight)
        return 1;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int count = 0;
    for (int s = 0; s < FollowedSide::kSamples; ++s) {
        const double x = one.offset[s], y = other.offset[FollowedSide::kSamples - 1 - s];
        if (std::isnan(x) || std::isnan(y))
            continue;
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
        ++count;
    }
    if (count < FollowedSide::kSamples / 2)
        return 0;
    const double vx = sxx - sx * sx / count, vy = syy - sy * sy / count;
    // Both bowed outwards all along (a small spread of offsets): alike.
    if (vx < 1 || vy < 1)
        return sx * sy > 0 ? 1 : 0;
    return (sxy - sx * sy / count) / std::sqrt(vx * vy);
}

// The spread `seed` roughly outlines, its sides followed; none when they
// are not all followed or do not bow as a spread's do.
std::optional<Candidate> followedSpread(const Scene& scene, const Candidate& seed, bool* bowed = nullptr)
{
    Candidate c = seed;
    std::array<FollowedSide, 4> sides;
    for (int round = 0; round < 3; ++round) {
        const cv::Point2f centre = (c.corners[0] + c.corners[1] + c.corners[2] + c.corners[3]) * 0.25f;
        std::array<cv::Point2f, 4> normals;
        for (std::size_t e = 0; e < 4; ++e) {
            const auto normal = outwardNormal(c.corners[e], c.corners[(e + 1) % 4], centre, 16);
            if (!normal)
                return std::nullopt;
            normals[e] = *normal;
            sides[e] = followedSide(scene, c.corners[e], c.corners[(e + 1) % 4], *normal);
            if (sides[e].found < kFollowedShare * FollowedSide::kSamples)
                return std::nullopt;
        }
        if (round == 2)
            break;
        // Each corner where the ends of its two sides meet.
        std::array<cv::Point2f, 4> moved = c.corners;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto ending = endOf(sides[(i + 3) % 4], false), starting = endOf(sides[i], true);
            if (!ending || !starting)
                return std::nullopt;
            const auto p = meeting({(*ending)[2], (*ending)[3]}, {(*ending)[0], (*ending)[1]}, {(*starting)[2], (*starting)[3]},
                                   {(*starting)[0], (*starting)[1]});
            if (!p || cv::norm(*p - c.corners[i]) > 0.1 * cv::norm(c.corners[(i + 1) % 4] - c.corners[(i + 3) % 4]))
                return std::nullopt;
            moved[i] = *p;
        }
        c.corners = moved;
    }
    // One pair of opposite sides straight, the other straight or bowed alike.
    // A spread's pages bow as paper does, both out between the fold and the
    // outer side or both in towards the fold: each of its bowed sides lies
    // on one side of the line between its corners all along. Two sheets
    // outlined as one step from one sheet's side to the other's, and so
    // cross that line.
    const auto length = [&](std::size_t e) { return static_cast<double>(cv::norm(c.corners[(e + 1) % 4] - c.corners[e])); };
    const auto straight = [&](std::size_t e) { return sides[e].bow <= std::max(3.0, 0.015 * length(e)); };
    const auto slight = [&](std::size_t e) { return std::max(3.0, 0.01 * length(e)); };
    const auto bowsOneWay = [&](std::size_t e) {
        int out = 0, in = 0;
        for (const float o : sides[e].offset)
            if (!std::isnan(o)) {
                out += o > slight(e) ? 1 : 0;
                in += o < -slight(e) ? 1 : 0;
            }
        const int most = static_cast<int>(0.1 * sides[e].found);
        return std::min(out, in) <= most ? (out > in ? 1 : -1) : 0;
    };
    // A page with one side bowed and the one opposite straight is curled or
    // seen through a wide lens, by less than a spread's pages bulge.
    const auto sagging = [&](std::size_t e) { return sides[e].bow <= kSag * length(e); };
    bool shaped = false;
    for (std::size_t e = 0; e < 2; ++e)
        if (straight(e + 1) && straight((e + 3) % 4)
            && (straight(e) == straight(e + 2) || (sagging(e) && sagging(e + 2)))
            && bowsAlike(sides[e], sides[e + 2], std::max(slight(e), slight(e + 2))) >= 0.5) {
            shaped = true;
            if (bowed && !straight(e) && !straight(e + 2)) {
                const int way = bowsOneWay(e);
                *bowed = *bowed || (way != 0 && way == bowsOneWay(e + 2));
            }
        }
    if (!shaped)
        return std::nullopt;
    std::vector<cv::Point2f> corners(c.corners.begin(), c.corners.end());
    c.area = cv::contourArea(corners);
    c.measuredEdges = 4;
    c.brighterInside = true;
    c.support = c.consistency = c.contrast = c.depth = c.sharpness = 1e9;
    for (const auto& side : sides) {
        c.support = std::min(c.support, side.onEdges);
        c.consistency = std::min(c.consistency, static_cast<double>(side.found) / FollowedSide::kSamples);
        c.contrast = std::min(c.contrast, side.step);
        c.depth = std::min(c.depth, side.deep);
        c.sharpness = std::min(c.sharpness, side.sharpness);
    }
    c.medianStep = c.contrast;
    c.fill = 1;
    c.confidence = static_cast<float>(0.45 * c.support + 0.45 * c.consistency + 0.1 * c.fill);
    return c;
}

// A spread is a page whose followed sides stand out all round as crisp
// steps, with the surface going on beyond them.
bool isSpread(const Candidate& c, const Scene& scene)
{
    const auto cols = static_cast<double>(scene.smooth.cols), rows = static_cast<double>(scene.smooth.rows);
    return cornersInPicture(c, scene) && c.area >= 0.1 * cols * rows && c.support >= 0.7 && c.depth >= 0.6
           && c.sharpness >= 0.5 && c.contrast >= std::max(5.0, 3 * scene.noise);
}

// A page mostly covered by a dark photograph: the photograph's box stands
// out, darker inside, while the page's own sides lie in the margins beyond
// it, only a few levels lighter than a light surface. Each of the box's
// sides is moved outwards, and turned a little, over a band up to nearly
// half the box's depth (a page's foot may hold text under the photograph),
// to the line lighter inside by the greatest median depth, with the surface
// going on past it; past a row of text lies paper again, and just inside a
// side lies the margin's paper, as it does beside the box. The outline those
// four lines make is the page when it is faintly lighter inside all round.
// `scene`'s levels may be turned over, for a page darker than its surface.
std::optional<Candidate> pageAroundDarkBox(const Scene& scene, const Candidate& box)
{
    if (box.brighterInside || box.measuredEdges != 4)
        return std::nullopt;
    const cv::Mat& smooth = scene.smooth;
    const float offset = scene.sideOffset();
    const double least = 2.5 * std::max(1.0, scene.noise);
    const double deepEnough = 1.5 * std::max(1.0, scene.noise);
    const cv::Point2f centre = (box.corners[0] + box.corners[1] + box.corners[2] + box.corners[3]) * 0.25f;
    constexpr float kDegree = std::numbers::pi_v<float> / 180;
    struct Line {
        cv::Point2f at, along;
    };
    std::array<Line, 4> lines;
    for (std::size_t e = 0; e < 4; ++e) {
        const cv::Point2f a = box.corners[e], b = box.corners[(e + 1) % 4];
        const auto normal = outwardNormal(a, b, centre, 16);
        if (!normal)
            return std::nullopt;
        const cv::Point2f middle = (a + b) * 0.5f;
        const float depth = 2 * (middle - centre).dot(*normal);
        // The steps across the side moved out by `d` and turned by `turn`.
        const auto stepsAt = [&](float d, float turn, bool exact) {
            const float c = std::cos(turn), s = std::sin(turn);
            const cv::Point2f half = (b - a) * 0.5f;
            const cv::Point2f along(c * half.x - s * half.y, s * half.x + c * half.y);
            const cv::Point2f out(c * normal->x - s * normal->y, s * normal->x + c * normal->y);
            const cv::Point2f m = middle + *normal * d;
            return medianStepsAcross(smooth, m - along, m + along, -out, offset, least, exact);
        };
        // Just outside the box lies the margin's paper.
        const auto margin = stepsAt(3 * offset, 0, false);
        if (!margin)
            return std::nullopt;
        double bestDepth = 0;
        float bestD = 0, bestTurn = 0;
        for (float d = 2 * offset; d <= 0.45f * depth; d += 1)
            for (int t = -3; t <= 3; ++t) {
                const auto steps = stepsAt(d, static_cast<float>(t) * kDegree, false);
                if (!steps || steps->step < least || steps->depth < std::max(deepEnough, steps->step / 2)
                    || std::abs(steps->inside - margin->inside) > std::max(1.0, steps->step / 3))
                    continue;
                if (steps->depth > bestDepth) {
                    bestDepth = steps->depth;
                    bestD = d;
                    bestTurn = static_cast<float>(t) * kDegree;
                }
            }
        if (bestDepth <= 0)
            return std::nullopt;
        // A side lies anywhere within `offset` of a line that shows its
        // full step: it is put at the middle of the steps either side.
        double weighted = 0, total = 0;
        for (float d = bestD - 2 * offset; d <= bestD + 2 * offset; d += 1)
            if (const auto steps = stepsAt(d, bestTurn, true); steps && steps->step > 0) {
                weighted += steps->step * d;
                total += steps->step;
            }
        const float d = total > 0 ? static_cast<float>(weighted / total) : bestD;
        const float c = std::cos(bestTurn), s = std::sin(bestTurn);
        const cv::Point2f along = b - a;
        lines[e] = {middle + *normal * d, {c * along.x - s * along.y, s * along.x + c * along.y}};
    }
    Candidate page;
    for (std::size_t i = 0; i < 4; ++i) {
        const Line& ending = lines[(i + 3) % 4];
        const Line& starting = lines[i];
        const auto p = meeting(ending.at, ending.along, starting.at, starting.along);
        if (!p)
            return std::nullopt;
        page.corners[i] = *p;
    }
    std::vector<cv::Point2f> corners(page.corners.begin(), page.corners.end());
    if (!cv::isContourConvex(corners))
        return std::nullopt;
    page.area = cv::contourArea(corners);
    page.fill = 1;
    measureSides(scene, page, true);
    page.confidence = static_cast<float>(0.45 * page.support + 0.45 * page.consistency + 0.1 * page.fill);
    return page;
}

// The median level inside an outline, read at a grid of points between
// a fifth and four fifths of the way across it.
double levelInside(const Scene& scene, const Candidate& c)
{
    std::vector<double> levels;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const float t = 0.2f + 0.6f * static_cast<float>(i) / 7, u = 0.2f + 0.6f * static_cast<float>(j) / 7;
            const cv::Point2f top = c.corners[0] + (c.corners[1] - c.corners[0]) * t;
            const cv::Point2f bottom = c.corners[3] + (c.corners[2] - c.corners[3]) * t;
            const cv::Point2f q = top + (bottom - top) * u;
            if (readable(scene.smooth, q))
                levels.push_back(scene.smooth.at<std::uint8_t>(cv::Point(q)));
        }
    if (levels.empty())
        return 0;
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    return levels[levels.size() / 2];
}

// Whether a page round a dark photograph's box has a margin of paper on
// every side: halfway between each side of the box and the page's side
// beyond it the median level is the paper's, far nearer the margin most
// unlike the photograph than the photograph itself. A page outlined round
// one plank of a photographed board, or past the photograph's own border,
// has on some side a "margin" as dark as what it holds.
bool marginsOfPaper(const Scene& scene, const Candidate& box, const Candidate& page)
{
    std::array<double, 4> margins{};
    for (std::size_t e = 0; e < 4; ++e) {
        std::vector<double> levels;
        for (int k = 0; k < 24; ++k) {
            const float t = 0.15f + 0.7f * static_cast<float>(k) / 23;
            const cv::Point2f inner = box.corners[e] + (box.corners[(e + 1) % 4] - box.corners[e]) * t;
            const cv::Point2f outer = page.corners[e] + (page.corners[(e + 1) % 4] - page.corners[e]) * t;
            const cv::Point2f q = (inner + outer) * 0.5f;
            if (readable(scene.smooth, q))
                levels.push_back(scene.smooth.at<std::uint8_t>(cv::Point(q)));
        }
        if (levels.size() < 8)
            return false;
        std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
        margins[e] = levels[levels.size() / 2];
    }
    const double photograph = levelInside(scene, box);
    const double paper = *std::max_element(margins.begin(), margins.end(), [&](double a, double b) {
        return std::abs(a - photograph) < std::abs(b - photograph);
    });
    return std::all_of(margins.begin(), margins.end(),
                       [&](double m) { return std::abs(m - paper) < 0.3 * std::abs(photograph - paper); });
}

// The page found round a dark photograph's box, its sides moved onto the
// strongest steps within twice the usual reach of them: the lines placed by
// their median depth lie a few pixels off the margin's faint border on a
// veined or grained surface. Kept where they are when the moved ones do not
// make a faint page with a margin of paper all round.
std::optional<Candidate> onTheMarginsSteps(const Scene& scene, const Candidate& box, std::optional<Candidate> page)
{
    if (!page)
        return page;
    Candidate moved = *page;
    moved.corners = snapped(scene, snapped(scene, page->corners, 2));
    std::vector<cv::Point2f> corners(moved.corners.begin(), moved.corners.end());
    if (!cv::isContourConvex(corners))
        return page;
    moved.area = cv::contourArea(corners);
    measureSides(scene, moved, true);
    moved.confidence = static_cast<float>(0.45 * moved.support + 0.45 * moved.consistency + 0.1 * moved.fill);
    if (!isFaintDocument(moved, scene, true) || !marginsOfPaper(scene, box, moved))
        return page;
    return moved;
}

// The outline grown over the coloured bands along its sides: a card's dark
// header, a business card's footer, a page's printed strip reaching its cut
// edge. Such a band is lighter or darker than the paper and steps from it as
// sharply as the paper steps from a desk, so the paper's part alone looks a
// whole document. The card's own border lies further out: the neighbouring
// sides go on past the band as seen edges, and there the colour steps to
// the surface. Each side is moved out to the farthest such line, up to 60 %
// of the outline's depth; the sides on which it goes on being seen decide.
Candidate grownOverBands(const Scene& scene, const Candidate& c)
{
    cv::Mat lab;
    cv::cvtColor(scene.colour, lab, cv::COLOR_BGR2Lab);
    const float offset = scene.sideOffset();
    const double least = std::max(12.0, 4 * scene.noise);
    const auto colourAt = [&](cv::Point2f p) {
        return cv::Vec3f(lab.at<cv::Vec3b>(cv::Point(p)));
    };
    const auto seenEdge = [&](cv::Point2f p) { return scene.nearEdges.at<std::uint8_t>(cv::Point(p)) != 0; };
    // The surface: the median colour just outside the outline's sides.
    const auto surfaceColour = [&](const std::array<cv::Point2f, 4>& q) {
        const cv::Point2f middle = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
        std::array<std::vector<float>, 3> channels;
        for (std::size_t e = 0; e < 4; ++e)
            for (int s = 0; s < 16; ++s) {
                const cv::Point2f p = q[e] + (q[(e + 1) % 4] - q[e]) * (0.1f + 0.8f * static_cast<float>(s) / 15);
                cv::Point2f away = p - middle;
                away *= 1.0f / std::max(1.0f, std::hypot(away.x, away.y));
                const cv::Point2f outside = p + away * (3 * offset);
                if (!readable(scene.smooth, outside))
                    continue;
                const cv::Vec3f v = colourAt(outside);
                for (int k = 0; k < 3; ++k)
                    channels[static_cast<std::size_t>(k)].push_back(v[k]);
            }
        cv::Vec3f median;
        for (int k = 0; k < 3; ++k) {
            auto& v = channels[static_cast<std::size_t>(k)];
            if (v.empty())
                return std::optional<cv::Vec3f>();
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
            median[k] = v[v.size() / 2];
        }
        return std::optional<cv::Vec3f>(median);
    };
    const auto surface = surfaceColour(c.corners);
    if (!surface)
        return c;
    Candidate out = c;
    bool grown = false;
    for (int round = 0; round < 2; ++round)
        for (std::size_t e = 0; e < 4; ++e) {
            const cv::Point2f a = out.corners[e], b = out.corners[(e + 1) % 4];
            const cv::Point2f before = out.corners[(e + 3) % 4], after = out.corners[(e + 2) % 4];
            const cv::Point2f centre = (out.corners[0] + out.corners[1] + out.corners[2] + out.corners[3]) * 0.25f;
            const auto outwards = outwardNormal(a, b, centre, 8);
            if (!outwards)
                return c;
            const cv::Point2f normal = *outwards;
            const float depth = std::abs(((before + after) * 0.5f - (a + b) * 0.5f).dot(normal));
            float chosen = 0;
            std::array<cv::Point2f, 2> chosenCorners{};
            for (float d = 2 * offset; d <= 0.6f * depth; d += 1) {
                const auto a2 = meeting(a + normal * d, b - a, before, a - before);
                const auto b2 = meeting(a + normal * d, b - a, after, b - after);
                if (!a2 || !b2 || !readable(scene.smooth, *a2) || !readable(scene.smooth, *b2))
                    break;
                int steps = 0, seen = 0, count = 0;
                constexpr int kSamples = 24;
                for (int s = 0; s < kSamples; ++s) {
                    const cv::Point2f p = *a2 + (*b2 - *a2) * (0.1f + 0.8f * static_cast<float>(s) / (kSamples - 1));
                    const cv::Point2f in = p - normal * offset, outside = p + normal * offset;
                    if (!readable(scene.smooth, in) || !readable(scene.smooth, outside))
                        continue;
                    ++count;
                    // From the band to what looks like the surface beyond the other sides.
                    const double step = cv::norm(colourAt(in) - colourAt(outside));
                    steps += step >= least && cv::norm(colourAt(outside) - *surface) < 0.5 * step ? 1 : 0;
                    seen += seenEdge(p) ? 1 : 0;
                }
                if (count < kSamples * 2 / 3 || steps < 0.7 * count || seen < 0.7 * count)
                    continue;
                // The neighbouring sides go on to it, up to where a rounded
                // corner turns them.
                int along = 0, alongSeen = 0;
                for (const auto& [from, to] : {std::pair{a, *a2}, std::pair{b, *b2}})
                    for (int s = 1; s <= 8; ++s) {
                        const cv::Point2f p = from + (to - from) * (0.75f * static_cast<float>(s) / 8);
                        ++along;
                        alongSeen += seenEdge(p) ? 1 : 0;
                    }
                if (alongSeen < 0.8 * along)
                    continue;
                chosen = d;
                chosenCorners = {*a2, *b2};
            }
            if (chosen > 0) {
                out.corners[e] = chosenCorners[0];
                out.corners[(e + 1) % 4] = chosenCorners[1];
                grown = true;
            }
        }
    if (!grown)
        return c;
    out.corners = snapped(scene, out.corners);
    std::vector<cv::Point2f> corners(out.corners.begin(), out.corners.end());
    out.area = cv::contourArea(corners);
    return out;
}

// The outline grown to a shape of real aspect `aspect` (width ÷ height,
// either way round) when it falls short of it: the side across the short
// direction that, moved out by what is missing, lies on a line where the
// colour steps to the surface along most of it. A card whose header band is
// as dark as the desk is found so: its paper part is an outline too narrow
// for a card, and its border is where the band gives way to the desk.
Candidate fittedToAspect(const Scene& scene, const Candidate& c, double aspect)
{
    const auto length = [&](std::size_t e) { return static_cast<double>(cv::norm(c.corners[(e + 1) % 4] - c.corners[e])); };
    const double across = 0.5 * (length(0) + length(2));  // TL–TR and BR–BL
    const double down = 0.5 * (length(1) + length(3));
    if (across <= 0 || down <= 0)
        return c;
    const double wide = std::max(aspect, 1 / aspect);
    const double seen = std::max(across, down) / std::min(across, down);
    if (seen < wide * 1.04)
        return c;  // not short of the shape (an outline too square is left as it is)
    // The long sides stay; one of the short direction's sides moves out.
    const bool acrossLonger = across >= down;
    const double missing = std::max(across, down) / wide - std::min(across, down);
    cv::Mat lab;
    cv::cvtColor(scene.colour, lab, cv::COLOR_BGR2Lab);
    const auto colourAt = [&](cv::Point2f p) { return cv::Vec3f(lab.at<cv::Vec3b>(cv::Point(p))); };
    const float offset = scene.sideOffset();
    const double least = std::max(12.0, 4 * scene.noise);
    const cv::Point2f centre = (c.corners[0] + c.corners[1] + c.corners[2] + c.corners[3]) * 0.25f;
    Candidate best = c;
    double bestShare = 0.6;  // of the side's points that must step to the surface
    for (const std::size_t e : acrossLonger ? std::array<std::size_t, 2>{0, 2} : std::array<std::size_t, 2>{1, 3}) {
        const cv::Point2f a = c.corners[e], b = c.corners[(e + 1) % 4];
        const cv::Point2f before = c.corners[(e + 3) % 4], after = c.corners[(e + 2) % 4];
        cv::Point2f normal(b.y - a.y, a.x - b.x);
        normal *= 1.0f / std::max(1e-3f, std::hypot(normal.x, normal.y));
        if ((centre - (a + b) * 0.5f).dot(normal) > 0)
            normal = -normal;
        // The surface: just beyond the side that stays opposite.
        for (double d = 0.85 * missing; d <= 1.15 * missing; d += 1) {
            const auto a2 = meeting(a + normal * static_cast<float>(d), b - a, before, a - before);
            const auto b2 = meeting(a + normal * static_cast<float>(d), b - a, after, b - after);
            if (!a2 || !b2)
                break;
            int steps = 0, count = 0;
            constexpr int kSamples = 24;
            for (int s = 0; s < kSamples; ++s) {
                const cv::Point2f p = *a2 + (*b2 - *a2) * (0.1f + 0.8f * static_cast<float>(s) / (kSamples - 1));
                const cv::Point2f in = p - normal * offset, out = p + normal * offset, far = p + normal * (3 * offset);
                if (!readable(scene.smooth, in) || !readable(scene.smooth, out) || !readable(scene.smooth, far))
                    continue;
                ++count;
                // A step in colour, past which the colour stays.
                const double step = cv::norm(colourAt(in) - colourAt(out));
                steps += step >= least && cv::norm(colourAt(out) - colourAt(far)) < 0.5 * step ? 1 : 0;
            }
            if (count < kSamples / 2)
                continue;
            const double share = static_cast<double>(steps) / count;
            if (share > bestShare) {
                bestShare = share;
                best = c;
                best.corners[e] = *a2;
                best.corners[(e + 1) % 4] = *b2;
            }
        }
    }
    if (bestShare <= 0.6)
        return c;
    best.corners = snapped(scene, best.corners);
    std::vector<cv::Point2f> corners(best.corners.begin(), best.corners.end());
    best.area = cv::contourArea(corners);
    return best;
}

// A card's border, each side refitted to the outermost step in colour near
// it past which the surface lies: a card's header band, photo box or footer
// band makes a stronger step inside it than its border against a desk of
// the band's lightness, and pulls a fit by levels onto it. Each side is
// read only along the straight run between its rounded corners; the corners
// are where neighbouring lines meet. A side's refit is kept only when the
// outline's sides keep the ratio `aspect` (width ÷ height, either way
// round) as well as before: the aspect chooses between the edges, it does
// not move them.
Candidate cardBorder(const Scene& scene, const Candidate& c, double aspect)
{
    cv::Mat lab8, lab;
    cv::cvtColor(scene.colour, lab8, cv::COLOR_BGR2Lab);
    lab8.convertTo(lab, CV_32FC3);
    cv::GaussianBlur(lab, lab, cv::Size(0, 0), 1.0);
    const auto colourAt = [&](cv::Point2f p) {
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        const float fx = p.x - static_cast<float>(x), fy = p.y - static_cast<float>(y);
        const auto* row = lab.ptr<cv::Vec3f>(y);
        const auto* next = lab.ptr<cv::Vec3f>(y + 1);
        return (row[x] * (1 - fx) + row[x + 1] * fx) * (1 - fy) + (next[x] * (1 - fx) + next[x + 1] * fx) * fy;
    };
    const float offset = scene.sideOffset();
    const int reach = static_cast<int>(std::ceil(3 * offset));  // how far the border may lie from the side
    const float far = static_cast<float>(reach) + 2 * offset;     // where the surface is read
    const double least = std::max(10.0, 4 * scene.noise);
    const cv::Point2f centre = (c.corners[0] + c.corners[1] + c.corners[2] + c.corners[3]) * 0.25f;
    constexpr int kSamples = 40;
    std::array<std::optional<cv::Vec4f>, 4> refits;
    for (std::size_t e = 0; e < 4; ++e) {
        const cv::Point2f a = c.corners[e], b = c.corners[(e + 1) % 4];
        const auto outwards = outwardNormal(a, b, centre, 16);
        if (!outwards)
            continue;
        const cv::Point2f n = *outwards;
        std::vector<cv::Point2f> border;
        int read = 0;
        for (int s = 0; s < kSamples; ++s) {
            // Short of the rounded corners, which are at most a tenth of a side.
            const cv::Point2f p = a + (b - a) * (0.12f + 0.76f * static_cast<float>(s) / (kSamples - 1));
            if (!readable(scene.smooth, p - n * static_cast<float>(reach + 3)) || !readable(scene.smooth, p + n * (far + offset)))
                continue;
            ++read;
            // The surface beyond: its colour and how much it varies there.
            const cv::Vec3f surface = colourAt(p + n * far);
            const double grain = cv::norm(colourAt(p + n * (far + offset)) - surface);
            std::array<double, 64> step{};
            const int count = 2 * reach + 1;
            for (int k = 0; k < count && k < 64; ++k) {
                const float d = static_cast<float>(k - reach);
                step[static_cast<std::size_t>(k)] = cv::norm(colourAt(p + n * (d + 1)) - colourAt(p + n * (d - 1))) / 2;
            }
            // The peaks of the step with card inside them and surface outside;
            // the outermost of the strong ones (a contact shadow's soft outer
            // border is a weak one).
            std::vector<std::pair<float, double>> peaks;  // offset, strength
            for (int k = 1; k + 1 < std::min(count, 64); ++k) {
                const double g = step[static_cast<std::size_t>(k)];
                if (g < step[static_cast<std::size_t>(k - 1)] || g < step[static_cast<std::size_t>(k + 1)])
                    continue;
                const float d = static_cast<float>(k - reach);
                const cv::Vec3f in = colourAt(p + n * (d - 2)), out = colourAt(p + n * (d + 2));
                const double across = cv::norm(in - out);
                if (g < 0.25 * least || across < least)
                    continue;
                if (cv::norm(in - surface) < across * 0.6 || cv::norm(out - surface) > std::max(0.6 * across, 2 * grain))
                    continue;
                // Sub-pixel: the peak of a parabola through it and its neighbours.
                const double l = step[static_cast<std::size_t>(k - 1)], r = step[static_cast<std::size_t>(k + 1)];
                const double curvature = l - 2 * g + r;
                const double shift = curvature < 0 ? std::clamp(0.5 * (l - r) / curvature, -0.5, 0.5) : 0.0;
                peaks.emplace_back(static_cast<float>(d + shift), g);
            }
            double strongest = 0;
            for (const auto& [d, g] : peaks)
                strongest = std::max(strongest, g);
            for (auto it = peaks.rbegin(); it != peaks.rend(); ++it)
                if (it->second >= 0.5 * strongest) {
                    border.push_back(p + n * it->first);
                    break;
                }
        }
        if (read < kSamples / 2 || static_cast<int>(border.size()) < read * 6 / 10)
            continue;
        cv::Vec4f line;
        cv::fitLine(border, line, cv::DIST_HUBER, 0, 0.01, 0.01);
        // Most of the points on the line: a straight border, not grain.
        const cv::Point2f dir(line[0], line[1]), on(line[2], line[3]);
        int close = 0;
        for (const auto& q : border) {
            const cv::Point2f v = q - on;
            close += std::abs(v.x * dir.y - v.y * dir.x) <= 1.5f ? 1 : 0;
        }
        if (close < read / 2)
            continue;
        refits[e] = line;
    }
    const auto aspectOff = [&](const std::array<cv::Point2f, 4>& q) {
        const auto length = [&](std::size_t e) { return static_cast<double>(cv::norm(q[(e + 1) % 4] - q[e])); };
        const double across = 0.5 * (length(0) + length(2)), down = 0.5 * (length(1) + length(3));
        const double seen = std::max(across, down) / std::max(1e-9, std::min(across, down));
        const double wide = std::max(aspect, 1 / aspect);
        return std::max(seen / wide, wide / seen);
    };
    std::array<cv::Vec4f, 4> lines;
    for (std::size_t e = 0; e < 4; ++e) {
        const cv::Point2f a = c.corners[e], b = c.corners[(e + 1) % 4];
        lines[e] = refits[e].value_or(cv::Vec4f(b.x - a.x, b.y - a.y, a.x, a.y));
    }
    const auto limit = [&](std::size_t) { return 2.0 * reach; };
    Candidate out = c;
    out.corners = meetings(lines, c.corners, limit);
    // A refitted side that spoils the aspect gives way to the side as it was.
    const double before = aspectOff(c.corners);
    for (std::size_t e = 0; e < 4 && aspectOff(out.corners) > std::max(1.06, before * 1.02); ++e)
        if (refits[e]) {
            const cv::Point2f a = c.corners[e], b = c.corners[(e + 1) % 4];
            lines[e] = cv::Vec4f(b.x - a.x, b.y - a.y, a.x, a.y);
            out.corners = meetings(lines, c.corners, limit);
        }
    std::vector<cv::Point2f> corners(out.corners.begin(), out.corners.end());
    out.area = cv::contourArea(corners);
    return out;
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

// How far the line of a side runs on past one of its corners as the border
// of something other than the surface: the share of points just past the
// corner whose level or colour inside still steps to the surface beyond the
// side, or, on a grained surface, whose inside is as smooth as print while
// the grain goes on outside. An outline cut short across a page or card (at a printed band, a
// photo, a shadow's line) ends where its neighbouring sides go on; a page's
// own corner has the surface all round it. Nothing (0) when the stretch past
// the corner cannot be read.
double runOnPast(const Scene& scene, const cv::Mat& lab, const cv::Mat& texture, const Candidate& c, std::size_t corner,
                 std::size_t from)
{
    const cv::Point2f p = c.corners[corner];
    const cv::Point2f start = c.corners[from];
    const cv::Point2f centre = (c.corners[0] + c.corners[1] + c.corners[2] + c.corners[3]) * 0.25f;
    const auto outwards = outwardNormal(start, p, centre, 8);
    if (!outwards)
        return 0;
    const cv::Point2f normal = *outwards;
    const cv::Point2f along = p - start;
    const float offset = scene.sideOffset();
    const auto colourAt = [&](cv::Point2f q) { return cv::Vec3f(lab.at<cv::Vec3b>(cv::Point(q))); };
    const auto textureAt = [&](cv::Point2f q) { return static_cast<float>(texture.at<std::uint8_t>(cv::Point(q))); };
    const auto readablePair = [&](cv::Point2f q, float out) {
        return readable(scene.smooth, q - normal * offset) && readable(scene.smooth, q + normal * (out * offset));
    };
    // The surface beyond the side (its median colour) and the side's own step to it.
    constexpr int kAlong = 16;
    std::array<std::vector<float>, 3> beyond;
    std::vector<double> own;
    std::vector<float> grain;  // the surface's texture beyond the side
    std::array<std::vector<float>, 3> inner;  // the document's colour just inside the side
    for (int s = 0; s < kAlong; ++s) {
        const cv::Point2f q = start + along * (0.1f + 0.8f * static_cast<float>(s) / (kAlong - 1));
        if (!readablePair(q, 2))
            continue;
        const cv::Vec3f outside = colourAt(q + normal * (2 * offset));
        for (std::size_t k = 0; k < 3; ++k)
            beyond[k].push_back(outside[static_cast<int>(k)]);
        own.push_back(cv::norm(colourAt(q - normal * offset) - outside));
        grain.push_back(textureAt(q + normal * (2 * offset)));
        const cv::Vec3f within = colourAt(q - normal * offset);
        for (std::size_t k = 0; k < 3; ++k)
            inner[k].push_back(within[static_cast<int>(k)]);
    }
    if (own.size() < kAlong / 2)
        return 0;
    const auto medianOf = [](std::vector<float>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const cv::Vec3f surface(medianOf(beyond[0]), medianOf(beyond[1]), medianOf(beyond[2]));
    // A grained or veined surface: a flat print's smoothness tells it apart
    // where its colour does not (a card's coloured band on a board of that
    // colour). That holds only where the surface itself is seldom as smooth:
    // a printed cloth's flat motifs are, and a smooth stretch past a corner
    // there may be the surface going on. The print must also be unlike the
    // document inside the side: past a top sheet's corner lies the paper of
    // the sheet under it.
    constexpr double kSmoothAsPrint = 0.35;  // of the surface's median grain
    std::vector<float> leastGrain = grain;
    std::nth_element(leastGrain.begin(), leastGrain.begin() + static_cast<std::ptrdiff_t>(leastGrain.size() / 4),
                     leastGrain.end());
    const double surfaceGrain = medianOf(grain);
    const double smoothestQuarter = leastGrain[leastGrain.size() / 4];  // a quarter of the surface is smoother
    const cv::Vec3f document(medianOf(inner[0]), medianOf(inner[1]), medianOf(inner[2]));
    const bool grained
        = surfaceGrain >= std::max(3.0, 3 * scene.noise) && smoothestQuarter >= kSmoothAsPrint * surfaceGrain;
    std::nth_element(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(own.size() / 2), own.end());
    const double ownStep = own[own.size() / 2];
    const double least = std::max(12.0, 4 * scene.noise);
    // Past the corner, over a fifth of the side's length, or as much of it
    // as the picture shows when the frame cuts it short (a page running on
    // past the border beyond a line across it): either a step as strong as
    // half the side's own across the line, or something unlike the surface
    // inside the line with the surface itself outside it.
    int count = 0, crossStep = 0, surfaceOutside = 0;
    constexpr int kPast = 16;
    const cv::Point2f dir = along * (1.0f / std::max(1.0f, std::hypot(along.x, along.y)));
    const float length = std::hypot(along.x, along.y);
    float reach = 0.2f;
    while (reach > 0.04f && !readablePair(p + dir * (length * reach), 2))
        reach -= 0.005f;
    if ((reach - 0.04f) * length < 2 * offset)
        return 0;
    for (int s = 0; s < kPast; ++s) {
        const cv::Point2f q = p + dir * (length * (0.04f + (reach - 0.04f) * static_cast<float>(s) / (kPast - 1)));
        if (!readablePair(q, 2))
            continue;
        ++count;
        const cv::Vec3f inside = colourAt(q - normal * offset);
        crossStep += cv::norm(inside - colourAt(q + normal * offset)) >= std::max(least, 0.5 * ownStep) ? 1 : 0;
        const double unlike = std::max(least, 0.3 * ownStep);
        const cv::Point2f out = q + normal * (2 * offset);
        const bool smoothInside = grained && cv::norm(inside - document) >= unlike && textureAt(q - normal * offset) < kSmoothAsPrint * surfaceGrain
                                  && textureAt(out) >= 0.6 * surfaceGrain;
        const bool surfaceBeyond = cv::norm(colourAt(out) - surface) < 0.5 * unlike;
        surfaceOutside += (cv::norm(inside - surface) >= unlike && surfaceBeyond) || smoothInside ? 1 : 0;
    }
    if (count < kPast / 2)
        return 0;
    return static_cast<double>(std::max(crossStep, surfaceOutside)) / count;
}

// The picture's colour as the outlines of a photo are weighed by it: in
// CIELAB, smoothed, and each pixel's city-block distance from the median
// colour of the band along the picture's border (the surface), with the
// distance most of that band lies within; and how grained it is round each
// pixel.
struct ColourScene {
    cv::Mat lab;
    cv::Mat texture;  // the spread of lightness round each pixel (its standard deviation over 9 × 9), 8 bits
    cv::Mat fromSurface;
    double surfaceReach = 0;
    double surfaceGrain = 0;  // the median of `texture` along the picture's border
};

ColourScene colourSceneOf(const Scene& scene)
{
    ColourScene out;
    cv::cvtColor(scene.colour, out.lab, cv::COLOR_BGR2Lab);
    cv::GaussianBlur(out.lab, out.lab, cv::Size(5, 5), 0);
    const cv::Mat band = borderBand(out.lab.size());
    std::vector<cv::Mat> channels;
    cv::split(out.lab, channels);
    cv::Scalar median;
    for (int k = 0; k < 3; ++k)
        median[k] = percentile(channels[static_cast<std::size_t>(k)], 0.5, band);
    cv::Mat lightness, mean, meanOfSquares;
    channels[0].convertTo(lightness, CV_32F);
    cv::boxFilter(lightness, mean, CV_32F, cv::Size(9, 9));
    cv::boxFilter(lightness.mul(lightness), meanOfSquares, CV_32F, cv::Size(9, 9));
    cv::Mat spread = meanOfSquares - mean.mul(mean);
    cv::max(spread, 0, spread);
    cv::sqrt(spread, spread);
    spread.convertTo(out.texture, CV_8U);
    cv::absdiff(out.lab, median, out.fromSurface);
    cv::transform(out.fromSurface, out.fromSurface, cv::Matx13f(1, 1, 1)); // saturated to 8 bits
    out.surfaceReach = std::max(6.0, percentile(out.fromSurface, 0.85, band));
    out.surfaceGrain = percentile(out.texture, 0.5, band);
    return out;
}

// The share of points just beyond the outline's sides (those inside the
// picture) whose colour is one the picture's border shows, and, on a
// grained surface, whose lightness varies as the surface's does: the
// surface a card lies on. A box printed on the card has the card round it,
// as smooth as print, though its colour may be one a busy surface shows
// too (and one the border shows where the card runs out of the frame).
double surfaceAround(const Scene& scene, const ColourScene& colours, const Candidate& c)
{
    // A surface whose lightness varies by this much round a pixel (its
    // median along the border) is grained; most of it varies by more than
    // this share of that.
    constexpr double kGrainedSurface = 4, kGrainShare = 0.35;
    const cv::Point2f centre = (c.corners[0] + c.corners[1] + c.corners[2] + c.corners[3]) * 0.25f;
    const float offset = scene.sideOffset();
    double least = 1;
    for (std::size_t e = 0; e < 4; ++e) {
        const cv::Point2f a = c.corners[e], b = c.corners[(e + 1) % 4];
        const auto outwards = outwardNormal(a, b, centre, 4);
        if (!outwards)
            return 0;
        constexpr int kSamples = 32;
        int count = 0, surface = 0;
        for (int s = 0; s < kSamples; ++s) {
            const cv::Point2f p
                = a + (b - a) * (0.05f + 0.9f * static_cast<float>(s) / (kSamples - 1)) + *outwards * (2 * offset);
            if (!readable(scene.smooth, p))
                continue;
            ++count;
            const bool grained = colours.texture.at<std::uint8_t>(cv::Point(p)) >= kGrainShare * colours.surfaceGrain;
            surface += colours.fromSurface.at<std::uint8_t>(cv::Point(p)) <= colours.surfaceReach
                           && (colours.surfaceGrain < kGrainedSurface || grained)
                           ? 1
                           : 0;
        }
        if (count >= kSamples / 3) // fewer: a side on the picture's border
            least = std::min(least, static_cast<double>(surface) / count);
    }
    return least;
}

// A card of real aspect `aspect` (width ÷ height, either way round) sought
// by its four sides rather than traced: a card's header band, photo box or
// footer band splits what a threshold or the grey levels trace, a card as
// dark as a grained board is traced with the grain, and a light card on
// light stone steps from it in colour more than in level. The sides are
// among the straight segments that each of the colour's three channels
// shows; of the outlines four such lines make with the card's aspect, the
// card's is one whose sides are steps in colour along nearly all their
// length between the rounded corners, the colour changing across each side
// and not along it (so that a line of grain or a row of text, whose points
// step at all angles, is not a side), with the picture's surface round it
// (not the card round a box printed on it). The most sure of those, and of
// nearly as sure ones the largest, is the card. One the frame cuts off is
// sought only when no card lies wholly in the picture.
std::optional<Candidate> cardBySides(const Scene& scene, const ColourScene& colours, double aspect)
{
    const cv::Size size = scene.colour.size();
    const int shortSide = std::min(size.width, size.height);
    cv::Mat lab8, lab;
    cv::cvtColor(scene.colour, lab8, cv::COLOR_BGR2Lab);
    cv::GaussianBlur(lab8, lab8, cv::Size(0, 0), 1.2);
    lab8.convertTo(lab, CV_32FC3);
    std::vector<cv::Mat> channels;
    cv::split(lab8, channels);
    // The colour's channels told apart twice as finely as they are stored.
    for (std::size_t k = 1; k < 3; ++k)
        channels[k].convertTo(channels[k], CV_8U, 2, -128);
    std::vector<cv::Vec4f> segments;
    const auto detector = cv::createLineSegmentDetector(cv::LSD_REFINE_STD);
    for (const cv::Mat& channel : channels) {
        std::vector<cv::Vec4f> found;
        detector->detect(channel, found);
        for (const auto& s : found)
            if (std::hypot(s[2] - s[0], s[3] - s[1]) >= 0.06 * shortSide)
                segments.push_back(s);
    }
    // A side and a box printed a few pixels inside it are two lines.
    const auto lines = mergedLines(segments, size, 48, 0.003, 1);
    // The gradient of each channel, for the direction the colour changes in.
    std::array<cv::Mat, 3> gx, gy;
    {
        std::vector<cv::Mat> planes;
        cv::split(lab, planes);
        for (std::size_t k = 0; k < 3; ++k) {
            cv::Sobel(planes[k], gx[k], CV_32F, 1, 0, 3, 1.0 / 8);
            cv::Sobel(planes[k], gy[k], CV_32F, 0, 1, 3, 1.0 / 8);
        }
    }
    const cv::Rect inside(2, 2, size.width - 4, size.height - 4);
    const auto colourAt = [&](cv::Point2f p) { return lab.at<cv::Vec3f>(cv::Point(p)); };
    const float offset = scene.sideOffset();
    const double least = std::max(10.0, 4 * scene.noise);
    const double wide = std::max(aspect, 1 / aspect);
    const cv::Point2f centre(static_cast<float>(size.width / 2.0), static_cast<float>(size.height / 2.0));
    const auto corner = [&](const StraightEdge& a, const StraightEdge& b) -> std::optional<cv::Point2f> {
        const auto p = crossing(a, b);
        if (!p)
            return std::nullopt;
        return centre + cv::Point2f(static_cast<float>(p->x), static_cast<float>(p->y));
    };
    // The share of a side's points between its rounded corners where the
    // colour steps across it; of those the picture shows, when `partly`
    // (a side running out of the frame), and none (−1) when it shows too
    // few of them.
    constexpr int kSamples = 32;
    const auto sideSeen = [&](cv::Point2f a, cv::Point2f b, cv::Point2f n, bool partly = false) {
        const cv::Point2f t = (b - a) * (1.0f / std::max(1e-3f, static_cast<float>(cv::norm(b - a))));
        int seen = 0, read = 0;
        for (int s = 0; s < kSamples; ++s) {
            const cv::Point2f p = a + (b - a) * (0.12f + 0.76f * static_cast<float>(s) / (kSamples - 1));
            const cv::Point2f in = p - n * offset, out = p + n * offset, far = p + n * (2 * offset);
            if (!inside.contains(cv::Point(in)) || !inside.contains(cv::Point(far))) {
                if (!partly)
                    return 0.0;
                continue;
            }
            ++read;
            if (cv::norm(colourAt(in) - colourAt(out)) < least)
                continue;
            // The colour changes across the side, within a pixel or two of it.
            bool across = false;
            for (int k = -2; k <= 2 && !across; ++k) {
                const cv::Point q(p + n * static_cast<float>(k));
                double normal = 0, tangent = 0;
                for (std::size_t c = 0; c < 3; ++c) {
                    const float x = gx[c].at<float>(q), y = gy[c].at<float>(q);
                    normal += std::pow(x * n.x + y * n.y, 2.0f);
                    tangent += std::pow(x * t.x + y * t.y, 2.0f);
                }
                across = normal >= 4 * tangent && std::sqrt(normal) >= 0.25 * least;
            }
            seen += across ? 1 : 0;
        }
        return read < kSamples / 3 ? -1.0 : static_cast<double>(seen) / read;
    };
    constexpr double kParallel = 16 * std::numbers::pi / 180, kSquare = 25 * std::numbers::pi / 180;
    const auto angleBetween = [](const StraightEdge& a, const StraightEdge& b) {
        const double d = std::abs(a.angle - b.angle);
        return std::min(d, std::numbers::pi - d);
    };
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j)
            if (angleBetween(lines[i], lines[j]) < kParallel
                && std::abs(alignedTo(lines[i], lines[j]).second - lines[i].offset) >= 0.12 * shortSide)
                pairs.emplace_back(i, j);
    // How far a point lies past the picture's border.
    const auto pastBy = [&](cv::Point2f p) {
        const double dx = std::max({0.0, 2.0 - p.x, static_cast<double>(p.x) - (size.width - 3)});
        const double dy = std::max({0.0, 2.0 - p.y, static_cast<double>(p.y) - (size.height - 3)});
        return std::hypot(dx, dy);
    };
    // A card's corner may lie past the border by up to a twentieth of the
    // picture's diagonal, its sides seen where the picture shows them; a
    // side wholly past it is placed by the card's aspect.
    const double farthest = 0.05 * std::hypot(size.width, size.height);
    std::optional<Candidate> best;
    double bestSure = 0;
    std::vector<Candidate> sure;
    // `hidden`: the side from corner 2 to corner 3 lies past the border.
    // Unless `pastTheBorder`, only outlines wholly in the picture.
    const auto weigh = [&](std::array<cv::Point2f, 4> quad, bool hidden, bool pastTheBorder) {
        bool past = false;
        for (const auto& p : quad) {
            const double by = pastBy(p);
            if (by > farthest)
                return;
            past = past || by > 0;
        }
        if (past != pastTheBorder || (hidden && !past))
            return;  // a side the picture would show
        // A card the picture shows only in part must be seen the surer.
        const double enough = past ? 0.85 : 0.7;
        const cv::Point2f middle = (quad[0] + quad[1] + quad[2] + quad[3]) * 0.25f;
        double least4 = 1;
        for (std::size_t e = 0; e < 4 && least4 >= enough; ++e) {
            const auto n = outwardNormal(quad[e], quad[(e + 1) % 4], middle, 8);
            if (!n) {
                least4 = 0;
                break;
            }
            const double seen = sideSeen(quad[e], quad[(e + 1) % 4], *n, past);
            if (hidden && e == 2) {
                if (seen >= 0)
                    least4 = std::min(least4, seen);  // what the picture shows of it
            } else {
                least4 = std::min(least4, seen < 0 ? 0.0 : seen);
            }
        }
        if (least4 < enough)
            return;
        quad = ordered(quad);
        const auto length = [&](std::size_t e) { return static_cast<double>(cv::norm(quad[(e + 1) % 4] - quad[e])); };
        const double across = 0.5 * (length(0) + length(2)), down = 0.5 * (length(1) + length(3));
        const double seenRatio = std::max(across, down) / std::max(1e-9, std::min(across, down));
        if (std::max(seenRatio / wide, wide / seenRatio) > 1.12 || std::min(across, down) < 0.15 * shortSide)
            return;
        const std::vector<cv::Point2f> polygon(quad.begin(), quad.end());
        if (!cv::isContourConvex(polygon))
            return;
        Candidate c;
        c.corners = quad;
        c.area = cv::contourArea(polygon);
        c.confidence = static_cast<float>(least4);
        c.measuredEdges = 4;
        c.support = least4;
        c.consistency = least4;
        c.cornerPastBorder = past;
        // The surface round it, not the card round a box printed on it.
        if (surfaceAround(scene, colours, c) < 0.5)
            return;
        sure.push_back(c);
        bestSure = std::max(bestSure, least4);
    };
    // A card wholly in the picture is the surer; one past its border is
    // sought only when there is none.
    for (const bool pastTheBorder : {false, true})
        for (std::size_t p = 0; p < pairs.size() && (!pastTheBorder || sure.empty()); ++p)
            for (std::size_t q = p + 1; q < pairs.size(); ++q) {
                const auto& [a1, a2] = pairs[p];
                const auto& [b1, b2] = pairs[q];
                if (std::abs(angleBetween(lines[a1], lines[b1]) - std::numbers::pi / 2) > kSquare)
                    continue;
                const auto c11 = corner(lines[a1], lines[b1]), c12 = corner(lines[a1], lines[b2]);
                const auto c22 = corner(lines[a2], lines[b2]), c21 = corner(lines[a2], lines[b1]);
                if (c11 && c12 && c22 && c21)
                    weigh({*c11, *c12, *c22, *c21}, false, pastTheBorder);
            }
    // A side past the border: two nearly parallel lines and one across
    // them, the fourth side where the running sides, each as long as the
    // card's aspect (either way round) makes it beside the card's mean width
    // across them, end.
    if (sure.empty())
        for (const auto& [a1, a2] : pairs)
            for (std::size_t b = 0; b < lines.size(); ++b) {
                if (std::abs(angleBetween(lines[a1], lines[b]) - std::numbers::pi / 2) > kSquare)
                    continue;
                const auto c1 = corner(lines[a1], lines[b]), c2 = corner(lines[a2], lines[b]);
                if (!c1 || !c2 || !inside.contains(cv::Point(*c1)) || !inside.contains(cv::Point(*c2)))
                    continue;
                const double span = cv::norm(*c2 - *c1);
                const cv::Point2f across(static_cast<float>(std::cos(lines[b].angle)), static_cast<float>(std::sin(lines[b].angle)));
                const auto along = [&](const StraightEdge& l, float sign) {
                    cv::Point2f d(static_cast<float>(-std::sin(l.angle)), static_cast<float>(std::cos(l.angle)));
                    return d.dot(across) * sign < 0 ? -d : d;
                };
                for (const float sign : {1.0f, -1.0f}) {
                    const cv::Point2f u1 = along(lines[a1], sign), u2 = along(lines[a2], sign);
                    for (const double ratio : {wide, 1 / wide}) {
                        // The running sides' length to the card's mean width
                        // across them: where they converge, the hidden side
                        // is shorter than the seen one.
                        float r = static_cast<float>(span * ratio);
                        for (int i = 0; i < 6; ++i)
                            r = static_cast<float>(ratio * 0.5 * (span + cv::norm((*c2 + u2 * r) - (*c1 + u1 * r))));
                        weigh({*c1, *c2, *c2 + u2 * r, *c1 + u1 * r}, true, true);
                    }
                }
            }
    for (const auto& c : sure)
        if (c.support >= bestSure - 0.05 && (!best || c.area > best->area))
            best = c;
    if (!best)
        return best;
    // Each side moved onto where the colour changes most steeply across it,
    // a line fitted through those points between the rounded corners.
    const cv::Point2f middle = (best->corners[0] + best->corners[1] + best->corners[2] + best->corners[3]) * 0.25f;
    std::array<cv::Vec4f, 4> sides;
    for (std::size_t e = 0; e < 4; ++e) {
        const cv::Point2f a = best->corners[e], b = best->corners[(e + 1) % 4];
        sides[e] = cv::Vec4f(b.x - a.x, b.y - a.y, a.x, a.y);
        const auto n = outwardNormal(a, b, middle, 8);
        if (!n)
            continue;
        std::vector<cv::Point2f> steepest;
        constexpr int kReach = 3, kAlong = 48;
        for (int s = 0; s < kAlong; ++s) {
            const cv::Point2f p = a + (b - a) * (0.12f + 0.76f * static_cast<float>(s) / (kAlong - 1));
            std::array<double, 2 * kReach + 1> energy{};
            for (int k = -kReach; k <= kReach; ++k) {
                const cv::Point2f q = p + *n * static_cast<float>(k);
                if (!inside.contains(cv::Point(q)))
                    continue;
                double sum = 0;
                for (std::size_t c = 0; c < 3; ++c) {
                    const float x = gx[c].at<float>(cv::Point(q)), y = gy[c].at<float>(cv::Point(q));
                    sum += std::pow(x * n->x + y * n->y, 2.0f);
                }
                energy[static_cast<std::size_t>(k + kReach)] = sum;
            }
            const auto top = std::max_element(energy.begin() + 1, energy.end() - 1);
            const auto k = static_cast<std::size_t>(top - energy.begin());
            if (*top <= 0)
                continue;
            const double l = energy[k - 1], g = energy[k], r = energy[k + 1];
            const double curvature = l - 2 * g + r;
            const double shift = curvature < 0 ? std::clamp(0.5 * (l - r) / curvature, -0.5, 0.5) : 0.0;
            steepest.push_back(p + *n * static_cast<float>(static_cast<double>(k) - kReach + shift));
        }
        if (steepest.size() >= kAlong / 2)
            cv::fitLine(steepest, sides[e], cv::DIST_HUBER, 0, 0.01, 0.01);
    }
    best->corners = meetings(sides, best->corners, [](std::size_t) { return 6.0; });
    const std::vector<cv::Point2f> polygon(best->corners.begin(), best->corners.end());
    best->area = cv::contourArea(polygon);
    return best;
}

// Whether side `e` of `c` (from corner `e` to the next) lies on the
// picture's border along most of it: just inside the picture, nothing
// beyond it. A side placed past the border is not on it.
bool onTheBorder(const Scene& scene, const Candidate& c, std::size_t e)
{
    const cv::Point2f centre = (c.corners[0] + c.corners[1] + c.corners[2] + c.corners[3]) * 0.25f;
    const float reach = std::max(1.5f, 0.5f * scene.sideOffset());  // a side this near the border lies on it
    const cv::Point2f a = c.corners[e], b = c.corners[(e + 1) % 4];
    const auto outwards = outwardNormal(a, b, centre, 4);
    if (!outwards)
        return false;
    constexpr int kSamples = 16;
    int on = 0;
    for (int s = 0; s < kSamples; ++s) {
        const cv::Point2f p = a + (b - a) * (0.1f + 0.8f * static_cast<float>(s) / (kSamples - 1));
        on += readable(scene.smooth, p - *outwards * reach) && !readable(scene.smooth, p + *outwards * (2 * reach)) ? 1 : 0;
    }
    return on >= kSamples * 2 / 3;
}

// For an outline with a side on the picture's border (the frame cut the
// shape there, and the side was not seen): how much longer than they are
// the two sides running to it must be for the shape to have the ratio
// `wide` (long side ÷ short side), of the two ways round the one nearer to
// what is seen; 1 when they need be no longer, or no side is on the border.
// A card the frame cuts short goes on past it: its seen part is not it.
double shortOfTheFrame(const Scene& scene, const Candidate& c, double wide)
{
    const auto length = [&](std::size_t e) { return static_cast<double>(cv::norm(c.corners[(e + 1) % 4] - c.corners[e])); };
    double most = 1;
    for (std::size_t e = 0; e < 4; ++e) {
        if (!onTheBorder(scene, c, e))
            continue;
        const double running = 0.5 * (length((e + 1) % 4) + length((e + 3) % 4));
        const double across = 0.5 * (length(e) + length((e + 2) % 4));
        if (running <= 0 || across <= 0)
            return 1;
        // The length the running sides should have, either way round: the
        // nearer one to what is seen.
        const double asLong = across * wide, asShort = across / wide;
        const double should
            = std::abs(std::log(asLong / running)) < std::abs(std::log(asShort / running)) ? asLong : asShort;
        most = std::max(most, should / running);
    }
    return most;
}

// The side of `c` on the picture's border, when exactly one is.
std::optional<std::size_t> sideOnTheBorder(const Scene& scene, const Candidate& c)
{
    std::optional<std::size_t> found;
    for (std::size_t e = 0; e < 4; ++e)
        if (onTheBorder(scene, c, e)) {
            if (found)
                return std::nullopt;
            found = e;
        }
    return found;
}

// A card of real aspect `wide` (long side ÷ short side) with one side past
// the picture's border (`c` has that side on the border, short of the
// card): that side placed where the three seen sides and the aspect put it
// in perspective. Under perspective the hidden side is not parallel to the
// one opposite it, and three lines and a ratio do not fix it; a camera
// does: square pixels, the principal point at the picture's centre and the
// focal length `focal35` (millimetres for the 35 mm film's frame: the
// photo's own when it tells, else a phone's main camera's).
// The hidden side then runs through the vanishing point its direction has
// on the seen side opposite it (square to the running sides' on the card's
// plane), where the sides running out to it, brought back onto the plane,
// have the length the aspect gives them. None when that lies more than 5 %
// of the diagonal past the border.
std::optional<Candidate> pastTheFrame(const Scene& scene, const Candidate& c, double wide, double focal35)
{
    const auto border = sideOnTheBorder(scene, c);
    if (!border)
        return std::nullopt;
    const std::size_t e = *border;
    const double width = scene.smooth.cols, height = scene.smooth.rows;
    const double diagonal = std::hypot(width, height);
    const double focal = diagonal * focal35 / 43.27;  // 43.27 mm: the 35 mm frame's diagonal
    const cv::Matx33d K(focal, 0, width / 2, 0, focal, height / 2, 0, 0, 1);
    const cv::Matx33d inverse = K.inv();
    const cv::Matx33d conic = inverse.t() * inverse;  // of the absolute conic's image
    const auto point = [](cv::Point2f p) { return cv::Vec3d(p.x, p.y, 1); };
    const auto lineThrough = [&](cv::Point2f p, cv::Point2f q) { return point(p).cross(point(q)); };
    // Corners: the running sides' ends on the border (`e`, `e + 1`) and inside.
    const cv::Point2f outer1 = c.corners[(e + 1) % 4], inner1 = c.corners[(e + 2) % 4];
    const cv::Point2f inner3 = c.corners[(e + 3) % 4], outer3 = c.corners[e];
    const cv::Vec3d running1 = lineThrough(inner1, outer1), running3 = lineThrough(inner3, outer3);
    const cv::Vec3d opposite = lineThrough(inner1, inner3);
    const cv::Vec3d vanishing1 = running1.cross(running3);
    const cv::Vec3d vanishing2 = opposite.cross(conic * vanishing1);
    const cv::Vec3d horizon = vanishing1.cross(vanishing2);
    const cv::Vec3d normal = K.t() * horizon;  // of the card's plane, up to scale
    // A picture's point brought back onto the card's plane (up to one scale
    // for all); none when it lies on or past the horizon.
    const auto onPlane = [&](cv::Vec3d x) -> std::optional<cv::Vec3d> {
        const cv::Vec3d ray = inverse * x;
        const double depth = normal.dot(ray);
        if (std::abs(depth) < 1e-12)
            return std::nullopt;
        return ray * (1.0 / depth);
    };
    const auto p1 = onPlane(point(inner1)), p3 = onPlane(point(inner3));
    if (!p1 || !p3)
        return std::nullopt;
    const double across = cv::norm(*p1 - *p3);
    const cv::Point2f out1 = outer1 - inner1;
    const double seen1 = cv::norm(out1);
    if (across <= 0 || seen1 <= 0)
        return std::nullopt;
    const cv::Point2f unit = out1 * static_cast<float>(1 / seen1);
    // The corners for the hidden side through `t` pixels along running side 1.
    const auto cornersAt = [&](double t) -> std::optional<std::pair<cv::Point2f, cv::Point2f>> {
        const cv::Point2f a = inner1 + unit * static_cast<float>(t);
        const cv::Vec3d hidden = point(a).cross(vanishing2);
        const cv::Vec3d b = hidden.cross(running3);
        if (std::abs(b[2]) < 1e-12)
            return std::nullopt;
        return std::pair{a, cv::Point2f(static_cast<float>(b[0] / b[2]), static_cast<float>(b[1] / b[2]))};
    };
    const auto runningAt = [&](double t) -> std::optional<double> {
        const auto corners = cornersAt(t);
        if (!corners)
            return std::nullopt;
        const auto q1 = onPlane(point(corners->first)), q3 = onPlane(point(corners->second));
        if (!q1 || !q3)
            return std::nullopt;
        return 0.5 * (cv::norm(*q1 - *p1) + cv::norm(*q3 - *p3)) / across;
    };
    // The ratio the running sides should have: of the two ways round, the
    // nearer one at or past what is seen.
    const auto seenRatio = runningAt(seen1);
    if (!seenRatio)
        return std::nullopt;
    const double want = *seenRatio <= 1 / wide ? 1 / wide : wide;
    if (*seenRatio > want)
        return std::nullopt;  // longer than the card already
    // Bisection along the running side, out past what 5 % of the diagonal
    // past the border can need of a side running to it slantwise.
    double low = seen1, high = seen1 + 0.075 * diagonal;
    const auto highRatio = runningAt(high);
    if (!highRatio || *highRatio < want)
        return std::nullopt;
    for (int i = 0; i < 40; ++i) {
        const double middle = 0.5 * (low + high);
        const auto r = runningAt(middle);
        if (!r)
            return std::nullopt;
        (*r < want ? low : high) = middle;
    }
    const auto corners = cornersAt(0.5 * (low + high));
    if (!corners)
        return std::nullopt;
    // Past the border by at most 5 % of the diagonal.
    const auto pastBy = [&](cv::Point2f p) {
        const double dx = std::max({0.0, -static_cast<double>(p.x), static_cast<double>(p.x) - (width - 1)});
        const double dy = std::max({0.0, -static_cast<double>(p.y), static_cast<double>(p.y) - (height - 1)});
        return std::hypot(dx, dy);
    };
    if (pastBy(corners->first) > 0.05 * diagonal || pastBy(corners->second) > 0.05 * diagonal)
        return std::nullopt;
    Candidate out = c;
    out.corners[(e + 1) % 4] = corners->first;
    out.corners[e] = corners->second;
    std::vector<cv::Point2f> quad(out.corners.begin(), out.corners.end());
    out.area = cv::contourArea(quad);
    return out;
}

// 1 up to `good`, falling evenly to 0 at `bad` (either way round).
double falling(double value, double good, double bad) { return std::clamp((bad - value) / (bad - good), 0.0, 1.0); }

// The cues a still's outline is weighed by, and the weight they give: so
// that a wrong outline scores below the floor callers drop outlines under,
// and a right one above it. The measured support and consistency are
// lowered when a side's line runs on past a corner (the outline was cut
// short across the document), when a corner is far from square for a
// photographed page, and, for a shape of known aspect, when its sides'
// ratio is off that aspect or the surface does not lie round it.
OutlineCues outlineCuesOf(const Scene& scene, const ColourScene& colours, const Candidate& c, std::optional<double> aspect)
{
    OutlineCues cues;
    for (std::size_t i = 0; i < 4; ++i)
        for (const std::size_t from : { (i + 1) % 4, (i + 3) % 4 })
            cues.runOn = std::max(cues.runOn, runOnPast(scene, colours.lab, colours.texture, c, i, from));
    cues.cornerSkew = largestCornerSkew(c);
    cues.weight = falling(cues.runOn, 0.85, 1.0) * falling(cues.cornerSkew, 10, 16);
    if (aspect) {
        const auto length
            = [&](std::size_t e) { return static_cast<double>(cv::norm(c.corners[(e + 1) % 4] - c.corners[e])); };
        const double across = 0.5 * (length(0) + length(2)), down = 0.5 * (length(1) + length(3));
        const double seen = std::max(across, down) / std::max(1e-9, std::min(across, down));
        const double wide = std::max(*aspect, 1 / *aspect);
        cues.aspectOff = std::max(seen / wide, wide / seen);
        cues.surfaceAround = surfaceAround(scene, colours, c);
        cues.shortOfFrame = shortOfTheFrame(scene, c, wide);
        cues.weight *= falling(cues.aspectOff, 1.12, 1.2) * std::clamp(cues.surfaceAround / 0.25, 0.0, 1.0)
                       * falling(cues.shortOfFrame, 1.04, 1.07);
    }
    return cues;
}

float weighedConfidence(
    const Scene& scene, const ColourScene& colours, const Candidate& c, std::optional<double> aspect)
{
    return static_cast<float>(c.confidence * outlineCuesOf(scene, colours, c, aspect).weight);
}

// Two sheets, one lying partly over the other, may be outlined as one: its
// ends are the far sides of either, and the top sheet's side over the one
// beneath crosses it from one side to the opposite one, a straight step
// with paper either way of it, the under sheet's at most a fifth darker
// past the shade the top one casts. Where it meets the outline's sides,
// they switch from one sheet's side to the other's and jog. A band or rule
// printed across one page has its sides going straight on, and print
// beyond it. The top sheet is the part of the outline on one side of such
// a line that stands out all round as a page of its own, its sides where the
// outline follows the other sheet's moved onto straight edges nearby; none
// when no line crosses the outline so, or no part is such a page.
std::optional<Candidate> topSheetWithin(const Scene& scene, const Candidate& outline)
{
    // A part this share of the outline or smaller is not one of two sheets
    // lying over each other; one this large is the outline again.
    constexpr double kLeast = 0.3, kMost = 0.85;
    // A line crossing a side this near a corner may be the outline's own side.
    constexpr float kFromCorner = 0.15f;
    // The under sheet's paper past the top one's shade: at least this share
    // of the top one's level.
    constexpr double kUnderPaper = 0.8;
    const float offset = scene.sideOffset();
    const float jog = 1.5f * offset;  // more than snapping a side moves it by
    const std::vector<cv::Point2f> corners(outline.corners.begin(), outline.corners.end());
    const auto lines = straightEdges(scene, 24, cv::boundingRect(corners));
    const cv::Point2f centre(static_cast<float>(scene.smooth.cols) / 2, static_cast<float>(scene.smooth.rows) / 2);
    const auto normalOf = [](const StraightEdge& line) {
        return cv::Point2f(static_cast<float>(std::cos(line.angle)), static_cast<float>(std::sin(line.angle)));
    };
    const auto lineThrough = [](cv::Point2f a, cv::Point2f b) { return cv::Vec4f(b.x - a.x, b.y - a.y, a.x, a.y); };
    // How far one part's stretch of an outline's side (from corner i to
    // i + 1 of `one`) lies from the other part's: the farther end of the
    // other's from the line of the first.
    const auto apart = [](const std::array<cv::Point2f, 4>& one, const std::array<cv::Point2f, 4>& other, std::size_t i) {
        const cv::Point2f a = one[i], b = one[(i + 1) % 4];
        cv::Point2f n(a.y - b.y, b.x - a.x);
        n *= 1.0f / std::max(1e-3f, static_cast<float>(cv::norm(n)));
        return std::max(std::abs(n.dot(other[i] - a)), std::abs(n.dot(other[(i + 1) % 4] - a)));
    };
    // The median levels three side offsets either way of the stretch from
    // x to y; none when too little of it can be read.
    const auto levelsEitherWay = [&](cv::Point2f x, cv::Point2f y) -> std::optional<std::array<double, 2>> {
        cv::Point2f n(x.y - y.y, y.x - x.x);
        n *= 3 * offset / std::max(1e-3f, static_cast<float>(cv::norm(n)));
        constexpr int kSamples = 24;
        std::array<std::vector<double>, 2> levels;
        for (int i = 0; i < kSamples; ++i) {
            const cv::Point2f p = x + (y - x) * (0.1f + 0.8f * static_cast<float>(i) / (kSamples - 1));
            if (!readable(scene.smooth, p + n) || !readable(scene.smooth, p - n))
                continue;
            levels[0].push_back(levelAt(scene.smooth, p + n));
            levels[1].push_back(levelAt(scene.smooth, p - n));
        }
        if (levels[0].size() < kSamples / 2)
            return std::nullopt;
        std::array<double, 2> out{};
        for (std::size_t k = 0; k < 2; ++k) {
            auto& v = levels[k];
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
            out[k] = v[v.size() / 2];
        }
        return out;
    };
    const auto& c = outline.corners;
    std::optional<Candidate> best;
    for (const auto& line : lines) {
        const cv::Point2f normal = normalOf(line);
        // How far along side `e` the line crosses it: none when it runs
        // within 30 degrees of the side or crosses it near a corner.
        const auto across = [&](std::size_t e) -> std::optional<float> {
            const cv::Point2f a = c[e], d = c[(e + 1) % 4] - a;
            const float towards = normal.dot(d);
            if (std::abs(towards) < 0.5f * static_cast<float>(cv::norm(d)))
                return std::nullopt;
            const float t = (static_cast<float>(line.offset) - normal.dot(a - centre)) / towards;
            if (t < kFromCorner || t > 1 - kFromCorner)
                return std::nullopt;
            return t;
        };
        for (std::size_t e = 0; e < 2; ++e) {
            const auto t = across(e), u = across(e + 2);
            if (!t || !u)
                continue;
            const cv::Point2f x = c[e] + (c[(e + 1) % 4] - c[e]) * *t;
            const cv::Point2f y = c[e + 2] + (c[(e + 3) % 4] - c[e + 2]) * *u;
            const float span = static_cast<float>(cv::norm(y - x));
            if (line.length < 0.25 * span)  // seen along a good part of the way across
                continue;
            const auto levels = levelsEitherWay(x, y);
            if (!levels || std::min((*levels)[0], (*levels)[1]) < kUnderPaper * std::max((*levels)[0], (*levels)[1]))
                continue;
            // The two parts round, the stretch of side e first and that of
            // side e + 2 third, snapped as they are.
            std::array<cv::Point2f, 4> parts[] = {{c[e], x, y, c[(e + 3) % 4]}, {x, c[e + 1], c[e + 2], y}};
            for (auto& part : parts)
                part = snapped(scene, snapped(scene, part, 3));
            if (std::max(apart(parts[0], parts[1], 0), apart(parts[0], parts[1], 2)) < jog)
                continue;
            for (const auto& part : parts) {
                // Each stretch as snapped, or on a straight edge near it that
                // runs within 20 degrees of it: the sheet's own side where
                // the outline's follows the other sheet's.
                std::array<std::vector<cv::Vec4f>, 2> choices;
                for (std::size_t side = 0; side < 2; ++side) {
                    const cv::Point2f a = part[2 * side], b = part[2 * side + 1];
                    choices[side].push_back(lineThrough(a, b));
                    const cv::Point2f d = (b - a) * (1.0f / std::max(1e-3f, static_cast<float>(cv::norm(b - a))));
                    const cv::Point2f middle = (a + b) * 0.5f;
                    for (const auto& other : lines) {
                        const cv::Point2f n = normalOf(other);
                        if (std::abs(n.dot(d)) > std::sin(20 * std::numbers::pi / 180))
                            continue;
                        const float off = static_cast<float>(other.offset) - n.dot(middle - centre);
                        if (std::abs(off) >= 1 && std::abs(off) <= 0.25f * span) {
                            const cv::Point2f on = middle + n * off;
                            choices[side].push_back(cv::Vec4f(-n.y, n.x, on.x, on.y));
                        }
                    }
                }
                for (const auto& first : choices[0])
                    for (const auto& third : choices[1]) {
                        const std::array<cv::Vec4f, 4> sides{first, lineThrough(part[1], part[2]), third, lineThrough(part[3], part[0])};
                        const auto placed = snapped(scene, meetings(sides, part, [&](std::size_t) { return span; }));
                        std::vector<cv::Point> points;
                        for (const auto& p : placed)
                            points.emplace_back(cvRound(p.x), cvRound(p.y));
                        if (!cv::isContourConvex(points))
                            continue;
                        Candidate sheet;
                        sheet.corners = ordered(points);
                        const std::vector<cv::Point2f> at(sheet.corners.begin(), sheet.corners.end());
                        sheet.area = cv::contourArea(at);
                        if (sheet.area < kLeast * outline.area || sheet.area > kMost * outline.area)
                            continue;
                        sheet.fill = 1;
                        measureSides(scene, sheet, true);
                        sheet.confidence = static_cast<float>(0.45 * sheet.support + 0.45 * sheet.consistency + 0.1);
                        if (sheet.measuredEdges == 4 && sheet.support >= 0.8 && sheet.consistency >= 0.6
                            && isDocument(sheet, scene, false) && (!best || sheet.confidence > best->confidence))
                            best = sheet;
                    }
            }
        }
    }
    return best;
}

}  // namespace

struct ImageRequestHandler::Impl {
    cv::Mat colour;  // oriented, reduced
    double aspect = 1;
    bool still = false;  // a photo, not one of a stream of frames
    double focal35 = kPhoneFocal35;  // the lens's focal length, in millimetres for the 35 mm film's frame
    // A copy with its light evened out, searched for whole pages only: a page
    // the frame cuts off is sought on the photo as taken.
    bool evened = false;
    mutable std::optional<Scene> scene;
    mutable std::optional<std::vector<Candidate>> found;
    mutable std::optional<std::vector<Candidate>> foundFromStraightEdges;
    // The same, with the picture's levels replaced by its likeness to the paper.
    mutable std::optional<Scene> likenessScene;
    mutable std::optional<std::vector<Candidate>> foundByLikeness;

    const Scene& measured() const
    {
        if (!scene)
            scene = sceneOf(colour);
        return *scene;
    }
    const std::vector<Candidate>& candidates() const
    {
        if (!found)
            found = vision::candidates(measured(), false, still && !evened);
        return *found;
    }
    const std::vector<Candidate>& straightEdgeCandidates() const
    {
        if (!foundFromStraightEdges)
            foundFromStraightEdges = vision::straightEdgeCandidates(measured());
        return *foundFromStraightEdges;
    }
    const Scene& likeness() const
    {
        if (!likenessScene)
            likenessScene = sceneOf(colour, paperLikeness(colour));
        return *likenessScene;
    }
    mutable std::optional<std::vector<Candidate>> foundFaintly;
    const std::vector<Candidate>& faintCandidates() const
    {
        if (!foundFaintly)
            foundFaintly = vision::faintStraightEdgeCandidates(measured());
        return *foundFaintly;
    }
    mutable std::optional<std::vector<Candidate>> foundBySeeking;
    const std::vector<Candidate>& soughtSideCandidates() const
    {
        if (!foundBySeeking)
            foundBySeeking = vision::soughtSideCandidates(measured());
        return *foundBySeeking;
    }
    mutable std::optional<SurfaceCut> surfaceCut;
    mutable std::optional<std::vector<Candidate>> foundAgainstSurface;
    const SurfaceCut& cutFromSurface() const
    {
        if (!surfaceCut)
            surfaceCut = paperAgainstSurface(colour);
        return *surfaceCut;
    }
    const std::vector<Candidate>& candidatesAgainstSurface() const
    {
        if (!foundAgainstSurface) {
            std::vector<Candidate> found;
            for (const cv::Mat& region : cutFromSurface().pieces)
                collect(region, found);
            // The likeness's edges down to a third of the usual thresholds:
            // a cloth's weave and motifs raise those above a page's side.
            collectFromStraightEdges(sceneOf(colour, paperLikeness(colour), 1.0 / 3), 24, found);
            foundAgainstSurface = vision::measured(likeness(), found, true);
        }
        return *foundAgainstSurface;
    }
    // The photo with its light evened out, when its light is uneven.
    mutable std::optional<std::unique_ptr<Impl>> levelled;
    const Impl* evenlyLit() const
    {
        if (!levelled) {
            levelled.emplace();
            if (auto even = levelledLight(colour)) {
                *levelled = std::make_unique<Impl>();
                (*levelled)->colour = std::move(even->colour);
                (*levelled)->aspect = aspect;
                (*levelled)->still = still;
                (*levelled)->focal35 = focal35;
                (*levelled)->evened = true;
            }
        }
        return levelled->get();
    }
    const std::vector<Candidate>& likenessCandidates() const
    {
        if (!foundByLikeness) {
            foundByLikeness = vision::candidates(likeness(), true, true);
            const auto sides = vision::straightEdgeCandidates(likeness());
            foundByLikeness->insert(foundByLikeness->end(), sides.begin(), sides.end());
        }
        return *foundByLikeness;
    }
};

ImageRequestHandler::ImageRequestHandler(const cameradevice::PixelBuffer& buffer, int orientation)
    : m_impl(std::make_unique<Impl>())
{
    if (buffer.isEmpty() || buffer.bgr->size() < static_cast<std::size_t>(buffer.stride()) * buffer.height)
        throw VisionError("The frame holds no picture.");
    const cv::Mat bgr(buffer.height, buffer.width, CV_8UC3, const_cast<std::uint8_t*>(buffer.bgr->data()));
    m_impl->colour = imageproc::applyOrientation(reduced(bgr, kLiveSide, true), orientation);
    if (m_impl->colour.data == bgr.data)
        m_impl->colour = m_impl->colour.clone();  // the frame's pixels are not ours to keep
    m_impl->aspect = static_cast<double>(m_impl->colour.cols) / std::max(1, m_impl->colour.rows);
}

ImageRequestHandler::ImageRequestHandler() : m_impl(std::make_unique<Impl>()) { }

std::optional<ImageRequestHandler> ImageRequestHandler::fromImageData(std::span<const std::uint8_t> data)
{
    auto image = imageproc::decodeBounded(data, kStillDecodePixels);
    if (!image)
        image = imageproc::decodeBounded(data);  // a large PNG, which cannot be decoded reduced
    if (!image)
        return std::nullopt;
    ImageRequestHandler handler;
    handler.m_impl->colour = reduced(*image, kStillSide);
    handler.m_impl->still = true;
    handler.m_impl->aspect = static_cast<double>(image->cols) / std::max(1, image->rows);
    // A focal length past a long telephoto's or short of a fisheye's is no camera's.
    if (const auto focal = imaging::focalLengthIn35mm(data); focal && *focal >= 8 && *focal <= 400)
        handler.m_impl->focal35 = *focal;
    return handler;
}

ImageRequestHandler::~ImageRequestHandler() = default;
ImageRequestHandler::ImageRequestHandler(ImageRequestHandler&&) noexcept = default;

double ImageRequestHandler::aspect() const { return m_impl->aspect; }

namespace {

// The likeliest page among `all`, or none.
const Candidate* likeliestDocument(const std::vector<Candidate>& all, const Scene& scene, bool fromStraightEdges)
{
    const Candidate* best = nullptr;
    double bestScore = 0;
    for (const auto& c : all) {
        if (!isDocument(c, scene, fromStraightEdges))
            continue;
        // A side on the picture's border was not seen: a shape leaning on
        // it may be the page and the surface beyond, so a page seen all
        // round that it holds is preferred unless it is much smaller.
        const double score = c.area * c.confidence * (c.measuredEdges == 4 ? 1.0 : 0.75);
        if (score > bestScore) {
            bestScore = score;
            best = &c;
        }
    }
    return best;
}

// Whether a spread's outline holds `page` as the page it is seen as: one of
// its two pages, or the spread itself with straight sides fitted across its
// bows. Its middle lies inside the spread, which is nearly as large or larger.
bool holdsPage(const Candidate& spread, const Candidate& page)
{
    const cv::Point2f middle = (page.corners[0] + page.corners[1] + page.corners[2] + page.corners[3]) * 0.25f;
    const std::vector<cv::Point2f> corners(spread.corners.begin(), spread.corners.end());
    return cv::pointPolygonTest(corners, middle, false) > 0 && spread.area >= 0.9 * page.area;
}

// The likeliest document in the picture, its confidence weighed; none.
// Unless `everyStep`, only the traced shapes, the straight edges and the
// likeness to the paper are looked at, not the faint steps of a page a few
// levels lighter than its surface. A still's outline is weighed in
// `weighIn` when given (the photo whose evened-out copy `impl` is).
std::optional<Candidate> documentIn(const ImageRequestHandler::Impl& impl, std::optional<double> realAspect,
                                    bool everyStep = true, const ImageRequestHandler::Impl* weighIn = nullptr)
{
    const Candidate* best = likeliestDocument(impl.candidates(), impl.measured(), false);
    // An open book whose pages bulge: its sides followed from the traced
    // shapes' outlines. One whose sides bow is the page even where a traced
    // shape was taken for one: that is one of its pages, cut at the fold, or
    // the spread with its corners put where lines fitted across the bows meet.
    std::optional<Candidate> spread, bowedSpread;
    if (impl.still)
        for (const auto& seed : impl.candidates()) {
            bool bowed = false;
            if (seed.measuredEdges != 4)
                continue;
            auto s = followedSpread(impl.measured(), seed, &bowed);
            if (!s || !isSpread(*s, impl.measured()))
                continue;
            std::optional<Candidate>& kept = bowed ? bowedSpread : spread;
            if (!kept || s->area * s->confidence > kept->area * kept->confidence)
                kept = s;
        }
    if (bowedSpread && (!best || holdsPage(*bowedSpread, *best))) {
        const Scene& photo = (weighIn ? *weighIn : impl).measured();
        bowedSpread->confidence = weighedConfidence(photo, colourSceneOf(photo), *bowedSpread, realAspect);
        return bowedSpread;
    }
    // A frame is too small for a faint side to be told from a shadow's
    // border, and the next frame may show the page better.
    if (!best && impl.still)
        best = likeliestDocument(impl.straightEdgeCandidates(), impl.measured(), true);
    // A page that differs from the surface in colour more than in lightness.
    if (!best && impl.still)
        best = likeliestDocument(impl.likenessCandidates(), impl.likeness(), true);
    if (!everyStep && !best)
        return std::nullopt;
    // A page only a few levels lighter than a board or stone.
    if (!best && impl.still)
        for (const auto& c : impl.faintCandidates())
            if (isFaintDocument(c, impl.measured()) && (!best || c.area * c.confidence > best->area * best->confidence))
                best = &c;
    // A page on a surface nearly of its colour: cut from it by colour.
    if (!best && impl.still)
        for (const auto& c : impl.candidatesAgainstSurface())  // a page holds what is printed on it: the largest
            if (isPaperAgainstSurface(c, impl.likeness(), impl.cutFromSurface()) && (!best || c.area > best->area))
                best = &c;
    // A page a few levels lighter than a grained board, whose sides across
    // the grain are not seen as edges: sought by their median step.
    if (!best && impl.still)
        for (const auto& c : impl.soughtSideCandidates())
            if (isFaintDocument(c, impl.measured(), true) && (!best || c.area * c.confidence > best->area * best->confidence))
                best = &c;
    if (best)
        spread.reset();  // a spread with straight sides is sought only when nothing else is found
    // A page mostly covered by a dark photograph, found from the
    // photograph's box: the page a few levels lighter than the surface, or
    // as many darker (a light stone or a lit desk).
    if (!best && !spread && impl.still) {
        Scene darker = impl.measured();
        darker.smooth = 255 - impl.measured().smooth;
        for (const Scene* levels : std::array<const Scene*, 2>{&impl.measured(), &darker})
            for (const auto& box : impl.candidates())
                if (auto p = onTheMarginsSteps(*levels, box, pageAroundDarkBox(*levels, box));
                    p && isFaintDocument(*p, *levels, true)
                    && (!spread || p->area * p->confidence > spread->area * spread->confidence))
                    spread = p;
    }
    if (spread) {
        const Scene& photo = (weighIn ? *weighIn : impl).measured();
        spread->confidence = weighedConfidence(photo, colourSceneOf(photo), *spread, realAspect);
        return spread;
    }
    if (!best)
        return std::nullopt;
    // A frame is too small for a band's border to be told from noise.
    if (!impl.still)
        return *best;
    // The outline is grown and weighed on the photo as taken (`weighIn`),
    // where a band's colour and the surface's grain are as they are.
    const Scene& photo = (weighIn ? *weighIn : impl).measured();
    const Candidate grown = grownOverBands(photo, *best);
    Candidate fin = realAspect ? cardBorder(photo, fittedToAspect(photo, grown, *realAspect), *realAspect) : grown;
    // Two sheets outlined as one: the one on top. Such an outline's side
    // follows one sheet's side, then the other's, and jogs where it
    // switches: it is not seen as an edge all along.
    constexpr double kSeenAllAlong = 0.95;
    if (!realAspect && grown.support < kSeenAllAlong)
        if (auto top = topSheetWithin(photo, grown))
            fin = *top;
    // A card the frame cuts across goes on past it.
    if (realAspect)
        if (auto whole = pastTheFrame(photo, fin, std::max(*realAspect, 1 / *realAspect), (weighIn ? *weighIn : impl).focal35))
            fin = *whole;
    fin.confidence = weighedConfidence(photo, colourSceneOf(photo), fin, realAspect);
    return fin;
}

// In a still where a card of real aspect `aspect` is sought and `found` is
// none or likelier wrong than right: the card found by its sides, when it
// is surer.
std::optional<Candidate> orCardBySides(const ImageRequestHandler::Impl& impl, double aspect, std::optional<Candidate> found)
{
    const Scene& photo = impl.measured();
    const ColourScene colours = colourSceneOf(photo);
    auto card = cardBySides(photo, colours, aspect);
    if (!card)
        return found;
    card->confidence = weighedConfidence(photo, colours, *card, aspect);
    return card->confidence >= kSureOutline && (!found || card->confidence > found->confidence) ? card : found;
}

}  // namespace

std::vector<RectangleObservation> DocumentSegmentationRequest::perform(const ImageRequestHandler& handler) const
{
    const auto& impl = handler.impl();
    auto found = documentIn(impl, realAspect);
    // Under a spot light or a window's fall of light, a photo's page may be
    // lost in the dim part or drowned in the bright one: the first steps run
    // again on the picture with its light evened out (the later ones read
    // faint steps, which the evening out makes no larger).
    if (impl.still && (!found || found->confidence < kSureOutline))
        if (const auto* evened = impl.evenlyLit())
            if (auto again = documentIn(*evened, realAspect, false, &impl);
                again && (!found || again->confidence > found->confidence))
                found = again;
    // A card whose bands, box or grain broke what was traced: sought by its
    // sides (which costs more than tracing it).
    if (impl.still && realAspect && (!found || found->confidence < kSureOutline))
        found = orCardBySides(impl, *realAspect, found);
    if (!found)
        return {};
    return {observation(*found, impl.colour)};
}

OutlineCues outlineCues(const ImageRequestHandler& handler, const RectangleObservation& outline,
                        std::optional<double> realAspect)
{
    const auto& impl = handler.impl();
    const cv::Size size = impl.colour.size();
    const auto pixel = [&](NormalizedPoint p) {
        return cv::Point2f(static_cast<float>(p.x * size.width), static_cast<float>(p.y * size.height));
    };
    Candidate c;
    c.corners = {pixel(outline.topLeft), pixel(outline.topRight), pixel(outline.bottomRight), pixel(outline.bottomLeft)};
    return outlineCuesOf(impl.measured(), colourSceneOf(impl.measured()), c, realAspect);
}

std::vector<RectangleObservation> RectangleRequest::perform(const ImageRequestHandler& handler) const
{
    const auto& impl = handler.impl();
    const double w = impl.colour.cols;
    const double h = impl.colour.rows;
    std::vector<RectangleObservation> out;
    std::optional<ColourScene> colours; // made for the first outline weighed
    for (const auto& seen : impl.candidates()) {  // most confident first
        if (static_cast<int>(out.size()) >= maximumObservations)
            break;
        // A rectangle stands out from what lies around it on all four sides,
        // along most of each, lighter or darker: an outline hugging the
        // picture's border or cutting across a surface is none.
        if (seen.measuredEdges < 4 || seen.support < 0.6 || seen.consistency < 0.6)
            continue;
        Candidate c = impl.still ? grownOverBands(impl.measured(), seen) : seen;
        if (impl.still && realAspect)
            c = cardBorder(impl.measured(), fittedToAspect(impl.measured(), c, *realAspect), *realAspect);
        if (impl.still) {
            if (!colours)
                colours = colourSceneOf(impl.measured());
            c.confidence = weighedConfidence(impl.measured(), *colours, c, realAspect);
        }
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
        out.push_back(observation(c, impl.colour));
    }
    std::stable_sort(out.begin(), out.end(),
        [](const RectangleObservation& a, const RectangleObservation& b) { return a.confidence > b.confidence; });
    return out;
}

}  // namespace quillo::vision
