#include "platform/camera/FrameSourceCamera.h"

#include "platform/camera/JpegOrientation.h"
#include "platform/camera/VideoFrames.h"
#include "platform/imageproc/CvImage.h"
#include "platform/imaging/Image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

namespace quillo::cameradevice {

namespace {

constexpr int kMaxSide = 4096;  // pictures from files are reduced to this

cv::Mat asSensorFrame(const cv::Mat& upright)
{
    cv::Mat picture = upright;
    const int side = std::max(picture.cols, picture.rows);
    if (side > kMaxSide) {
        const double scale = static_cast<double>(kMaxSide) / side;
        cv::resize(picture, picture, cv::Size(), scale, scale, cv::INTER_AREA);
    }
    cv::Mat stored;
    cv::rotate(picture, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
    return stored;
}

// The picture of a JPEG or PNG file, upright by its EXIF tag; empty when
// the file holds none.
cv::Mat readPicture(const std::filesystem::path& file)
{
    const auto bytes = imaging::readFile(file);
    if (!bytes)
        return {};
    auto picture = imageproc::decodeBounded(*bytes);
    return picture ? std::move(*picture) : cv::Mat();
}

}  // namespace

struct FrameSourceCamera::Impl : std::enable_shared_from_this<FrameSourceCamera::Impl> {
    // Reads the next upright picture; an empty one when there is none.
    std::function<cv::Mat()> read;
    // Makes `read` when the camera is opened (a webcam, whose video
    // libraries load only then); empty once done or when there is nothing to open.
    std::function<std::function<cv::Mat()>()> connect;
    bool pacedByClock = true;
    double fps = 30;
    concurrency::Clock* clock = nullptr;
    std::string name;

    mutable std::mutex mutex;
    bool open = false;
    bool running = false;
    std::uint64_t generation = 0;
    std::uint64_t pending = 0;
    // A frame job is between its check and its end: stopping waits for it,
    // so that no frame reaches a queue after the camera stopped.
    bool delivering = false;
    std::thread::id deliveringThread;
    std::condition_variable idle;
    concurrency::Executor* queue = nullptr;
    std::function<void(const PixelBuffer&)> handler;
    std::function<void(CameraEvent)> events;
    cv::Mat latest;
    // The pictures `read` hands out never change (an image sequence, each
    // decoded once), so one seen again is known by its pixels' address.
    bool stillPictures = false;
    // The frame jobs' own: the last picture, as a sensor frame and its bytes.
    cv::Mat lastUpright;
    cv::Mat lastStored;
    std::shared_ptr<const std::vector<std::uint8_t>> lastBytes;
    // Shots pressed while running before the first picture came: taken
    // from it when it comes, told there is none when the camera stops.
    std::vector<std::function<void(PhotoResult)>> waitingShots;
    PixelSize size;
    std::thread reader;
    std::atomic<bool> stopReader{false};
    concurrency::SerialExecutor photos{"frame source photos"};

    void deliver(const cv::Mat& upright)
    {
        if (upright.empty())
            return;
        // A still picture played again is the same sensor frame as last time:
        // it is turned and copied once, not 30 times a second.
        if (!stillPictures || upright.data != lastUpright.data || upright.size() != lastUpright.size()) {
            lastUpright = upright;
            lastStored = asSensorFrame(upright);
            lastBytes = std::make_shared<const std::vector<std::uint8_t>>(lastStored.datastart, lastStored.dataend);
        }
        const cv::Mat stored = lastStored;
        concurrency::Executor* q = nullptr;
        std::function<void(const PixelBuffer&)> h;
        std::vector<std::function<void(PhotoResult)>> shots;
        {
            std::lock_guard lock(mutex);
            latest = stored;
            size = {stored.cols, stored.rows};
            q = queue;
            h = handler;
            shots = std::exchange(waitingShots, {});
        }
        for (auto& shot : shots)
            takePhoto(stored.clone(), std::move(shot));
        if (!q || !h)
            return;
        PixelBuffer frame;
        frame.width = stored.cols;
        frame.height = stored.rows;
        frame.time = clock ? clock->now() : std::chrono::system_clock::now();
        frame.bgr = lastBytes;
        q->post([h = std::move(h), frame = std::move(frame)] { h(frame); });
    }

