/*
 * Holds the fixed facts about camera states, photo sizes and capture errors, and works out pixel
 * sizes from them. The quality functions read one table through row(), and the size functions
 * multiply a sensor's sides by the factor found there. Sensor sides are sorted into long and short
 * first, so a portrait and a landscape sensor give the same result.
 */
#include "quillo/capture/CameraTypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillo::capture {

namespace {

struct QualityRow {
    std::string_view raw;
    std::string_view title;
    double factor;
    double jpeg;
};

// The rows must stay in the order of CameraQuality, since row() uses the enum value as the index.
constexpr std::array<QualityRow, 4> kQualities{{
    {"hd", "HD", 1, 1},
    {"large", "Large", 0.81, 0.9},
    {"standard", "Standard", 0.715, 0.82},
    {"small", "Small", 0.476, 0.7},
}};

const QualityRow& row(CameraQuality q) { return kQualities[static_cast<std::size_t>(q)]; }

std::string integerText(long long v)
{
    // 32 characters hold any long long. to_chars writes no terminating zero, so result.ptr marks
    // the end of the text.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string_view rawValue(CameraStatus::Kind kind)
{
    switch (kind) {
    case CameraStatus::Kind::failed: return "failed";
    case CameraStatus::Kind::idle: return "idle";
    case CameraStatus::Kind::configuring: return "configuring";
    case CameraStatus::Kind::running: return "running";
    case CameraStatus::Kind::denied: return "denied";
    case CameraStatus::Kind::unavailable: return "unavailable";
    }
    return "idle";
}

std::string_view rawValue(CameraQuality quality) { return row(quality).raw; }

std::optional<CameraQuality> cameraQualityFromRawValue(std::string_view raw)
{
    // The match is exact and against the raw value, not the title: "hd" is found, "HD" is not.
    for (CameraQuality q : kAllCameraQualities)
        if (row(q).raw == raw)
            return q;
    return std::nullopt;
}

std::string_view title(CameraQuality quality) { return row(quality).title; }
double factor(CameraQuality quality) { return row(quality).factor; }
double jpegQuality(CameraQuality quality) { return row(quality).jpeg; }

std::string sizeLabel(CameraQuality quality, SizeF sensor)
{
    const double k = factor(quality);
    const double longSide = std::max(sensor.width, sensor.height);
    const double shortSide = std::min(sensor.width, sensor.height);
    // std::round rounds halves away from zero.
    const auto l = static_cast<long long>(std::round(longSide * k));
    const auto s = static_cast<long long>(std::round(shortSide * k));
    // For large on 4032 × 3024, 3265.92 and 2449.44 round to "3266×2449". A sensor so small that
    // its long side rounds to 0 gets the title, as an unknown one does.
    if (sensor.width > 0 && sensor.height > 0 && l > 0)
        return integerText(l) + "\u00D7" + integerText(s);
    return std::string(title(quality));
}

std::optional<double> targetLongSide(CameraQuality quality, SizeF sensor)
{
    if (quality == CameraQuality::hd)
        return std::nullopt;
    const double longSide = std::max(sensor.width, sensor.height);
    const double target = longSide * factor(quality);
    // Small on a long side of 1280 would give 609.28, so there is no target. The value returned
    // otherwise is not rounded, unlike the sides from pixelSize().
    if (longSide < 640 || target < 640)
        return std::nullopt;
    return target;
}

SizeF pixelSize(CameraQuality quality, SizeF sensor)
{
    if (sensor.width <= 0 || sensor.height <= 0)
        return {};
    const double k = factor(quality);
    return {std::round(std::max(sensor.width, sensor.height) * k), std::round(std::min(sensor.width, sensor.height) * k)};
}

std::string errorText(CaptureError error, std::string_view carried)
{
    switch (error) {
    case CaptureError::failed: return std::string(carried);
    case CaptureError::notRunning: return "The camera is not ready yet.";
    case CaptureError::noImageData: return "That photo could not be saved.";
    }
    return std::string(carried);
}

// The base class gets the finished text, so what() can be shown as it is; the text argument counts
// for failed and is ignored for notRunning and noImageData.
CaptureFailure::CaptureFailure(CaptureError c, std::string text) : std::runtime_error(errorText(c, text)), code(c) { }

}  // namespace quillo::capture
