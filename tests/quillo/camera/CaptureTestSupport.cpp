/*
 * Lets the camera tests drive asynchronous code from ordinary test bodies and gives each one its
 * own capture engines, photos and recorded side effects. A task is detached onto the main
 * executor, and the test thread then pumps that executor until the task reports its end. The
 * engines are built on first use and passed to models as a bundle whose callbacks write back into
 * the engines object. The screen fixture redirects the process-wide feedback hooks into its own
 * vectors for the length of one test, so set-up and tear-down have to stay paired.
 */
#include "tests/quillo/camera/CaptureTestSupport.h"

#include "quillo/navigation/ScanPreferences.h"
#include "quillo/record/RecordEvent.h"

#include "platform/imaging/Image.h"
#include "platform/vision/DataScanner.h"
#include "tests/platform/vision/fixtures/DocumentPhotos.h"
#include "tests/platform/vision/fixtures/TextImages.h"

namespace quillo::camera::test {

void setHaptics(foundation::UserDefaults& defaults, std::optional<bool> enabled)
{
    // Removing the key gives the state of a setting that was never written, which readers may
    // treat differently from a stored false.
    if (enabled)
        defaults.set(navigation::HapticSettings::kKey, *enabled);
    else
        defaults.remove(navigation::HapticSettings::kKey);
}

void runOnMain(concurrency::Task<void> task)
{
    // These locals are passed by reference into the detached coroutine, so this frame has to stay
    // alive until the coroutine sets its flag.
    bool done = false;
    std::exception_ptr error;
    concurrency::detach(
        [](concurrency::Task<void> inner, std::exception_ptr& err, bool& finished) -> concurrency::Task<void> {
            // Nothing awaits a detached task, so its exception is carried out through err and
            // rethrown by the caller. The flag is set after the catch, which ends the wait on
            // failure as well as on success.
            try {
                co_await std::move(inner);
            } catch (...) {
                err = std::current_exception();
            }
            finished = true;
        }(std::move(task), error, done),
        &concurrency::MainExecutor::shared());
    if (!runMainUntil([&] { return done; }))
        throw std::runtime_error("the task did not end");
    if (error)
        std::rethrow_exception(error);
}

bool runMainUntil(const std::function<bool()>& done)
{
    return concurrency::MainExecutor::shared().runUntil(done, std::chrono::minutes(3));
}

// The engine's callback reads files through this when a temporary file is needed. Members are
// built in declaration order, so files must stay declared before the engines made from it, and
// counter and edits before store.
CaptureEngines::CaptureEngines()
    : files(storage::FileStore::fromEnvironment()),
      engine([this](const std::string& name, const std::string& ext) { return files.temporaryURL(name, ext); }),
      composer(files), studio(files), store(files, counter, edits)
{
}

CaptureEngines::~CaptureEngines() = default;

// The callbacks in the bundle capture this, so the engines must outlive every model that uses it.
CaptureServices CaptureEngines::services(capture::DocumentDetector* otherDetector)
{
    return CaptureServices{
        pipeline,
        otherDetector ? *otherDetector : detector,
        engine,
        files,
        splitter,
        composer,
        studio,
        stamper,
        stitcher,
        [this]() -> concurrency::Task<std::optional<std::string>> {
            // Counted before the answer is given, so a request is recorded even when place is
            // empty.
            ++placeRequests;
            co_return place;
        },
        [this](record::RecordEvent event) { usage.push_back(std::move(event)); },
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)); },
        [this](const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
            // Looked up at each write, so a test can install or clear the hook after a model has
            // already received its services.
            if (writeImage)
                writeImage(path, bytes);
            else
                CaptureServices::writeBytes(path, bytes);
        },
    };
}

CaptureEngines& CaptureTest::engines()
{
    // Built on first use, so a test that needs no engines never creates them; later calls return
    // the same instance and its recorded state.
    if (!m_engines)
        m_engines = std::make_unique<CaptureEngines>();
    return *m_engines;
}

void CaptureScreenTest::SetUp()
{
    auto& feedback = CaptureFeedback::shared();
    feedback.haptics = [this](Haptic h) { haptics.push_back(h); };
    feedback.hapticsAllowed = [] { return true; };
    feedback.copyText = [this](const std::string& text) { copied.push_back(text); };
}

void CaptureScreenTest::TearDown()
{
    // A live scanner that stopped leaves its last analysis to end on its own,
    // and that analysis reads the recogniser's statics: it ends before the test
    // does, as it does before the app exits.
    vision::DataScanner::waitForQueuedWork();
    // The hooks installed in SetUp capture this fixture, so they are dropped before it is
    // destroyed.
    CaptureFeedback::shared() = {};
}

std::unique_ptr<CaptureSessionModel> CaptureScreenTest::session(capture::CaptureMode mode, std::vector<Bytes> photos)
{
    auto s = std::make_unique<CaptureSessionModel>(engines().services());
    s->setMode(mode);
    // The import runs to its end here, so callers can read the page count straight away.
    runOnMain(s->addPages(std::move(photos)));
    return s;
}

DocumentReviewModel::Environment CaptureScreenTest::environment(navigation::ToolRouter* router)
{
    return {engines().store, router, &clock,
            [this](storage::StoredDocument document, std::function<void()> onClose, QObject* parent) -> QObject* {
                arrivals.push_back(document);
                // Kept so that a test can play the user closing the arrival screen. A second
                // arrival replaces the first callback, while arrivals keeps both documents.
                closeArrival = std::move(onClose);
                return new QObject(parent);
            },
            [] { return foundation::Date(std::chrono::seconds(1'800'000'000)); },
            {},
            {}};
}

Bytes deskPhoto(bool withPage, int width, int height, std::uint32_t seed)
{
    quillo::test::vision::DocumentPhotoCase c;
    c.name = withPage ? "page" : "desk";
    c.surface = quillo::test::vision::Surface::darkDesk;
    c.seed = seed;
    c.page = withPage;
    return quillo::test::vision::documentPhoto(c, width, height).jpeg;
}

Bytes textLinePhoto(const std::string& text)
{
    const auto image = quillo::test::vision::textImage(900, 160, {{text, {40, 50}}}, quillo::test::vision::kLatinFamily, 56);
    return imaging::encodeJPEG(image, 0.95).value();
}

Bytes flatPhoto(int width, int height, std::uint32_t argb)
{
    imaging::Image image(width, height);
    // Pixels are packed as alpha, red, green, blue: the default 0xFF3366AA is opaque with red
    // 0x33, green 0x66 and blue 0xAA.
    std::fill(image.pixels.begin(), image.pixels.end(), argb);
    return imaging::encodeJPEG(image, 0.9).value();
}

std::pair<int, int> pixelSize(const Bytes& data)
{
    const auto info = imaging::probe(data);
    if (!info)
        return {0, 0};
    return {info->uprightWidth(), info->uprightHeight()};
}

}  // namespace quillo::camera::test
