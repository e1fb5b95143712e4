#pragma once

#include "platform/camera/CameraDevice.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Clock.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::cameradevice {

// Which camera the app films with, as QUILLO_CAMERA names it: "v4l2:<n>"
// (the webcam /dev/video<n>, the default), "file:<path>" (pictures or a video
// played in a loop) or "synthetic[:<script.json>]" (a page on a desk that
// glides in and holds, or the script's scene).
struct CameraChoice {
    enum class Kind { webcam, file, synthetic };
    Kind kind = Kind::webcam;
    int index = 0;                       // webcam
    std::filesystem::path path;          // file, or the synthetic script
};

// None when the text names no camera this way (an empty text is the default webcam).
std::optional<CameraChoice> parseCameraChoice(std::string_view text);

// The synthetic scene of a JSON script; sizes, rates and lengths are bounded.
// Throws std::invalid_argument with the reason when the script is malformed.
SyntheticScript syntheticScriptFromJSON(std::string_view json);

// A page out of view for a second, gliding in over a second and a half and
// holding still (with a little hand shake) from then on.
SyntheticScript defaultSyntheticScript();

// The device of a choice; throws std::invalid_argument when its file or
// script cannot be used. Files and scripts play on `clock`.
std::unique_ptr<CameraDevice> makeCamera(const CameraChoice& choice,
                                         concurrency::Clock& clock = concurrency::Clock::system());

}  // namespace quillo::cameradevice
