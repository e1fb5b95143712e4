/*
 * Connects a view value and its callbacks to a live text scanner. makeScanner() configures the
 * scanner and makes the coordinator its delegate, after which scanner events pass through report()
 * and reach onItems as a cleaned list. update() brings scanner and coordinator in line with the
 * current view value. What must outlast a single view value, the time of the last report and the
 * last capture request served, is kept in the coordinator.
 */
#include "quillo/capture/LiveTextScanner.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <unordered_set>

namespace quillo::capture {

// The result follows the order of `requested`. With "en" and "fr" supported, a request for "ar"
// and "fr" gives "fr", and a request for "ar" alone falls back to "en", the first supported one.
std::vector<std::string> LiveTranslateScanner::recognitionLanguages(const std::vector<std::string>& requested,
                                                                    const std::vector<std::string>& supported)
{
    // No language asked for: the page's own is still to be found, so every
    // installed one reads (the recogniser tries other scripts before Latin),
    // and a line in Arabic is read as Arabic, not as Latin letters.
    if (requested.empty())
        return supported;
    const std::unordered_set<std::string> readable(supported.begin(), supported.end());
    std::vector<std::string> chosen;
    std::copy_if(requested.begin(), requested.end(), std::back_inserter(chosen),
                 [&](const std::string& language) { return readable.contains(language); });
    if (chosen.empty() && !supported.empty())
        chosen.push_back(supported.front());
    return chosen;
}

std::vector<std::string> LiveTranslateScanner::recognitionLanguages() const
{
    return recognitionLanguages(recognisedLanguages, vision::DataScanner::supportedTextRecognitionLanguages());
}

void LiveTranslateScanner::Coordinator::report(const std::vector<vision::RecognizedItem>& all, bool force)
{
    const auto now = m_clock.now();
    // Additions and removals are forced through so that a change in which lines are present is not
    // held back. A plain update within the interval, 100 ms included, is dropped and not queued;
    // the next report carries the whole list anyway. Forced reports restart the interval too.
    if (!force && m_lastReport && now - *m_lastReport <= kUpdateInterval)
        return;
    m_lastReport = now;
    std::vector<LiveTextItem> items;
    for (const vision::RecognizedItem& item : all) {
        if (item.kind != vision::RecognizedItem::Kind::text)
            continue;
        std::string transcript = foundation::unicode::trimmingWhitespaceAndNewlines(item.transcript);
        if (transcript.empty())
            continue;
        // The corners may form a tilted shape, so the rectangle grows from the first one: (10,
        // 20), (110, 24), (108, 44) and (8, 40) give x 8, y 20, width 102 and height 24.
        double x0 = item.bounds[0].x, y0 = item.bounds[0].y, x1 = x0, y1 = y0;
        for (const graphics::Point& p : item.bounds) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        items.push_back({item.id, std::move(transcript), {x0, y0, x1 - x0, y1 - y0}});
    }
    if (m_parent.onItems)
        m_parent.onItems(items);
}

void LiveTranslateScanner::Coordinator::becameUnavailable(const std::string& reason)
{
    if (m_parent.onUnavailable)
        m_parent.onUnavailable(reason);
}

std::unique_ptr<vision::DataScanner> LiveTranslateScanner::makeScanner(Coordinator& coordinator,
                                                                       cameradevice::CameraDevice& camera,
                                                                       const cameradevice::CameraAccess& access,
                                                                       concurrency::Clock& clock) const
{
    vision::DataScannerConfiguration configuration;
    configuration.recognizesBarcodes = false;
    configuration.textLanguages = recognitionLanguages();
    configuration.quality = vision::DataScannerConfiguration::Quality::accurate;
    configuration.recognizesMultipleItems = true;
    configuration.highFrameRateTracking = true;
    configuration.pinchToZoom = true;
    configuration.guidance = false;
    configuration.highlighting = false;
    auto scanner = std::make_unique<vision::DataScanner>(camera, access, std::move(configuration), clock);
    // The scanner gets a plain pointer and the coordinator still belongs to the caller, who must
    // keep it alive for as long as events can arrive.
    scanner->setDelegate(&coordinator);
    return scanner;
}

void LiveTranslateScanner::update(vision::DataScanner& scanner, Coordinator& coordinator) const
{
    // Leaving here keeps the coordinator's earlier view and does not mark a capture request as
    // served, so a later update can still take the photo.
    if (!scanner.isSupported() || !scanner.isAvailable()) {
        if (onUnavailable)
            onUnavailable(kUnavailableMessage);
        return;
    }
    // A failed start is reported but does not end the update: the coordinator still receives the
    // new view below. Later updates try again while the scanner is not scanning.
    if (!scanner.isScanning()) {
        try {
            scanner.startScanning();
        } catch (const vision::DataScannerError& error) {
            if (onUnavailable)
                onUnavailable(std::string(kStartFailurePrefix) + error.what());
        }
    }
    coordinator.setParent(*this);
    // The identifier is stored before the photo is asked for, so further updates with the same
    // request do not take a second one.
    if (captureRequest && coordinator.lastCapture() != captureRequest) {
        coordinator.setLastCapture(*captureRequest);
        // The photo goes to this view's callback, even if later updates change it.
        scanner.capturePhoto([onCaptured = onCaptured](std::optional<imaging::Image> photo) {
            if (photo && onCaptured)
                onCaptured(*photo);
        });
    }
}

}  // namespace quillo::capture
