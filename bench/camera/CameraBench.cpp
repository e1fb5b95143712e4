// The camera screen's two costs the user feels: from the shutter to the
// page's thumbnail on 12-megapixel photos, beside ImageMagick straightening
// the same photo at the corners we found and making its thumbnail; and how
// many of the frames a 1080p camera delivers at 30 fps reach the preview
// while live detection runs on them.
//
//   bench_camera shutter [photo.jpg ...] [--keep DIR] [--runs N] [--warmup N]
//   bench_camera preview [--seconds N]
//   bench_camera card [photo.jpg ...] [--keep DIR] [--runs N] [--warmup N]   (CardBench.cpp)
//   bench_camera text [picture.png ...] [--keep DIR] [--runs N] [--warmup N] (TextBench.cpp)
//
// card and text time our side as the tool is timed, a whole program: this
// benchmark run again to do the work once (card-once, text-once).
//
// Without photos the synthetic camera films a page at 4032 × 3024.

#include "bench/camera/CameraBenches.h"
#include "bench/support/Bench.h"
#include "quillo/camera/CameraScreenModel.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/ControllerCamera.h"
#include "quillo/capture/DocumentDetector.h"
#include "quillo/capture/ui/CameraController.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/QpdfPageCounter.h"

#include "platform/camera/CameraChoice.h"
#include "platform/camera/FrameSourceCamera.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/Image.h"

#include <QCoreApplication>

#include <opencv2/core.hpp>

#include <atomic>
#include <mutex>
#include <thread>
#include <cstdio>
#include <iostream>

namespace bench = quillo::bench;
namespace camera = quillo::camera;
namespace cameradevice = quillo::cameradevice;
namespace concurrency = quillo::concurrency;
using quillo::capture::CameraController;
using Kind = quillo::capture::CameraStatus::Kind;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The device, counting the frames it hands out. Given frames to replay, it
// hands those out itself at `fps`, each on time from the start whatever the
// one before cost, as a camera's sensor does; the inner device then only
// stands for its controls.
class CountingCamera final : public cameradevice::CameraDevice {
public:
    explicit CountingCamera(cameradevice::CameraDevice& inner, std::vector<cameradevice::PixelBuffer> replay = {}, double fps = 30)
        : m_inner(inner), m_replay(std::move(replay)), m_fps(fps)
    {
    }
    ~CountingCamera() override { stopReplay(); }
    std::atomic<long> delivered{0};

