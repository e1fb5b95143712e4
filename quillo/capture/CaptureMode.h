#pragma once

#include "quillo/capture/CardTemplate.h"
#include "quillo/capture/ScanFilter.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillo::capture {

// The direction in which frames are joined into one long image.
enum class StitchAxis { vertical, horizontal, free };

inline constexpr std::array<StitchAxis, 3> kAllStitchAxes{StitchAxis::vertical, StitchAxis::horizontal,
                                                          StitchAxis::free};

std::string_view rawValue(StitchAxis axis);
// Exactly "vertical", "horizontal" or "free".
std::optional<StitchAxis> stitchAxisFromRawValue(std::string_view raw);
// "Vertical", "Horizontal", "Free": fixed English texts, not looked up.
std::string_view title(StitchAxis axis);

// The on-screen frame of the card, passport and ID-photo modes.
struct FrameGuideSpec {
    double aspect = 1;         // width ÷ height
    double widthFraction = 1;  // of the area it is drawn in
    bool showsFold = false;

    friend bool operator==(const FrameGuideSpec&, const FrameGuideSpec&) = default;
    // Its size in a W × H area: as wide as the fraction allows, capped at 88 % of the height.
    SizeF size(SizeF area) const;
};

// How a finished capture is turned into a result.
struct ProcessingRoute {
    enum class Kind { cards, stitch, document, bookSpread, idPhoto, timestamp, text, liveCode, liveTranslate };
    Kind kind = Kind::document;
    CardTemplate card = CardTemplate::general;  // with `cards`
    StitchAxis axis = StitchAxis::free;         // with `stitch`

    friend bool operator==(const ProcessingRoute&, const ProcessingRoute&) = default;
};

enum class CaptureMode {
    scan,
    idCard,
    passport,
    book,
    whiteboard,
    slides,
    extractText,
    idPhoto,
    timestamp,
    qrCode,
    translate,
    megaScan,
};

inline constexpr std::array<CaptureMode, 12> kAllCaptureModes{
    CaptureMode::scan,       CaptureMode::idCard,    CaptureMode::passport, CaptureMode::book,
    CaptureMode::whiteboard, CaptureMode::slides,    CaptureMode::extractText, CaptureMode::idPhoto,
    CaptureMode::timestamp,  CaptureMode::qrCode,    CaptureMode::translate, CaptureMode::megaScan,
};

std::string_view rawValue(CaptureMode mode);
// Exactly the twelve case names, case-sensitive.
std::optional<CaptureMode> captureModeFromRawValue(std::string_view raw);
std::string title(CaptureMode mode);
std::string guidance(CaptureMode mode);
std::string_view symbol(CaptureMode mode);
ProcessingRoute route(CaptureMode mode);
ScanFilter defaultFilter(CaptureMode mode);
bool usesLiveDetection(CaptureMode mode);
bool allowsAutoCapture(CaptureMode mode);
bool prefersUltraWide(CaptureMode mode);
std::optional<double> expectedAspect(CaptureMode mode);
std::optional<FrameGuideSpec> frameGuide(CaptureMode mode);
inline bool isMegaScan(CaptureMode mode) { return mode == CaptureMode::megaScan; }
inline bool isIDPhoto(CaptureMode mode) { return mode == CaptureMode::idPhoto; }

// What the camera screen is opened for.
struct CameraJob {
    enum class Kind { photos, mode, sign };
    Kind kind = Kind::photos;
    CaptureMode captureModeValue = CaptureMode::scan;  // with `mode`

    static CameraJob photos() { return {Kind::photos, CaptureMode::scan}; }
    static CameraJob sign() { return {Kind::sign, CaptureMode::scan}; }
    static CameraJob of(CaptureMode m) { return {Kind::mode, m}; }

    std::string id() const;
    std::string title() const;
    std::optional<CaptureMode> captureMode() const;

    friend bool operator==(const CameraJob& a, const CameraJob& b)
    {
        return a.kind == b.kind && (a.kind != Kind::mode || a.captureModeValue == b.captureModeValue);
    }
    // The camera screen's mode strip.
    static std::vector<CameraJob> stripOrder();
};

}  // namespace quillo::capture

template <>
struct std::hash<quillo::capture::CameraJob> {
    std::size_t operator()(const quillo::capture::CameraJob& job) const noexcept;
};
