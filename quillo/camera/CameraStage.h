#pragma once

#include "quillo/capture/CaptureMode.h"
#include "quillo/capture/CardTemplate.h"

#include <optional>

namespace quillo::camera {

// How the camera screen divides its area, from the size it is given (in
// points). The viewfinder is a 3:4 portrait across the width less 24 points;
// when the chrome of the regular layout leaves it more than 40 points short,
// the top bar and the page row move into the viewfinder (compact).
struct StageLayout {
    double fullViewfinderHeight = 0;  // (w − 24) × 4 / 3
    double availableHeight = 0;       // h − 240
    bool compact = false;
    double viewfinderHeight = 0;
    double modeStripHeight = 36;
    double shutterRowHeight = 100;

    friend bool operator==(const StageLayout&, const StageLayout&) = default;
};

StageLayout stageLayout(double width, double height);

struct GuideRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const GuideRect&, const GuideRect&) = default;
};

// The frame guide in a W × H area, centred: the guide's `widthFraction` of the
// width, capped at 88 % of the height (FrameGuideSpec::size).
GuideRect frameGuideRect(const capture::FrameGuideSpec& spec, double width, double height);

// The code reticle's square: 0.68 of the shorter side, centred a little above
// the middle (at 42 % of the height).
GuideRect codeReticleRect(double width, double height);

// The reveal circle's diameter over a w × h preview: 2.2 diagonals at full
// reveal, never under one point.
double revealDiameter(double width, double height, double reveal);

// Width ÷ height of the card guide drawn while no card is outlined.
double cardGuideAspect(capture::CardTemplate card);

// The guide of a mode, the card template's in the ID-card mode (none for the
// general template and for modes without a guide).
std::optional<capture::FrameGuideSpec> frameGuideSpec(capture::CaptureMode mode, capture::CardTemplate card);

// What the viewfinder draws over the picture, and where, for one w × h
// viewfinder: the frame guide, the code reticle's square and the reveal
// circle. The ID-card mode draws its card guide only while no card is
// outlined (the outline takes its place) and the guide stays still there;
// the ID photo and the mega scan draw figures of their own instead.
struct ViewfinderLayout {
    std::optional<capture::FrameGuideSpec> guide;
    bool guideFollowsDetection = false;  // the guide turns ready when the detector holds a page under it
    std::optional<GuideRect> guideRect;  // the guide's frame; none without a guide
    GuideRect reticle;
    double revealDiameter = 1;

    friend bool operator==(const ViewfinderLayout&, const ViewfinderLayout&) = default;
};

// What the layout depends on besides the viewfinder's size.
struct ViewfinderScene {
    capture::CaptureMode mode = capture::CaptureMode::scan;
    capture::CardTemplate card = capture::CardTemplate::general;
    bool cardOutlined = false;  // the detector outlines a card (ID-card mode)
    double reveal = 1;          // 0 … 1, how far the opening reveal has gone
};

ViewfinderLayout viewfinderLayout(const ViewfinderScene& scene, double width, double height);

// The width ÷ height the live detector looks for when a job is chosen: the
// card template's in the ID-card mode, 7 ÷ 9 for an ID photo.
std::optional<double> jobQuadAspect(capture::CaptureMode mode, capture::CardTemplate card);

}  // namespace quillo::camera