    std::vector<cameradevice::CameraPosition> positions() const override { return m_inner.positions(); }
    std::optional<std::string> open(cameradevice::CameraPosition p) override { return m_inner.open(p); }
    void close() override { m_inner.close(); }
    std::optional<cameradevice::CameraCapabilities> capabilities() const override { return m_inner.capabilities(); }
    bool lockForConfiguration() override { return m_inner.lockForConfiguration(); }
    void unlockForConfiguration() override { m_inner.unlockForConfiguration(); }
    double zoomFactor() const override { return m_inner.zoomFactor(); }
    void setZoomFactor(double f) override { m_inner.setZoomFactor(f); }
    void setTorch(bool on) override { m_inner.setTorch(on); }
    bool isTorchOn() const override { return m_inner.isTorchOn(); }
    void focus(double x, double y) override { m_inner.focus(x, y); }
    void setContinuousAutoFocus() override { m_inner.setContinuousAutoFocus(); }
    void startRunning() override
    {
        m_inner.startRunning();
        if (!m_replay.empty() && !m_replaying.exchange(true))
            m_replayer = std::thread([this] { replay(); });
    }
    void stopRunning() override
    {
        stopReplay();
        m_inner.stopRunning();
    }
    bool isRunning() const override { return m_inner.isRunning(); }
    void setFrameHandler(concurrency::Executor* queue, std::function<void(const cameradevice::PixelBuffer&)> handler) override
    {
        if (!m_replay.empty()) {
            std::lock_guard lock(m_mutex);
            m_queue = queue;
            m_handler = std::move(handler);
            return;
        }
        if (!handler) {
            m_inner.setFrameHandler(queue, {});
            return;
        }
        m_inner.setFrameHandler(queue, [this, handler = std::move(handler)](const cameradevice::PixelBuffer& frame) {
            ++delivered;
            handler(frame);
        });
    }
    void setEventHandler(std::function<void(cameradevice::CameraEvent)> handler) override
    {
        m_inner.setEventHandler(std::move(handler));
    }
    void capturePhoto(const cameradevice::PhotoSettings& s, std::function<void(cameradevice::PhotoResult)> done) override
    {
        m_inner.capturePhoto(s, std::move(done));
    }

private:
    void replay()
    {
        const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / m_fps));
        auto due = std::chrono::steady_clock::now();
        for (std::size_t n = 0; m_replaying; ++n) {
            due += interval;
            std::this_thread::sleep_until(due);
            concurrency::Executor* queue = nullptr;
            std::function<void(const cameradevice::PixelBuffer&)> handler;
            {
                std::lock_guard lock(m_mutex);
                queue = m_queue;
                handler = m_handler;
            }
            if (!queue || !handler || !m_replaying)
                continue;
            cameradevice::PixelBuffer frame = m_replay[n % m_replay.size()];
            frame.time = std::chrono::system_clock::now();
            ++delivered;
            queue->post([handler = std::move(handler), frame = std::move(frame)] { handler(frame); });
        }
    }
    void stopReplay()
    {
        if (m_replaying.exchange(false) && m_replayer.joinable())
            m_replayer.join();
    }

    cameradevice::CameraDevice& m_inner;
    std::vector<cameradevice::PixelBuffer> m_replay;
    double m_fps;
    std::mutex m_mutex;
    concurrency::Executor* m_queue = nullptr;
    std::function<void(const cameradevice::PixelBuffer&)> m_handler;
    std::atomic<bool> m_replaying{false};
    std::thread m_replayer;
};

// `count` frames of the synthetic scene from `from` seconds on, `fps` apart,
// stored as the landscape sensor of the synthetic camera holds them.
std::vector<cameradevice::PixelBuffer> sceneFrames(const cameradevice::SyntheticCamera& synthetic,
                                             const cameradevice::SyntheticScript& script, double from, int count)
{
    std::vector<cameradevice::PixelBuffer> frames;
    const cameradevice::PixelSize upright{script.videoSize.height, script.videoSize.width};
    for (int i = 0; i < count; ++i) {
        const double t = from + i / script.fps;
        auto pixels = synthetic.render(t, upright, static_cast<std::uint64_t>(i));
        cv::Mat portrait(upright.height, upright.width, CV_8UC3, pixels.data());
        cv::Mat landscape;
        cv::rotate(portrait, landscape, cv::ROTATE_90_COUNTERCLOCKWISE);
        cameradevice::PixelBuffer frame;
        frame.width = script.videoSize.width;
        frame.height = script.videoSize.height;
        frame.bgr = std::make_shared<const std::vector<std::uint8_t>>(landscape.datastart, landscape.dataend);
        frames.push_back(std::move(frame));
    }
    return frames;
}

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    return concurrency::MainExecutor::shared().runUntil(done, limit);
}

