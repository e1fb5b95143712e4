#pragma once

#include "platform/concurrency/Task.h"
#include "platform/vision/DataScanner.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillo::capture {

// A code the scanner read: a barcode's decoded text and the reader's name for
// its symbology, or a recognised line of text with the symbology "text".
struct ScannedCode {
    std::string payload;
    std::string symbology;

    // The symbology, a hyphen, then the payload.
    std::string id() const { return symbology + "-" + payload; }
    friend bool operator==(const ScannedCode&, const ScannedCode&) = default;
};

// The live code scanner as the camera screen places it: the scanner's
// settings and what to call back. Each code is reported once in the
// coordinator's lifetime.
struct CodeScannerView {
    std::function<void(const ScannedCode&)> onFound;
    bool recognizesText = false;
    bool scansMultiple = false;
    std::function<void(const std::string&)> onUnavailable;

    static constexpr const char* kUnavailableMessage =
        "This device cannot scan codes, or camera access is turned off.";

    // Receives the scanner's events; keeps the view it was made from.
    class Coordinator;

    std::unique_ptr<Coordinator> makeCoordinator() const;
    // Barcodes of every symbology, and text when asked; balanced quality,
    // guidance and highlighting on. Not started yet.
    std::unique_ptr<vision::DataScanner> makeScanner(Coordinator& coordinator, cameradevice::CameraDevice& camera,
                                                     const cameradevice::CameraAccess& access,
                                                     concurrency::Clock& clock = concurrency::Clock::system()) const;
    // Starts scanning, or reports why it cannot; a failed start is retried at
    // the next update.
    void update(vision::DataScanner& scanner) const;
    static void dismantle(vision::DataScanner& scanner) { scanner.stopScanning(); }

    // The first barcode in a still picture (encoded image data); none for
    // data that is not a picture, no barcode, or a first barcode that cannot
    // be read. Runs where it is awaited.
    static concurrency::Task<std::optional<ScannedCode>> codes(std::vector<std::uint8_t> imageData);
};

class CodeScannerView::Coordinator final : public vision::DataScannerDelegate {
public:
    explicit Coordinator(CodeScannerView parent) : m_parent(std::move(parent)) { }

    void didAdd(const std::vector<vision::RecognizedItem>& added,
                const std::vector<vision::RecognizedItem>& all) override;
    void becameUnavailable(const std::string& reason) override;

    const CodeScannerView& parent() const { return m_parent; }

private:
    CodeScannerView m_parent;
    std::unordered_set<std::string> m_seen;
};

inline std::unique_ptr<CodeScannerView::Coordinator> CodeScannerView::makeCoordinator() const
{
    return std::make_unique<Coordinator>(*this);
}

}  // namespace quillo::capture

template <>
struct std::hash<quillo::capture::ScannedCode> {
    std::size_t operator()(const quillo::capture::ScannedCode& code) const noexcept
    {
        const std::size_t seed = std::hash<std::string>{}(code.payload);
        return seed ^ (std::hash<std::string>{}(code.symbology) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
    }
};
