/*
 * Turns what the platform's scanner recognises into pairs of payload and symbology, from the live
 * camera or from one still picture. For live use a scanner is made with the coordinator as its
 * delegate, updates start it when it is not running, and recognised items return through the
 * coordinator to the view's callbacks. The still path runs a single barcode request and uses
 * neither.
 */
#include "quillo/capture/CodeScanner.h"

#include "platform/vision/BarcodeDetection.h"

namespace quillo::capture {

void CodeScannerView::Coordinator::didAdd(const std::vector<vision::RecognizedItem>& added,
                                          const std::vector<vision::RecognizedItem>&)
{
    for (const vision::RecognizedItem& item : added) {
        ScannedCode code;
        if (item.kind == vision::RecognizedItem::Kind::text) {
            code = {item.transcript, "text"};
        } else if (item.payloadString) {
            code = {*item.payloadString, item.symbology};
        } else {
            continue;
        }
        // The insert succeeds only for an id not seen before, which keeps a repeated code from
        // being reported again. The id includes the symbology, so equal payloads read as text and
        // as a barcode count as two codes.
        if (m_seen.insert(code.id()).second && m_parent.onFound)
            m_parent.onFound(code);
    }
}

void CodeScannerView::Coordinator::becameUnavailable(const std::string& reason)
{
    if (m_parent.onUnavailable)
        m_parent.onUnavailable(reason);
}

std::unique_ptr<vision::DataScanner> CodeScannerView::makeScanner(Coordinator& coordinator,
                                                                  cameradevice::CameraDevice& camera,
                                                                  const cameradevice::CameraAccess& access,
                                                                  concurrency::Clock& clock) const
{
    vision::DataScannerConfiguration configuration;
    configuration.recognizesBarcodes = true;
    // Assigning a list, even an empty one, is what asks for text. Otherwise the field keeps its
    // default.
    if (recognizesText)
        configuration.textLanguages = std::vector<std::string>{};
    configuration.quality = vision::DataScannerConfiguration::Quality::balanced;
    configuration.recognizesMultipleItems = scansMultiple;
    configuration.highFrameRateTracking = false;
    configuration.pinchToZoom = true;
    configuration.guidance = true;
    configuration.highlighting = true;
    auto scanner = std::make_unique<vision::DataScanner>(camera, access, std::move(configuration), clock);
    // The scanner gets a plain pointer and no ownership, so the caller must keep the coordinator
    // alive for as long as the scanner may report to it.
    scanner->setDelegate(&coordinator);
    return scanner;
}

void CodeScannerView::update(vision::DataScanner& scanner) const
{
    if (!scanner.isSupported() || !scanner.isAvailable()) {
        if (onUnavailable)
            onUnavailable(kUnavailableMessage);
        return;
    }
    // Updates can come repeatedly, and a scanner that is already running is left alone.
    if (scanner.isScanning())
        return;
    try {
        scanner.startScanning();
    } catch (const vision::DataScannerError&) {
        // Tried again at the next update.
    }
}

concurrency::Task<std::optional<ScannedCode>> CodeScannerView::codes(std::vector<std::uint8_t> imageData)
{
    const auto found = vision::BarcodeRequest().perform(imageData);
    // Only the first barcode counts: if it has no payload the result is empty, even when a later
    // one could be read.
    if (!found || found->empty() || !found->front().payloadString)
        co_return std::nullopt;
    co_return ScannedCode{*found->front().payloadString, found->front().symbology};
}

}  // namespace quillo::capture
