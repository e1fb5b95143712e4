#include "platform/vision/ImageRegistration.h"

#include "platform/imageproc/CvImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillo::vision {

namespace {

// Enough detail for a shift to a pixel or two of a photo, at a fraction of
// the cost of the full picture.
constexpr int kWorkSide = 1024;
// Below this the correlation peak is noise. Kept low: a small overlap gives a
// weak peak, and the overlap check below is what rejects a wrong shift.
constexpr double kMinimumResponse = 0.005;
// Candidate shifts must leave this much of the smaller side overlapping.
constexpr double kMinimumOverlap = 0.08;
constexpr double kMinimumCorrelation = 0.5;

// Normalised cross-correlation of the parts of `a` and `b` that overlap
// when `b` is placed at (dx, dy) in `a`'s frame; nothing when the overlap is
// too small or flat.
std::optional<double> overlapCorrelation(const cv::Mat& a, const cv::Mat& b, int dx, int dy)
{
    const int x0 = std::max(0, dx), y0 = std::max(0, dy);
    const int x1 = std::min(a.cols, dx + b.cols), y1 = std::min(a.rows, dy + b.rows);
    const int w = x1 - x0, h = y1 - y0;
    if (w < kMinimumOverlap * std::min(a.cols, b.cols) || h < kMinimumOverlap * std::min(a.rows, b.rows) || w < 8 ||
        h < 8)
        return std::nullopt;
    const cv::Mat pa = a(cv::Rect(x0, y0, w, h));
    const cv::Mat pb = b(cv::Rect(x0 - dx, y0 - dy, w, h));
    cv::Scalar ma, sa, mb, sb;
    cv::meanStdDev(pa, ma, sa);
    cv::meanStdDev(pb, mb, sb);
    if (sa[0] < 1e-3 || sb[0] < 1e-3)
        return std::nullopt;
    cv::Mat da, db;
    cv::subtract(pa, ma, da);
    cv::subtract(pb, mb, db);
    return da.dot(db) / (static_cast<double>(w) * h * sa[0] * sb[0]);
}

}  // namespace

struct RegistrationImage::Impl {
    cv::Mat grey;  // CV_32F, reduced
    double scale = 1;  // work pixels per picture pixel
};

RegistrationImage::RegistrationImage(const imaging::Image& image) : m_impl(std::make_unique<Impl>())
{
    if (image.isEmpty())
        return;
    const cv::Mat bgr = imageproc::toMat(image);
    const int side = std::max(bgr.cols, bgr.rows);
    m_impl->scale = std::min(1.0, static_cast<double>(kWorkSide) / side);
    cv::Mat small;
    if (m_impl->scale < 1)
        cv::resize(bgr, small, cv::Size(std::max(1, static_cast<int>(std::lround(bgr.cols * m_impl->scale))),
                                        std::max(1, static_cast<int>(std::lround(bgr.rows * m_impl->scale)))),
                   0, 0, cv::INTER_AREA);
    else
        small = bgr;
    cv::Mat grey;
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(m_impl->grey, CV_32F);
}

RegistrationImage::~RegistrationImage() = default;
RegistrationImage::RegistrationImage(RegistrationImage&&) noexcept = default;
RegistrationImage& RegistrationImage::operator=(RegistrationImage&&) noexcept = default;

std::optional<ImageTranslation> translationalRegistration(const RegistrationImage& reference,
                                                          const RegistrationImage& target)
{
    const auto& ref = reference.impl();
    const auto& tgt = target.impl();
    if (ref.grey.empty() || tgt.grey.empty())
        return std::nullopt;
    cv::Mat a = ref.grey;
    cv::Mat b = tgt.grey;
    if (std::abs(tgt.scale - ref.scale) > 1e-9) {
        cv::resize(tgt.grey, b, cv::Size(), ref.scale / tgt.scale, ref.scale / tgt.scale, cv::INTER_AREA);
        if (b.empty())
            return std::nullopt;
    }
    // Phase correlation needs two pictures of one size: both are cut to the
    // part of the frame they share, from the top-left corner where their
    // offsets are measured.
    const int w = std::min(a.cols, b.cols), h = std::min(a.rows, b.rows);
    if (w < 16 || h < 16)
        return std::nullopt;
    const cv::Mat ca = a(cv::Rect(0, 0, w, h)), cb = b(cv::Rect(0, 0, w, h));
    // The window keeps the picture's edges from ringing, but it also hides
    // the overlap of frames that share less than half their height: those
    // are measured again without it.
    cv::Mat window;
    cv::createHanningWindow(window, cv::Size(w, h), CV_32F);
    std::optional<cv::Point2d> best;
    const std::array<const cv::Mat*, 2> weighting{&window, nullptr};
    for (const cv::Mat* weights : weighting) {
        double response = 0;
        // Copies: when the size needs no padding, the correlation applies the
        // window to its inputs in place.
        const cv::Mat pa = ca.clone(), pb = cb.clone();
        const cv::Point2d shift = weights ? cv::phaseCorrelate(pa, pb, *weights, &response)
                                          : cv::phaseCorrelate(pa, pb, cv::noArray(), &response);
        if (!std::isfinite(response) || response < kMinimumResponse || !std::isfinite(shift.x) ||
            !std::isfinite(shift.y))
            continue;
        // The correlation is cyclic: content moved by d also matches d ± the
        // period. The candidate whose overlap agrees best is the shift.
        // `shift` is how far the target's content moved, so the target lies
        // at −shift.
        // The correlation runs over the pictures padded to a size the Fourier
        // transform handles well, so the period is that size.
        const double px = -shift.x, py = -shift.y;
        const double pw = cv::getOptimalDFTSize(w), ph = cv::getOptimalDFTSize(h);
        const std::array<double, 3> xs{px, px - pw, px + pw};
        const std::array<double, 3> ys{py, py - ph, py + ph};
        double bestScore = kMinimumCorrelation;
        for (const double x : xs)
            for (const double y : ys) {
                if (std::abs(x) >= w || std::abs(y) >= h)
                    continue;
                const auto score =
                    overlapCorrelation(a, b, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
                if (score && *score > bestScore) {
                    bestScore = *score;
                    best = cv::Point2d(x, y);
                }
            }
        if (best)
            break;
    }
    if (!best)
        return std::nullopt;
    const double x = best->x / ref.scale, y = best->y / ref.scale;
    return ImageTranslation{-x, y};
}

}  // namespace quillo::vision
