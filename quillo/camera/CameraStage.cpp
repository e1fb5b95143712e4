/*
 * Works out the camera screen's geometry from sizes, mode and card template alone, with no state
 * kept between calls. viewfinderLayout() joins the pieces: it chooses a guide for the scene,
 * frames it if there is one, and adds the reticle and the reveal circle.
 */
#include "quillo/camera/CameraStage.h"

#include <algorithm>
#include <cmath>

namespace quillo::camera {

using capture::CaptureMode;
using capture::CardTemplate;
using capture::FrameGuideSpec;

namespace {
// All three are width ÷ height: about 1.59 and 1.42 (wider than tall), and 0.71 (taller than
// wide).
constexpr double kCardAspect = 85.6 / 54;
constexpr double kPassportCardAspect = 125.0 / 88;
constexpr double kCertificateAspect = 210.0 / 297;
}  // namespace

StageLayout stageLayout(double width, double height)
{
    StageLayout layout;
    layout.fullViewfinderHeight = (width - 24) * 4 / 3;
    layout.availableHeight = height - 240;
    // At 390 × 844 the full height is 488 and 604 is available, so the layout is regular and the
    // viewfinder gets 488. At 390 × 600 only 360 is available, less than 448, so it is compact and
    // gets min(479, 488) = 479.
    layout.compact = layout.availableHeight < layout.fullViewfinderHeight - 40;
    layout.viewfinderHeight =
        std::min(layout.compact ? height - 121 : layout.availableHeight, layout.fullViewfinderHeight);
    layout.modeStripHeight = layout.compact ? 28 : 36;
    layout.shutterRowHeight = layout.compact ? 93 : 100;
    return layout;
}

GuideRect frameGuideRect(const FrameGuideSpec& spec, double width, double height)
{
    const auto size = spec.size({width, height});
    return {(width - size.width) / 2, (height - size.height) / 2, size.width, size.height};
}

GuideRect codeReticleRect(double width, double height)
{
    const double side = 0.68 * std::min(width, height);
    return {0.5 * width - side / 2, 0.42 * height - side / 2, side, side};
}

double revealDiameter(double width, double height, double reveal)
{
    return std::max(std::hypot(width, height) * 2.2 * reveal, 1.0);
}

double cardGuideAspect(CardTemplate card)
{
    switch (card) {
    case CardTemplate::passport: return kPassportCardAspect;
    case CardTemplate::certificate: return kCertificateAspect;
    case CardTemplate::general:
    case CardTemplate::idCard:
    case CardTemplate::driverLicence:
    case CardTemplate::bankCard: return kCardAspect;
    }
    return kCardAspect;
}

std::optional<FrameGuideSpec> frameGuideSpec(CaptureMode mode, CardTemplate card)
{
    if (mode != CaptureMode::idCard)
        return mode == CaptureMode::passport || mode == CaptureMode::idPhoto ? capture::frameGuide(mode) : std::nullopt;
    if (card == CardTemplate::general)
        return std::nullopt;
    return FrameGuideSpec{cardGuideAspect(card), 0.9, false};
}

ViewfinderLayout viewfinderLayout(const ViewfinderScene& scene, double width, double height)
{
    ViewfinderLayout layout;
    if (scene.mode == CaptureMode::idCard) {
        // Narrower than the guide of frameGuideSpec() (0.84 of the width, not 0.9), and drawn for
        // the general template too, with the common card aspect.
        if (!scene.cardOutlined)
            layout.guide = FrameGuideSpec{cardGuideAspect(scene.card), 0.84, false};
    } else if (scene.mode != CaptureMode::idPhoto && scene.mode != CaptureMode::megaScan) {
        layout.guide = frameGuideSpec(scene.mode, scene.card);
        // Of the modes that reach this branch, only the passport can have a guide, so only its
        // guide follows the detector.
        layout.guideFollowsDetection = layout.guide.has_value();
    }
    if (layout.guide)
        layout.guideRect = frameGuideRect(*layout.guide, width, height);
    layout.reticle = codeReticleRect(width, height);
    layout.revealDiameter = revealDiameter(width, height, scene.reveal);
    return layout;
}

std::optional<double> jobQuadAspect(CaptureMode mode, CardTemplate card)
{
    switch (mode) {
    case CaptureMode::idCard:
        // The general template sets no aspect, so none is passed on.
        return card == CardTemplate::general ? std::nullopt : std::optional(cardGuideAspect(card));
    case CaptureMode::passport: return 0.704;
    case CaptureMode::idPhoto: return 7.0 / 9;
    default: return std::nullopt;
    }
}

}  // namespace quillo::camera