    // Encodes the sensor frame as the photo, on the photos' own queue.
    void takePhoto(cv::Mat frame, std::function<void(PhotoResult)> completion)
    {
        photos.post([frame = std::move(frame), completion = std::move(completion)] {
            if (frame.empty()) {
                completion(std::string("The camera has no picture yet."));
                return;
            }
            auto jpeg = imaging::encodeJPEG(imaging::Samples{frame.data, frame.cols, frame.rows, frame.step[0], 3},
                                            imaging::JPEGEncoding{0.92});
            if (!jpeg) {
                completion(std::string("The photo could not be encoded."));
                return;
            }
            insertOrientationTag(*jpeg, 6);
            completion(std::move(*jpeg));
        });
    }

    void schedule(std::uint64_t gen)
    {
        const auto interval = std::chrono::duration_cast<concurrency::Clock::Duration>(
            std::chrono::duration<double>(1.0 / std::max(1.0, fps)));
        const std::uint64_t id = clock->after(interval, [weak = weak_from_this(), gen] {
            const auto self = weak.lock();
            if (!self)
                return;  // the camera is gone
            {
                std::lock_guard lock(self->mutex);
                if (!self->running || self->generation != gen)
                    return;
                self->pending = 0;
                self->delivering = true;
                self->deliveringThread = std::this_thread::get_id();
            }
            self->deliver(self->read());
            self->schedule(gen);
            {
                std::lock_guard lock(self->mutex);
                self->delivering = false;
            }
            self->idle.notify_all();
        });
        bool stale = false;
        {
            std::lock_guard lock(mutex);
            if (running && generation == gen)
                pending = id;
            else
                stale = true;
        }
        if (stale)
            clock->cancel(id);
    }

    // Waits until no frame job is under way (unless called from one).
    void waitForDelivery()
    {
        std::unique_lock lock(mutex);
        if (deliveringThread == std::this_thread::get_id())
            return;
        idle.wait(lock, [&] { return !delivering; });
    }
};

FrameSourceCamera::FrameSourceCamera(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) { }

FrameSourceCamera::~FrameSourceCamera() { stopRunning(); }

std::unique_ptr<FrameSourceCamera> FrameSourceCamera::playing(std::vector<std::filesystem::path> files, double fps,
                                                              concurrency::Clock& clock)
{
    auto impl = std::make_shared<Impl>();
    impl->fps = fps;
    impl->clock = &clock;
    files.erase(std::remove_if(files.begin(), files.end(), [](const auto& f) { return !std::filesystem::is_regular_file(f); }),
                files.end());
    if (files.size() == 1 && readPicture(files[0]).empty()) {
        std::shared_ptr<VideoFrames> video = openVideoFile(files[0].string());
        if (!video)
            return nullptr;
        impl->name = "Video " + files[0].filename().string();
        impl->read = [video] {
            cv::Mat frame = video->read();
            if (frame.empty()) {
                video->rewind();  // loop
                frame = video->read();
            }
            return frame;
        };
    } else {
        std::vector<cv::Mat> pictures;
        for (const auto& f : files) {
            cv::Mat picture = readPicture(f);
            if (!picture.empty())
                pictures.push_back(picture);
        }
        if (pictures.empty())
            return nullptr;
        impl->name = "Image sequence";
        impl->stillPictures = true;
        impl->read = [pictures = std::move(pictures), next = std::size_t{0}]() mutable {
            return pictures[next++ % pictures.size()];
        };
    }
    return std::unique_ptr<FrameSourceCamera>(new FrameSourceCamera(std::move(impl)));
}

std::unique_ptr<FrameSourceCamera> FrameSourceCamera::webcam(int index)
{
    auto impl = std::make_shared<Impl>();
    impl->pacedByClock = false;
    impl->name = "Webcam " + std::to_string(index);
    if (std::filesystem::exists("/dev/video" + std::to_string(index)))
        impl->connect = [index]() -> std::function<cv::Mat()> {
            std::shared_ptr<VideoFrames> capture = openWebcam(index);
            if (!capture)
                return {};
            return [capture] { return capture->read(); };
        };
    return std::unique_ptr<FrameSourceCamera>(new FrameSourceCamera(std::move(impl)));
}

CameraAuthorization FrameSourceCamera::webcamAuthorization(int index)
{
    const std::string path = "/dev/video" + std::to_string(index);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return CameraAuthorization::authorized;
    return ::access(path.c_str(), R_OK | W_OK) == 0 ? CameraAuthorization::authorized : CameraAuthorization::denied;
}

std::vector<CameraPosition> FrameSourceCamera::positions() const
{
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->read && !m_impl->connect)
        return {};  // no camera at all
    return {CameraPosition::back};
}

std::optional<std::string> FrameSourceCamera::open(CameraPosition)
{
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->read && m_impl->connect)
        m_impl->read = std::exchange(m_impl->connect, {})();
    if (!m_impl->read)
        return std::string("The camera could not be opened.");
    m_impl->open = true;
    return std::nullopt;
}

