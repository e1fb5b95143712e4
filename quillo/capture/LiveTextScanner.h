#pragma once

#include "platform/foundation/Uuid.h"
#include "platform/graphics/Geometry.h"
#include "platform/vision/DataScanner.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::capture {

// A line of text the live scanner sees: the scanner's identifier for it, its
// text without white space at either end (never empty), and the upright
// rectangle around its corners in the scanner view's points.
struct LiveTextItem {
    std::string id;
    std::string transcript;
    graphics::Rect rect;

    friend bool operator==(const LiveTextItem&, const LiveTextItem&) = default;
};

// The live text reader of camera translation as the camera screen places it.
// `onItems` gets the whole current list each time (empty: no text in view);
// a new `captureRequest` asks for one photo, which arrives through
// `onCaptured`.
struct LiveTranslateScanner {
    std::vector<std::string> recognisedLanguages;
    std::function<void(const std::vector<LiveTextItem>&)> onItems;
    std::function<void(const std::string&)> onUnavailable;
    std::optional<foundation::Uuid> captureRequest;
    std::function<void(const imaging::Image&)> onCaptured;

    static constexpr const char* kUnavailableMessage =
        "This device can't read text through the camera, or camera access is off.";
    static constexpr const char* kStartFailurePrefix = "The camera couldn't start reading text: ";
    // Updates closer together than this are not reported.
    static constexpr std::chrono::milliseconds kUpdateInterval{100};

    // The requested languages this machine can read, in order; when none is,
    // one language it can read; nothing when it reads none.
    std::vector<std::string> recognitionLanguages() const;
    static std::vector<std::string> recognitionLanguages(const std::vector<std::string>& requested,
                                                         const std::vector<std::string>& supported);

    // Receives the scanner's events; holds the latest view.
    class Coordinator;

    std::unique_ptr<Coordinator> makeCoordinator(concurrency::Clock& clock = concurrency::Clock::system()) const;
    // Text only, in the chosen languages; accurate, several lines at once,
    // fast tracking, no guidance or highlighting. Not started yet.
    std::unique_ptr<vision::DataScanner> makeScanner(Coordinator& coordinator, cameradevice::CameraDevice& camera,
                                                     const cameradevice::CameraAccess& access,
                                                     concurrency::Clock& clock = concurrency::Clock::system()) const;
    // Starts scanning (reporting a failure), hands the coordinator this view
    // and serves a new capture request once.
    void update(vision::DataScanner& scanner, Coordinator& coordinator) const;
    static void dismantle(vision::DataScanner& scanner) { scanner.stopScanning(); }
};

class LiveTranslateScanner::Coordinator final : public vision::DataScannerDelegate {
public:
    Coordinator(LiveTranslateScanner parent, concurrency::Clock& clock)
        : m_parent(std::move(parent)), m_clock(clock) { }

    void didAdd(const std::vector<vision::RecognizedItem>&, const std::vector<vision::RecognizedItem>& all) override
    {
        report(all, true);
    }
    void didUpdate(const std::vector<vision::RecognizedItem>&,
                   const std::vector<vision::RecognizedItem>& all) override
    {
        report(all, false);
    }
    void didRemove(const std::vector<vision::RecognizedItem>&,
                   const std::vector<vision::RecognizedItem>& all) override
    {
        report(all, true);
    }
    void becameUnavailable(const std::string& reason) override;

    const LiveTranslateScanner& parent() const { return m_parent; }
    void setParent(LiveTranslateScanner parent) { m_parent = std::move(parent); }
    const std::optional<foundation::Uuid>& lastCapture() const { return m_lastCapture; }
    void setLastCapture(foundation::Uuid id) { m_lastCapture = id; }

private:
    void report(const std::vector<vision::RecognizedItem>& all, bool force);

    LiveTranslateScanner m_parent;
    concurrency::Clock& m_clock;
    std::optional<foundation::Uuid> m_lastCapture;
    std::optional<concurrency::Clock::TimePoint> m_lastReport;  // none: the distant past
};

inline std::unique_ptr<LiveTranslateScanner::Coordinator> LiveTranslateScanner::makeCoordinator(
    concurrency::Clock& clock) const
{
    return std::make_unique<Coordinator>(*this, clock);
}

}  // namespace quillo::capture
