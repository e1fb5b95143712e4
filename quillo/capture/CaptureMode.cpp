/*
 * Defines what each capture mode is and does: one table row per mode holds its names, processing
 * route, default filter, camera preferences and frame guide, and the small functions below look up
 * one column each. Raw values are the stable keys: they are parsed back into modes, build the
 * localization keys, and serve as job ids and hash input. Camera jobs wrap a mode or stand for
 * photos or signing, and stitch axes have the same pairing of raw value and title.
 */
#include "quillo/capture/CaptureMode.h"

#include "platform/foundation/Localized.h"

#include <functional>

namespace quillo::capture {

namespace {

using RK = ProcessingRoute::Kind;

// Aspects are width divided by height: the card, about 1.585, lies flat, while the passport and
// the photo, both below 1, stand upright.
constexpr double kCardAspect = 85.6 / 54;
constexpr double kPassportAspect = 0.704;
constexpr double kPhotoAspect = 35.0 / 45;

constexpr FrameGuideSpec kCardGuide{kCardAspect, 0.9, false};
constexpr FrameGuideSpec kPassportGuide{kPassportAspect, 0.86, true};
constexpr FrameGuideSpec kPhotoGuide{kPhotoAspect, 0.62, false};

struct ModeRow {
    std::string_view raw;
    std::string_view title;
    std::string_view hint;
    std::string_view symbol;
    ProcessingRoute route;
    ScanFilter filter;
    bool autoCapture;
    bool ultraWide;
    std::optional<double> aspect;
    std::optional<FrameGuideSpec> guide;
};

// The row order must match CaptureMode, because row() uses the enum value as the index. A new mode
// needs its row at the same position. Routes are filled by position too, so the mega-scan row has
// to name a card template to reach the axis.
const std::array<ModeRow, 12> kModes{{
    {"scan", "Scan", "Fit the page in frame", "doc.viewfinder", {RK::document}, ScanFilter::autoFilter, true, true,
     std::nullopt, std::nullopt},
    {"idCard", "ID Card", "Fit the card into the borders and snap", "creditcard", {RK::cards, CardTemplate::idCard},
     ScanFilter::autoFilter, false, false, kCardAspect, kCardGuide},
    {"passport", "Passport", "Fit the passport into the borders and snap", "book.closed",
     {RK::cards, CardTemplate::passport}, ScanFilter::autoFilter, false, false, kPassportAspect, kPassportGuide},
    {"book", "Book", "Both pages in frame \u2014 the fold will be split", "book", {RK::bookSpread},
     ScanFilter::autoFilter, true, true, std::nullopt, std::nullopt},
    {"whiteboard", "Whiteboard", "Stand slightly off-centre to avoid glare", "rectangle.on.rectangle", {RK::document},
     ScanFilter::whiteboard, true, true, std::nullopt, std::nullopt},
    {"slides", "Slides", "Hold steady to avoid ripple", "display", {RK::document}, ScanFilter::slides, true, true,
     std::nullopt, std::nullopt},
    {"extractText", "Extract Text", "Frame the text you want", "text.viewfinder", {RK::text}, ScanFilter::autoFilter,
     true, true, std::nullopt, std::nullopt},
    {"idPhoto", "ID Photo", "Face the camera, plain wall behind you", "person.crop.square", {RK::idPhoto},
     ScanFilter::original, false, false, kPhotoAspect, kPhotoGuide},
    {"timestamp", "Timestamp", "Time and place are stamped on the photo", "clock.badge", {RK::timestamp},
     ScanFilter::original, false, true, std::nullopt, std::nullopt},
    {"qrCode", "QR Code", "Point at a code", "qrcode.viewfinder", {RK::liveCode}, ScanFilter::original, false, false,
     std::nullopt, std::nullopt},
    {"translate", "Translate", "Point at anything \u2014 a sign, a menu, a form", "character.bubble",
     {RK::liveTranslate}, ScanFilter::original, false, false, std::nullopt, std::nullopt},
    {"megaScan", "Mega Scan", "Pan slowly across the whole document", "arrow.up.left.and.arrow.down.right",
     {RK::stitch, CardTemplate::general, StitchAxis::free}, ScanFilter::original, false, true, std::nullopt,
     std::nullopt},
}};

const ModeRow& row(CaptureMode m) { return kModes[static_cast<std::size_t>(m)]; }

}  // namespace

SizeF FrameGuideSpec::size(SizeF area) const
{
    // The width is chosen first and the height follows from the aspect. If that passes 88% of the
    // area's height, the height is capped and the width recomputed, so the aspect holds either
    // way. With aspect 2 and fraction 0.9 in a 400 × 200 area, 360 × 180 exceeds 176 and becomes
    // 352 × 176.
    double width = area.width * widthFraction;
    double height = width / aspect;
    if (0.88 * area.height < height) {
        height = 0.88 * area.height;
        width = height * aspect;
    }
    return {width, height};
}

std::string_view rawValue(CaptureMode mode) { return row(mode).raw; }

std::optional<CaptureMode> captureModeFromRawValue(std::string_view raw)
{
    // Exact, case-sensitive match; unknown or empty text gives no mode, so the caller has to
    // choose a default.
    for (CaptureMode m : kAllCaptureModes)
        if (row(m).raw == raw)
            return m;
    return std::nullopt;
}

std::string title(CaptureMode mode)
{
    // The key is built from the raw value, as in "capture.idCard.title", so renaming a raw value
    // also cuts the mode off from its translations.
    return foundation::localized("capture." + std::string(row(mode).raw) + ".title", row(mode).title);
}

std::string guidance(CaptureMode mode)
{
    return foundation::localized("capture." + std::string(row(mode).raw) + ".guidance", row(mode).hint);
}

std::string_view symbol(CaptureMode mode) { return row(mode).symbol; }
ProcessingRoute route(CaptureMode mode) { return row(mode).route; }
ScanFilter defaultFilter(CaptureMode mode) { return row(mode).filter; }
// Depends on the enum order: the first seven rows, scan to extractText, use live detection, and
// idPhoto at index 7 is the first that does not. A mode inserted among them moves this limit.
bool usesLiveDetection(CaptureMode mode) { return static_cast<int>(mode) < 7; }
bool allowsAutoCapture(CaptureMode mode) { return row(mode).autoCapture; }
bool prefersUltraWide(CaptureMode mode) { return row(mode).ultraWide; }
std::optional<double> expectedAspect(CaptureMode mode) { return row(mode).aspect; }
std::optional<FrameGuideSpec> frameGuide(CaptureMode mode) { return row(mode).guide; }

std::string CameraJob::id() const
{
    switch (kind) {
    case Kind::photos: return "photos";
    case Kind::sign: return "sign";
    // No mode has the raw value "photos" or "sign", so ids of different jobs do not collide.
    case Kind::mode: return std::string(rawValue(captureModeValue));
    }
    return {};
}

std::string CameraJob::title() const
{
    switch (kind) {
    case Kind::photos: return foundation::localized("camera.job.photos.title", "Photos");
    case Kind::sign: return foundation::localized("camera.job.sign.title", "Sign");
    // The qualifier is needed: inside this method a plain title would name the member, which takes
    // no argument.
    case Kind::mode: return capture::title(captureModeValue);
    }
    return {};
}

std::optional<CaptureMode> CameraJob::captureMode() const
{
    if (kind == Kind::mode)
        return captureModeValue;
    return std::nullopt;
}

std::vector<CameraJob> CameraJob::stripOrder()
{
    using M = CaptureMode;
    // The order is set by hand and differs from the enum's. A new mode does not show up here by
    // itself; passport and the photos job are not in the list.
    return {of(M::scan),      of(M::idCard),  of(M::book),    of(M::whiteboard), of(M::slides), of(M::extractText),
            of(M::translate), of(M::timestamp), of(M::idPhoto), of(M::megaScan),  of(M::qrCode), sign()};
}

std::string_view rawValue(StitchAxis axis)
{
    switch (axis) {
    case StitchAxis::vertical: return "vertical";
    case StitchAxis::horizontal: return "horizontal";
    case StitchAxis::free: return "free";
    }
    return "free";
}

std::optional<StitchAxis> stitchAxisFromRawValue(std::string_view raw)
{
    // Searches through rawValue(), so both directions share one set of names and cannot drift
    // apart.
    for (const StitchAxis axis : kAllStitchAxes)
        if (rawValue(axis) == raw)
            return axis;
    return std::nullopt;
}

std::string_view title(StitchAxis axis)
{
    switch (axis) {
    case StitchAxis::vertical: return "Vertical";
    case StitchAxis::horizontal: return "Horizontal";
    case StitchAxis::free: return "Free";
    }
    return "Free";
}

}  // namespace quillo::capture

std::size_t std::hash<quillo::capture::CameraJob>::operator()(const quillo::capture::CameraJob& job) const noexcept
{
    using quillo::capture::CameraJob;
    // The mode is mixed in for mode jobs alone, so two photos jobs hash alike whatever their
    // captureModeValue holds. Two different modes share the kind and are told apart by the raw
    // value.
    std::size_t h = std::hash<int>()(static_cast<int>(job.kind));
    if (job.kind == CameraJob::Kind::mode)
        h = h * 31 + std::hash<std::string_view>()(quillo::capture::rawValue(job.captureModeValue));
    return h;
}