// `shutter`, or with `once` (shutter-once PHOTO) our side as a whole
// program: the screen opened on a camera that plays PHOTO, one shot taken to
// its thumbnail, and out.
int shutter(int argc, char** argv, bool once)
{
    const auto command = bench::parseFileCommand(argc, argv, 2, {5, 1});
    if (once && command.inputs.size() != 1)
        throw std::runtime_error("shutter-once takes one photo");
    const fs::path scratch = command.keep ? *command.keep : bench::scratchFolder("camera");
    fs::create_directories(scratch);
    setenv("QUILLO_HOME", (scratch / "home").c_str(), 1);

    std::unique_ptr<cameradevice::CameraDevice> device;
    if (command.inputs.empty()) {
        auto script = cameradevice::defaultSyntheticScript();
        script.photoSize = {4032, 3024};
        device = std::make_unique<cameradevice::SyntheticCamera>(script);
    } else {
        std::vector<fs::path> files(command.inputs.begin(), command.inputs.end());
        device = cameradevice::FrameSourceCamera::playing(files);
        if (!device)
            throw std::runtime_error("cannot play " + command.inputs.front());
    }
    auto* synthetic = dynamic_cast<cameradevice::SyntheticCamera*>(device.get());
    CameraController controller({device.get(), synthetic ? &synthetic->access() : nullptr, nullptr,
                                 &concurrency::MainExecutor::shared(), [] { return std::string(); }});
    camera::ControllerCamera adapter(controller);
    quillo::foundation::UserDefaults defaults(scratch / "defaults.json");
    defaults.set("scan.autoCapture", false);
    static quillo::storage::QpdfPageCounter counter;
    static quillo::storage::NoEditSidecars edits;
    quillo::storage::DocumentStore store(quillo::storage::FileStore::shared(), counter, edits);
    camera::CameraScreenModel screen(quillo::capture::CaptureMode::scan, {},
                                     {adapter, camera::CaptureServices::shared(), {store, nullptr, nullptr, {}, {}, {}, {}},
                                      defaults, concurrency::Clock::system(), {}, {}});
    screen.appeared();
    screen.setActive(true);
    if (!runUntil([&] { return controller.status().kind == Kind::running; }, 30s))
        throw std::runtime_error("the camera did not start: " + controller.status().message);
    auto& session = screen.session();
    const auto shootOnce = [&] {
        session.clear();
        concurrency::detach(screen.shooting().shoot(), &concurrency::MainExecutor::shared());
        runUntil([&] { return session.pageCount() == 1 && session.page(0)->thumbnail() && !screen.shooting().isShooting(); }, 60s);
        if (!session.page(0) || !session.page(0)->thumbnail())
            throw std::runtime_error("no page was taken");
    };
    if (once) {
        shootOnce();
        screen.close();
        if (!command.keep)
            bench::removeScratch();
        return 0;
    }
    runUntil([] { return false; }, 2500ms);  // the page glides in and holds
    shootOnce();  // the shot whose photo both sides then start from
    auto* page = session.page(0);
    const fs::path photo = scratch / "shot.jpg";
    bench::writeFile(photo, page->originalData());
    const auto info = quillo::imaging::probe(page->originalData());
    const double w = info ? info->uprightWidth() : 0, h = info ? info->uprightHeight() : 0;

    // ImageMagick gets our corners and the flattened page's size.
    std::string distortion;
    double outW = w, outH = h;
    const auto quad = concurrency::syncWait(quillo::capture::DocumentDetector::shared().detect(page->originalData(), std::nullopt));
    if (quad) {
        const auto corners = quad->corners();
        outW = std::hypot((corners[1].x - corners[0].x) * w, (corners[1].y - corners[0].y) * h);
        outH = std::hypot((corners[3].x - corners[0].x) * w, (corners[3].y - corners[0].y) * h);
        const double targets[4][2] = {{0, 0}, {outW, 0}, {outW, outH}, {0, outH}};
        for (int i = 0; i < 4; ++i)
            distortion += std::to_string(corners[static_cast<std::size_t>(i)].x * w) + "," +
                          std::to_string(corners[static_cast<std::size_t>(i)].y * h) + " " +
                          std::to_string(targets[i][0]) + "," + std::to_string(targets[i][1]) + " ";
    } else {
        std::printf("no page was found in the shot; ImageMagick straightens the whole photo\n");
        distortion = "0,0 0,0 " + std::to_string(w) + ",0 " + std::to_string(w) + ",0 " + std::to_string(w) + "," +
                     std::to_string(h) + " " + std::to_string(w) + "," + std::to_string(h) + " 0," +
                     std::to_string(h) + " 0," + std::to_string(h);
    }
    // Ours a whole program too, by turns with ImageMagick: the screen on a
    // camera that hands out this photo, from its opening to the thumbnail.
    const auto [ours, theirs] = bench::timeInterleaved(
        command.timing, bench::selfCommand({"shutter-once", photo.string()}),
        {"convert", photo.string(), "-distort", "Perspective", distortion, "-crop",
         std::to_string(static_cast<int>(outW)) + "x" + std::to_string(static_cast<int>(outH)) + "+0+0", "+repage",
         "-write", (scratch / "im-page.jpg").string(), "-thumbnail", "300x300", (scratch / "im-thumb.jpg").string()});
    bench::printComparison("shutter to thumbnail on a " + std::to_string(static_cast<int>(w)) + "×" +
                               std::to_string(static_cast<int>(h)) +
                               " photo (ImageMagick: -distort Perspective at our corners, then -thumbnail)",
                           ours, theirs);
    if (command.keep) {
        bench::writeFile(*command.keep / "page.jpg", page->sourceData());
        if (page->thumbnail())
            bench::writeFile(*command.keep / "thumbnail.jpg", *page->thumbnail());
    } else {
        bench::removeScratch();
    }
    screen.close();
    return 0;
}

