#pragma once

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureServices.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/capture/CardComposer.h"
#include "quillo/capture/DocumentDetector.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/capture/ImageStitcher.h"
#include "quillo/capture/PortraitStudio.h"
#include "quillo/capture/SpreadSplitter.h"
#include "quillo/capture/TimestampStamper.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/StoredDocument.h"
#include "quillo/record/RecordEvent.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "tests/support/TestHome.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::camera::test {

using Bytes = std::vector<std::uint8_t>;

// Runs a main-thread task to its end on the manual main loop and returns its result.
template <class T>
T runOnMain(concurrency::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    concurrency::detach(
        [](concurrency::Task<T> inner, std::optional<T>& out, std::exception_ptr& err, bool& finished)
            -> concurrency::Task<void> {
            try {
                out.emplace(co_await std::move(inner));
            } catch (...) {
                err = std::current_exception();
            }
            finished = true;
        }(std::move(task), result, error, done),
        &concurrency::MainExecutor::shared());
    if (!concurrency::MainExecutor::shared().runUntil([&] { return done; }, std::chrono::minutes(3)))
        throw std::runtime_error("the task did not end");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void runOnMain(concurrency::Task<void> task);
// Runs the main loop until `done` holds (three minutes at most).
bool runMainUntil(const std::function<bool()>& done);

// Engines of their own over a test's home, so that nothing a test writes
// reaches another test's workspace or library.
class CaptureEngines {
public:
    CaptureEngines();
    ~CaptureEngines();

    // `otherDetector` (when given) in place of the engines' own.
    CaptureServices services(capture::DocumentDetector* otherDetector = nullptr);

    storage::FileStore files;
    capture::ImagePipeline pipeline;
    capture::DocumentDetector detector;
    pdf::PDFEngine engine;
    capture::SpreadSplitter splitter;
    capture::CardComposer composer;
    capture::PortraitStudio studio;
    capture::TimestampStamper stamper;
    capture::ImageStitcher stitcher;
    storage::QpdfPageCounter counter;
    storage::NoEditSidecars edits;
    storage::DocumentStore store;

    std::vector<record::RecordEvent> usage;
    int placeRequests = 0;
    std::optional<std::string> place;
    // Replaces the plain write of finished images (to make one fail).
    std::function<void(const std::filesystem::path&, std::span<const std::uint8_t>)> writeImage;
};

class CaptureTest : public quillo::test::HomeTest {
protected:
    CaptureEngines& engines();

private:
    std::unique_ptr<CaptureEngines> m_engines;
};

// A test of the capture screens: their haptics (always allowed) and what
// they copy are recorded, and sessions are made over the test's engines.
class CaptureScreenTest : public CaptureTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A session of `mode` holding the photos as pages.
    std::unique_ptr<CaptureSessionModel> session(capture::CaptureMode mode, std::vector<Bytes> photos);
    // The review screens' environment over the test's engines; arrivals are
    // recorded, not shown.
    DocumentReviewModel::Environment environment(navigation::ToolRouter* router = nullptr);

    std::vector<Haptic> haptics;
    std::vector<std::string> copied;
    concurrency::VirtualClock clock;
    std::vector<storage::StoredDocument> arrivals;
    std::function<void()> closeArrival;
};

// The haptics setting: on, off, or absent (none).
void setHaptics(foundation::UserDefaults& defaults, std::optional<bool> enabled);

// A camera-like photo of a page lying on a desk (or of the desk alone).
Bytes deskPhoto(bool withPage, int width = 960, int height = 1280, std::uint32_t seed = 3);
// One line of black text on white, as JPEG, for recognition.
Bytes textLinePhoto(const std::string& text);
// A flat picture of one colour, as JPEG.
Bytes flatPhoto(int width, int height, std::uint32_t argb = 0xFF3366AAu);
// The upright pixel size of encoded data; (0, 0) when it does not decode.
std::pair<int, int> pixelSize(const Bytes& data);

}  // namespace quillo::camera::test
