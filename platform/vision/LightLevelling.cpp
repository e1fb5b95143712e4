#include "platform/vision/LightLevelling.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace quillo::vision {

namespace {

// The envelope is found on a copy this many times smaller: the light varies
// slowly, and the large kernels then cost little.
constexpr int kReduction = 4;

// The level below which `fraction` of a float picture's values lie.
float percentileOf(const cv::Mat& values, double fraction)
{
    std::vector<float> all(values.begin<float>(), values.end<float>());
    if (all.empty())
        return 0;
    const auto at = all.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(all.size() - 1));
    std::nth_element(all.begin(), at, all.end());
    return *at;
}

}  // namespace

std::optional<LevelledLight> levelledLight(const cv::Mat& bgr, double enough)
{
    if (bgr.empty() || bgr.type() != CV_8UC3)
        return std::nullopt;
    cv::Mat small;
    cv::resize(bgr, small, cv::Size(std::max(1, bgr.cols / kReduction), std::max(1, bgr.rows / kReduction)), 0, 0,
               cv::INTER_AREA);
    // The lightest level within a thirtieth of the long side, then smoothed
    // over a third of that: a page's margin and the desk just past its side
    // share the paper's envelope.
    const int longSide = std::max(small.cols, small.rows);
    const int reach = std::max(1, longSide / 30);
    cv::Mat envelope;
    cv::dilate(small, envelope, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
    envelope.convertTo(envelope, CV_32FC3);
    cv::GaussianBlur(envelope, envelope, cv::Size(), std::max(1.0, reach / 3.0));
    cv::Mat light;
    cv::cvtColor(envelope, light, cv::COLOR_BGR2GRAY);
    const float bright = std::max(1.0f, percentileOf(light, 0.95));
    LevelledLight out;
    out.evenness = percentileOf(light, 0.05) / bright;
    if (out.evenness >= enough)
        return std::nullopt;
    // Each channel over its own light, scaled so that the brightest light's
    // paper keeps its level: a tinted light comes out neutral.
    cv::max(envelope, cv::Scalar::all(4.0), envelope);
    cv::resize(envelope, envelope, bgr.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat colour;
    bgr.convertTo(colour, CV_32FC3);
    cv::divide(colour, envelope, colour, static_cast<double>(bright));
    colour.convertTo(out.colour, CV_8UC3);
    return out;
}

}  // namespace quillo::vision