int preview(int argc, char** argv)
{
    const auto command = bench::parseFileCommand(argc, argv, 2, {1, 0}, {"--seconds"});
    const double seconds = command.number("--seconds", 5);
    auto script = cameradevice::defaultSyntheticScript();
    script.videoSize = {1920, 1080};
    script.fps = 30;
    cameradevice::SyntheticCamera synthetic(script);
    // The end of the page's glide and the start of its hold, a second played
    // in a loop: drawing the scene can cost more than a frame's time, so it
    // is drawn before the camera starts and the delivery keeps to 30 fps.
    CountingCamera device(synthetic, sceneFrames(synthetic, script, 2.0, static_cast<int>(script.fps)), script.fps);
    CameraController controller({&device, &synthetic.access(), nullptr, &concurrency::MainExecutor::shared(),
                                 [] { return std::string(); }});
    concurrency::detach(controller.start(std::nullopt), &concurrency::MainExecutor::shared());
    if (!runUntil([&] { return controller.status().kind == Kind::running; }, 30s))
        throw std::runtime_error("the camera did not start");
    runUntil([] { return false; }, 500ms);
    const long deliveredBefore = device.delivered.load();
    const int shownBefore = controller.previewFrame();
    long detected = 0;
    QObject guard;
    QObject::connect(&controller, &CameraController::detectedQuadChanged, &guard, [&] { ++detected; });
    runUntil([] { return false; }, std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    const long delivered = device.delivered.load() - deliveredBefore;
    const int shown = controller.previewFrame() - shownBefore;
    const double ratio = delivered > 0 ? static_cast<double>(shown) / static_cast<double>(delivered) : 0;
    const double rate = static_cast<double>(delivered) / seconds;
    const bool onTime = rate >= 0.95 * script.fps;
    std::printf("1080p at 30 fps with detection for %.0f s: %d frames shown of %ld delivered (%.1f a second%s), "
                "ratio %.3f (%s 0.95); %ld outline changes\n",
                seconds, shown, delivered, rate, onTime ? "" : ", SLOWER than the camera's rate", ratio,
                ratio >= 0.95 ? "at least" : "BELOW", detected);
    controller.stop(std::nullopt);
    runUntil([] { return false; }, 200ms);
    return ratio >= 0.95 && onTime ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "shutter")
        return bench::runReporting([&] { return shutter(argc, argv, false); });
    if (command == "shutter-once")
        return bench::runReporting([&] { return shutter(argc, argv, true); });
    if (command == "preview")
        return bench::runReporting([&] { return preview(argc, argv); });
    if (command == "card")
        return bench::runReporting([&] { return cardCapture(argc, argv); });
    if (command == "text")
        return bench::runReporting([&] { return liveText(argc, argv); });
    if (command == "card-once")
        return bench::runReporting([&] { return cardOnce(argc, argv); });
    if (command == "text-once")
        return bench::runReporting([&] { return textOnce(argc, argv); });
    std::fprintf(stderr, "usage: %s shutter [photo.jpg ...] [--keep DIR] [--runs N] [--warmup N]\n"
                         "       %s preview [--seconds N]\n"
                         "       %s card [photo.jpg ...] [--keep DIR] [--runs N] [--warmup N]\n"
                         "       %s text [picture.png ...] [--keep DIR] [--runs N] [--warmup N]\n",
                 argv[0], argv[0], argv[0], argv[0]);
    return 2;
}
