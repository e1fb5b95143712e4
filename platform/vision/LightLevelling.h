#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace quillo::vision {

// The light falling on a picture, and the picture with it evened out.
//
// The light is read as the picture's upper envelope at a large scale: each
// channel's lightest level within a few hundredths of the picture, smoothed.
// Text, rules and grain are narrower than that, so what is left is the paper
// (or the lightest surface) times the light there. Dividing by it gives the
// paper the same level under a spot light as on its dim far side, and a
// tinted light a neutral one, while a page's side keeps its step to the desk
// beside it: the envelope there is still the paper's.
struct LevelledLight {
    cv::Mat colour;       // BGR, 8 bits, the picture's size
    double evenness = 1;  // the dimmest light over the brightest (5th and 95th percentiles), 0…1
};

// The picture (BGR, 8 bits) with its light evened out; nothing when its light
// is already even to within `enough` (dimmest over brightest), so that the
// levelled picture would show nothing new.
std::optional<LevelledLight> levelledLight(const cv::Mat& bgr, double enough = 0.8);

}  // namespace quillo::vision
