#pragma once

#include "platform/camera/PixelBuffer.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillo::cameradevice {

enum class CameraPosition { back = 1, front = 2 };

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// What one lens of a camera offers, as far as capture needs to know.
struct CameraCapabilities {
    CameraPosition position = CameraPosition::back;
    std::string name;
    bool hasTorch = false;
    bool isTorchAvailable = false;
    bool hasFlash = false;
    double minZoom = 1;
    double maxZoom = 1;
    // Zoom factors at which a multi-lens camera hands over to its next lens;
    // empty for a single lens.
    std::vector<double> switchOverZoomFactors;
    bool hasUltraWide = false;
    bool ultraWideAutoFocus = false;
    bool supportsContinuousAutoFocus = false;
    bool supportsFocusPoint = false;
    bool supportsExposurePoint = false;
    PixelSize videoSize;      // as the sensor stores frames (landscape)
    PixelSize maxPhotoSize;   // largest photo, as stored
};

enum class CameraAuthorization { notDetermined, restricted, denied, authorized };

// Who may use the camera. A desktop has no system prompt: the stand-in reports
// what it is told (authorised by default) and answers a request with `grant`.
class CameraAccess {
public:
    explicit CameraAccess(CameraAuthorization status = CameraAuthorization::authorized, bool grant = true)
        : m_status(status), m_grant(grant) { }

    CameraAuthorization status() const { return m_status; }
    void setStatus(CameraAuthorization status) { m_status = status; }
    void setAnswer(bool grant) { m_grant = grant; }
    // Asks the user; the answer is remembered as the new status.
    concurrency::Task<bool> request();

private:
    CameraAuthorization m_status;
    bool m_grant;
};

enum class CameraEvent { interrupted, interruptionEnded, runtimeError };

struct PhotoSettings {
    bool highestQuality = false;
    std::optional<bool> flash;        // left alone when absent
    PixelSize maxDimensions;          // zero: the lens's default
    bool mirrored = false;
    int rotationDegrees = 0;          // of the photo connection
};

// A shot's result: the JPEG (with its orientation tag) or the error's text.
using PhotoResult = std::variant<std::vector<std::uint8_t>, std::string>;

// The camera hardware behind the capture session: lens choice, the running
// flag, frames to one subscriber, device controls and stills. Calls come from
// the controller's session queue one at a time; frames are posted to the queue
// the subscriber names, photo results arrive on a queue of the device's own.
class CameraDevice {
public:
    virtual ~CameraDevice() = default;

    virtual std::vector<CameraPosition> positions() const = 0;
    // Makes `position` the active lens. An error text when the input cannot be
    // made; nothing on success.
    virtual std::optional<std::string> open(CameraPosition position) = 0;
    virtual void close() = 0;
    virtual std::optional<CameraCapabilities> capabilities() const = 0;

    // A device that refuses its configuration lock is left unchanged.
    virtual bool lockForConfiguration() = 0;
    virtual void unlockForConfiguration() = 0;
    virtual double zoomFactor() const = 0;
    virtual void setZoomFactor(double factor) = 0;
    virtual void setTorch(bool on) = 0;
    virtual bool isTorchOn() const = 0;
    // A point of interest from 0 to 1 in both axes, in the sensor's orientation.
    virtual void focus(double x, double y) = 0;
    virtual void setContinuousAutoFocus() = 0;

    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;

    // Frames go to `handler` as jobs on `queue`; an empty handler unsubscribes.
    virtual void setFrameHandler(concurrency::Executor* queue, std::function<void(const PixelBuffer&)> handler) = 0;
    // Interruptions and runtime errors, on the device's own thread.
    virtual void setEventHandler(std::function<void(CameraEvent)> handler) = 0;
    virtual void capturePhoto(const PhotoSettings& settings, std::function<void(PhotoResult)> completion) = 0;
};

}  // namespace quillo::cameradevice