void FrameSourceCamera::close()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->open = false;
}

std::optional<CameraCapabilities> FrameSourceCamera::capabilities() const
{
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->open)
        return std::nullopt;
    CameraCapabilities caps;
    caps.name = m_impl->name;
    caps.videoSize = m_impl->size.width > 0 ? m_impl->size : PixelSize{1920, 1080};
    caps.maxPhotoSize = caps.videoSize;
    return caps;
}

void FrameSourceCamera::startRunning()
{
    std::uint64_t gen = 0;
    {
        std::lock_guard lock(m_impl->mutex);
        if (m_impl->running || !m_impl->open || !m_impl->read)
            return;
        m_impl->running = true;
        gen = ++m_impl->generation;
    }
    if (m_impl->pacedByClock) {
        m_impl->schedule(gen);
        return;
    }
    m_impl->stopReader = false;
    m_impl->reader = std::thread([impl = m_impl.get()] {
        while (!impl->stopReader.load()) {
            const cv::Mat frame = impl->read();  // blocks until the webcam has one
            if (frame.empty()) {
                std::function<void(CameraEvent)> events;
                std::vector<std::function<void(PhotoResult)>> shots;
                {
                    std::lock_guard lock(impl->mutex);
                    impl->running = false;
                    events = impl->events;
                    shots = std::exchange(impl->waitingShots, {});
                }
                for (auto& shot : shots)
                    impl->takePhoto({}, std::move(shot));
                if (events)
                    events(CameraEvent::runtimeError);
                return;
            }
            impl->deliver(frame);
        }
    });
}

void FrameSourceCamera::stopRunning()
{
    std::uint64_t pending = 0;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->running = false;
        ++m_impl->generation;
        pending = std::exchange(m_impl->pending, 0);
    }
    if (pending && m_impl->clock)
        m_impl->clock->cancel(pending);
    m_impl->waitForDelivery();
    m_impl->stopReader = true;
    if (m_impl->reader.joinable())
        m_impl->reader.join();
    std::vector<std::function<void(PhotoResult)>> shots;
    {
        std::lock_guard lock(m_impl->mutex);
        shots = std::exchange(m_impl->waitingShots, {});
    }
    for (auto& shot : shots)
        m_impl->takePhoto({}, std::move(shot));
}

bool FrameSourceCamera::isRunning() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->running;
}

void FrameSourceCamera::setFrameHandler(concurrency::Executor* queue, std::function<void(const PixelBuffer&)> handler)
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->queue = queue;
        m_impl->handler = std::move(handler);
    }
    // A frame already on its way to the old queue gets there before this returns.
    m_impl->waitForDelivery();
}

void FrameSourceCamera::setEventHandler(std::function<void(CameraEvent)> handler)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->events = std::move(handler);
}

void FrameSourceCamera::capturePhoto(const PhotoSettings&, std::function<void(PhotoResult)> completion)
{
    cv::Mat latest;
    {
        std::lock_guard lock(m_impl->mutex);
        // Running, but its first picture is still being read: the shot is
        // taken from that picture, as a sensor takes its next exposure.
        if (m_impl->latest.empty() && m_impl->running) {
            m_impl->waitingShots.push_back(std::move(completion));
            return;
        }
        latest = m_impl->latest.clone();
    }
    m_impl->takePhoto(std::move(latest), std::move(completion));
}

}  // namespace quillo::cameradevice
