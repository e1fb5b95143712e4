#pragma once

#include "platform/camera/CameraDevice.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/graphics/Geometry.h"
#include "platform/imaging/Image.h"
#include "platform/vision/TextRecognition.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillo::vision {

// Something the live scanner sees: a line of text or a barcode, with an
// identifier (a UUID's text) that stays the same while the scanner keeps
// seeing it, and its corners (top left, top right, bottom right, bottom left)
// in the scanner view's points, origin top left.
struct RecognizedItem {
    enum class Kind { text, barcode };
    Kind kind = Kind::text;
    std::string id;
    std::string transcript;                    // text: as recognised
    std::optional<std::string> payloadString;  // barcode: absent when unreadable
    std::string symbology;                     // barcode
    std::array<graphics::Point, 4> bounds;

    friend bool operator==(const RecognizedItem&, const RecognizedItem&) = default;
};

struct DataScannerConfiguration {
    enum class Quality { fast, balanced, accurate };
    bool recognizesBarcodes = false;  // every symbology the reader knows
    // Text is recognised when set, in these languages (BCP-47 tags; empty:
    // the recogniser's default).
    std::optional<std::vector<std::string>> textLanguages;
    Quality quality = Quality::balanced;
    bool recognizesMultipleItems = false;
    bool highFrameRateTracking = false;
    bool pinchToZoom = true;
    bool guidance = true;
    bool highlighting = true;
};

// What the scanner tells its owner, on the main thread. Each event carries the
// items it concerns and every item now seen. Every analysis that sees an item
// again updates it, whether it moved or not.
class DataScannerDelegate {
public:
    virtual ~DataScannerDelegate() = default;
    virtual void didAdd(const std::vector<RecognizedItem>& added, const std::vector<RecognizedItem>& all);
    virtual void didUpdate(const std::vector<RecognizedItem>& updated, const std::vector<RecognizedItem>& all);
    virtual void didRemove(const std::vector<RecognizedItem>& removed, const std::vector<RecognizedItem>& all);
    virtual void becameUnavailable(const std::string& reason);
};

// The camera could not start scanning; the text says why.
class DataScannerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads text and barcodes from the camera's live frames and keeps track of
// what it sees from one frame to the next. Frames are analysed off the main
// thread, at most one at a time (frames that arrive meanwhile are dropped);
// every event reaches the delegate on the main executor. Made, used and
// destroyed on the main thread. The frame and analysis queues are the
// process's own, so a frame a camera posts after the scanner has gone still
// finds its queue, and is dropped there.
class DataScanner {
public:
    DataScanner(cameradevice::CameraDevice& camera, const cameradevice::CameraAccess& access,
                DataScannerConfiguration configuration,
                concurrency::Clock& clock = concurrency::Clock::system());
    ~DataScanner();
    DataScanner(const DataScanner&) = delete;
    DataScanner& operator=(const DataScanner&) = delete;

    // Whether this machine can run the configured recognisers at all (text
    // needs installed recognition data).
    bool isSupported() const;
    // Whether it can run now: camera access granted and a lens to use.
    bool isAvailable() const;
    // Opens the back lens (or the only one) and starts reading frames.
    // DataScannerError when the camera cannot be opened.
    void startScanning();
    void stopScanning();
    bool isScanning() const { return m_scanning; }

    // Not owned; may be cleared. Events already on their way to a delegate
    // that is cleared are dropped.
    void setDelegate(DataScannerDelegate* delegate);
    // The size of the view showing the camera (points); the picture fills it,
    // cropped to its aspect. Zero: item bounds are in frame pixels.
    void setViewSize(graphics::Size size);
    // Every frame the camera delivers while the scanner reads, on the frame
    // queue as it arrives and before any is picked for analysis: what shows
    // the camera's picture while the scanner holds the device. Taken at the
    // next startScanning(); empty: none.
    void setFrameObserver(std::function<void(const cameradevice::PixelBuffer&)> observer);
    const DataScannerConfiguration& configuration() const { return m_configuration; }

    // A still of what the camera shows, upright; nothing when the shot
    // fails. The completion runs on the main executor, and not at all once
    // the scanner is gone.
    void capturePhoto(std::function<void(std::optional<imaging::Image>)> completion);

    // The languages live text recognition can read here.
    static std::vector<std::string> supportedTextRecognitionLanguages();

    // The picture one analysis reads text from: the frame turned upright,
    // its longer side reduced to 1280 pixels when longer.
    static imaging::Image textPicture(const cameradevice::PixelBuffer& frame);
    // The lines one analysis reads from a frame's text picture, recognised in
    // `languages`. Boxes are fractions of the upright frame. Throws
    // VisionError.
    static std::vector<TextObservation> readText(const cameradevice::PixelBuffer& frame,
                                                 const std::vector<std::string>& languages);

    // How long after an analysis the next frame may be taken.
    std::chrono::milliseconds analysisInterval() const;

    // The process's frame and analysis queues, in the order work hands on.
    // A scanner that stops or goes leaves the analysis under way to end on
    // its own; it reads the recogniser's data and the statics that find it,
    // so a process lets both queues run empty before its statics go.
    static std::array<concurrency::SerialExecutor*, 2> queues();
    // Returns once the frames and analyses queued before the call have
    // ended, in that order: the wait before the statics go.
    static void waitForQueuedWork();

    struct Shared;

private:
    cameradevice::CameraDevice& m_camera;
    const cameradevice::CameraAccess& m_access;
    DataScannerConfiguration m_configuration;
    concurrency::Clock& m_clock;
    std::shared_ptr<Shared> m_shared;
    std::function<void(const cameradevice::PixelBuffer&)> m_frameObserver;
    bool m_scanning = false;
};

}  // namespace quillo::vision
