#pragma once

#include "quillo/capture/CardTemplate.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillo::capture {

// Where the camera is. `failed` carries a user-facing text; two failures are
// equal when their texts are.
struct CameraStatus {
    enum class Kind { failed, idle, configuring, running, denied, unavailable };
    Kind kind = Kind::idle;
    std::string message;  // with `failed`

    static CameraStatus failed(std::string text) { return {Kind::failed, std::move(text)}; }
    static CameraStatus of(Kind k) { return {k, {}}; }
    friend bool operator==(const CameraStatus&, const CameraStatus&) = default;
};

std::string_view rawValue(CameraStatus::Kind kind);

// Photo size: the long side of the camera's largest photo scaled by a factor.
enum class CameraQuality { hd, large, standard, small };

inline constexpr std::array<CameraQuality, 4> kAllCameraQualities{CameraQuality::hd, CameraQuality::large,
                                                                  CameraQuality::standard, CameraQuality::small};

std::string_view rawValue(CameraQuality quality);
std::optional<CameraQuality> cameraQualityFromRawValue(std::string_view raw);
std::string_view title(CameraQuality quality);
double factor(CameraQuality quality);
// JPEG quality of a photo re-encoded at the smaller size (hd is never re-encoded).
double jpegQuality(CameraQuality quality);
// "4032×3024" for hd on a 4032 × 3024 sensor; the title when the sensor is unknown.
std::string sizeLabel(CameraQuality quality, SizeF sensor);
// The long side to scale photos to; none for hd and for results under 640 pixels.
std::optional<double> targetLongSide(CameraQuality quality, SizeF sensor);
SizeF pixelSize(CameraQuality quality, SizeF sensor);

enum class CaptureError { failed, notRunning, noImageData };

// A photo that could not be taken. `failed` carries the camera's own text.
struct CaptureFailure : std::runtime_error {
    CaptureFailure(CaptureError c, std::string text = {});
    CaptureError code;
};

std::string errorText(CaptureError error, std::string_view carried = {});

}  // namespace quillo::capture
