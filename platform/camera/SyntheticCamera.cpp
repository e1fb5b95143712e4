/*
 * Draws a scripted scene with OpenCV and passes it off as camera output, as a stream of frames and
 * as JPEG photos. A lens has to be opened before a start takes effect; from then on each clock job
 * draws one frame for the moment reached in the script, posts it to the handler's queue and books
 * the next job. Photos go through the same drawing code on a queue of their own. Run state,
 * handlers and lens controls sit in one mutex-guarded block that clock jobs hold only weakly, and
 * a generation number tells the jobs of one run from those of another.
 */
#include "platform/camera/SyntheticCamera.h"

#include "platform/camera/JpegOrientation.h"
#include "platform/imaging/Image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>

namespace quillo::cameradevice {

using concurrency::Clock;

// State used by both the camera's callers and the clock's jobs. Fields are read and written under
// the mutex, which is not recursive, so handlers are copied out and called after it is released.
struct SyntheticCamera::Shared {
    mutable std::mutex mutex;
    bool running = false;
    // Goes up on each start, stop and interrupting event, so a job booked under an older number
    // knows that it is out of date.
    std::uint64_t generation = 0;
    // Clock id of the booked frame job, with 0 for none.
    std::uint64_t pendingFrame = 0;
    // A frame job is between its check and its end; stopping waits for it,
    // since the job draws with the camera itself.
    bool delivering = false;
    // Lets a stop made from inside the frame job be recognised, since that job would otherwise
    // wait for its own end.
    std::thread::id deliveringThread;
    std::condition_variable idle;
    // Zero of the script's time, set afresh by each successful start.
    Clock::TimePoint start;
    std::optional<CameraPosition> lens;
    concurrency::Executor* queue = nullptr;
    std::function<void(const PixelBuffer&)> frameHandler;
    std::function<void(CameraEvent)> eventHandler;
    Controls controls;
};

namespace {

// Scales by the picture's size, so one pose serves both video and photo: x 0.5 is pixel 240 in a
// 480 wide picture and 1512 in a 3024 wide one.
cv::Point2f toPixels(const ScenePoint& p, int width, int height)
{
    return {static_cast<float>(p.x * width), static_cast<float>(p.y * height)};
}

// Maps the unit square onto the subject's corners, so patterns drawn in the
// subject's own coordinates land in perspective.
cv::Matx33d unitToQuad(const std::array<cv::Point2f, 4>& corners)
{
    // Same corner order as ScenePose (top left, top right, bottom right, bottom left); a different
    // order would twist or mirror the contents.
    const std::array<cv::Point2f, 4> unit{cv::Point2f(0, 0), cv::Point2f(1, 0), cv::Point2f(1, 1), cv::Point2f(0, 1)};
    return cv::getPerspectiveTransform(unit.data(), corners.data());
}

// Dividing by the third component is what gives perspective; without it the contents would not fit
// a tilted subject's outline.
cv::Point mapPoint(const cv::Matx33d& h, double u, double v)
{
    const cv::Vec3d p = h * cv::Vec3d(u, v, 1);
    return {static_cast<int>(std::lround(p[0] / p[2])), static_cast<int>(std::lround(p[1] / p[2]))};
}

void fillCell(cv::Mat& img, const cv::Matx33d& h, double u0, double v0, double u1, double v1, const cv::Scalar& colour)
{
    const std::array<cv::Point, 4> poly{mapPoint(h, u0, v0), mapPoint(h, u1, v0), mapPoint(h, u1, v1), mapPoint(h, u0, v1)};
    cv::fillConvexPoly(img, poly.data(), 4, colour, cv::LINE_AA);
}

// Draws rows of word-like dashes with ragged right ends. Positions are in the subject's own 0 to 1
// coordinates, and the generator alone decides word and row lengths, so an equal seed gives equal
// text.
void drawTextLines(cv::Mat& img, const cv::Matx33d& h, cv::RNG& rng, double top, double bottom, double left,
                   double right, int thickness)
{
    // Rows are 0.045 apart: from 0.16 to 0.92 that makes 17 rows, the last at 0.88.
    for (double v = top; v < bottom; v += 0.045) {
        // A row fills 55 to 100 percent of the width; between 0.1 and 0.9 it ends somewhere from
        // 0.54 to 0.9.
        const double end = left + (right - left) * rng.uniform(0.55, 1.0);
        double u = left;
        while (u < end) {
            const double word = rng.uniform(0.03, 0.12);
            const double stop = std::min(u + word, end);
            cv::line(img, mapPoint(h, u, v), mapPoint(h, stop, v), cv::Scalar(45, 40, 40), thickness, cv::LINE_AA);
            u = stop + 0.02;
        }
    }
}

void drawDesk(cv::Mat& img, cv::RNG& rng)
{
    for (int y = 0; y < img.rows; ++y) {
        // Runs from 0 at the top row to 1 at the bottom; the max keeps a picture of one row from
        // dividing by zero.
        const double t = static_cast<double>(y) / std::max(1, img.rows - 1);
        img.row(y).setTo(cv::Scalar(48 + 20 * t, 58 + 22 * t, 72 + 26 * t));
    }
    // A few darker grain streaks so that the desk is not a flat colour.
    for (int i = 0; i < 12; ++i) {
        const int y = rng.uniform(0, std::max(1, img.rows));
        cv::line(img, {0, y}, {img.cols, y + rng.uniform(-img.rows / 10, img.rows / 10 + 1)}, cv::Scalar(38, 46, 58),
                 std::max(1, img.rows / 120), cv::LINE_AA);
    }
}

void drawSubject(cv::Mat& img, SyntheticSubject subject, const std::array<cv::Point2f, 4>& corners, std::uint64_t seed)
{
    std::array<cv::Point, 4> poly;
    for (std::size_t i = 0; i < 4; ++i)
        poly[i] = cv::Point(static_cast<int>(std::lround(corners[i].x)), static_cast<int>(std::lround(corners[i].y)));
    const cv::Matx33d h = unitToQuad(corners);
    cv::RNG rng(seed);  // the page's own content never changes between frames
    // Grows with the picture so that strokes look alike at each size: 2 pixels at 640 rows, 13 at
    // 4032.
    const int thickness = std::max(1, img.rows / 300);

    switch (subject) {
    case SyntheticSubject::page:
        cv::fillConvexPoly(img, poly.data(), 4, cv::Scalar(236, 240, 242), cv::LINE_AA);
        fillCell(img, h, 0.1, 0.06, 0.6, 0.1, cv::Scalar(60, 50, 50));
        drawTextLines(img, h, rng, 0.16, 0.92, 0.1, 0.9, thickness);
        break;
    case SyntheticSubject::card:
        cv::fillConvexPoly(img, poly.data(), 4, cv::Scalar(214, 196, 170), cv::LINE_AA);
        fillCell(img, h, 0.06, 0.2, 0.34, 0.85, cv::Scalar(150, 140, 130));
        fillCell(img, h, 0.0, 0.0, 1.0, 0.12, cv::Scalar(210, 160, 110));
        drawTextLines(img, h, rng, 0.3, 0.85, 0.4, 0.94, thickness);
        break;
    case SyntheticSubject::code: {
        cv::fillConvexPoly(img, poly.data(), 4, cv::Scalar(250, 250, 250), cv::LINE_AA);
        constexpr int modules = 25;
        // The quiet zone makes the side 29 modules, so module x covers (x + 2) / 29 to (x + 3) /
        // 29 of the subject.
        const double q = 1.0 / (modules + 4);  // two modules of quiet zone each side
        // Three nested squares of 7, 5 and 3 modules, painted dark, light, dark; each covers the
        // middle of the one before, so the order matters.
        auto finder = [&](int cx, int cy) {
            fillCell(img, h, (cx + 2) * q, (cy + 2) * q, (cx + 9) * q, (cy + 9) * q, cv::Scalar(0, 0, 0));
            fillCell(img, h, (cx + 3) * q, (cy + 3) * q, (cx + 8) * q, (cy + 8) * q, cv::Scalar(250, 250, 250));
            fillCell(img, h, (cx + 4) * q, (cy + 4) * q, (cx + 7) * q, (cy + 7) * q, cv::Scalar(0, 0, 0));
        };
        for (int y = 0; y < modules; ++y)
            for (int x = 0; x < modules; ++x) {
                // Keeps 8 by 8 modules free at three corners: 7 for the finder and one as a light
                // border. On the right that is x from 17, with the finder starting at 18.
                const bool inFinder = (x < 8 && y < 8) || (x >= modules - 8 && y < 8) || (x < 8 && y >= modules - 8);
                if (!inFinder && rng.uniform(0, 2) == 1)
                    fillCell(img, h, (x + 2) * q, (y + 2) * q, (x + 3) * q, (y + 3) * q, cv::Scalar(0, 0, 0));
            }
        finder(0, 0);
        finder(modules - 7, 0);
        finder(0, modules - 7);
        break;
    }
    case SyntheticSubject::textLines:
        // No outline is filled here, because render() has already made the whole picture
        // paper-coloured for this subject.
        drawTextLines(img, h, rng, 0.05, 0.95, 0.05, 0.95, thickness);
        break;
    }
}

}  // namespace

SyntheticCamera::SyntheticCamera(SyntheticScript script, Clock& clock)
    : m_script(std::move(script)), m_clock(clock), m_access(m_script.authorization, m_script.grantOnRequest),
      m_shared(std::make_shared<Shared>())
{
}

// A frame job draws through this object, so it must have ended before the members go.
SyntheticCamera::~SyntheticCamera() { stopRunning(); }

// Walks the steps, adding up their lengths, until it finds the one holding t; the last step takes
// any later time. With a 2 second step at A and then a 1 second glide to B, t = 2.5 gives f = 0.5,
// halfway between them.
std::optional<ScenePose> SyntheticCamera::poseAt(double t) const
{
    std::optional<ScenePose> previous;
    double stepStart = 0;
    for (std::size_t i = 0; i < m_script.steps.size(); ++i) {
        const SyntheticStep& step = m_script.steps[i];
        const bool last = i + 1 == m_script.steps.size();
        if (t < stepStart + step.seconds || last) {
            if (!step.pose)
                return std::nullopt;
            // Nothing to glide from on the first step or after a step without a pose, so the
            // subject appears at its place at once. A step of no length would divide by zero
            // below.
            if (!step.glide || !previous || step.seconds <= 0)
                return step.pose;
            // The clamp holds the subject at the end pose once t has passed the end of the last
            // step.
            const double f = std::clamp((t - stepStart) / step.seconds, 0.0, 1.0);
            ScenePose pose;
            for (std::size_t c = 0; c < 4; ++c) {
                pose[c].x = (*previous)[c].x + ((*step.pose)[c].x - (*previous)[c].x) * f;
                pose[c].y = (*previous)[c].y + ((*step.pose)[c].y - (*previous)[c].y) * f;
            }
            return pose;
        }
        previous = step.pose;
        stepStart += step.seconds;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> SyntheticCamera::render(double t, PixelSize size, std::uint64_t frameIndex) const
{
    cv::Mat img(size.height, size.width, CV_8UC3);
    // Mixing in the frame index gives each frame its own grain, jitter and noise, while the same
    // seed, time, size and index repeat the same picture.
    cv::RNG rng(m_script.seed * 0x9E3779B97F4A7C15ULL + frameIndex);
    if (m_script.subject == SyntheticSubject::textLines)
        img.setTo(cv::Scalar(222, 226, 228));
    else
        drawDesk(img, rng);

    if (const auto pose = poseAt(t)) {
        // Finds the jitter of the same step that poseAt() chose; if t lies past the end, the loop
        // leaves the last step's value in place. Both walks must keep the same rule for step
        // limits.
        double jitter = 0;
        double stepStart = 0;
        for (const SyntheticStep& step : m_script.steps) {
            jitter = step.jitter;
            if (t < stepStart + step.seconds)
                break;
            stepStart += step.seconds;
        }
        std::array<cv::Point2f, 4> corners;
        for (std::size_t i = 0; i < 4; ++i) {
            ScenePoint p = (*pose)[i];
            if (jitter > 0) {
                // Each corner moves by itself, so jitter also bends the outline slightly instead
                // of just shifting it.
                p.x += rng.gaussian(jitter);
                p.y += rng.gaussian(jitter);
            }
            corners[i] = toPixels(p, size.width, size.height);
        }
        // The plain script seed goes in here, not the per-frame generator, which keeps the
        // contents steady while the corners shake.
        drawSubject(img, m_script.subject, corners, m_script.seed);
    }

    if (m_script.noise > 0) {
        // Noise can be negative, hence signed 16-bit sums; converting back to 8 bits saturates, so
        // 250 + 12 becomes 255 and does not wrap round.
        cv::Mat noise(img.size(), CV_16SC3);
        rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(m_script.noise));
        cv::Mat wide;
        img.convertTo(wide, CV_16SC3);
        wide += noise;
        wide.convertTo(img, CV_8UC3);
    }
    return std::vector<std::uint8_t>(img.datastart, img.dataend);
}

void SyntheticCamera::raise(CameraEvent event)
{
    std::function<void(CameraEvent)> handler;
    {
        std::lock_guard lock(m_shared->mutex);
        handler = m_shared->eventHandler;
        // These two events end the run as well. The new generation makes a booked frame job return
        // at its check; unlike stopRunning(), nothing is cancelled or waited for.
        if (event == CameraEvent::interrupted || event == CameraEvent::runtimeError) {
            m_shared->running = false;
            ++m_shared->generation;
        }
    }
    // Called with the mutex released, so the handler may call back into the camera, for instance
    // to start it again.
    if (handler)
        handler(event);
}

std::vector<CameraPosition> SyntheticCamera::positions() const { return m_script.lenses; }

std::optional<std::string> SyntheticCamera::open(CameraPosition position)
{
    // Counts refused attempts too; a refusal leaves the lens as it was.
    ++m_openCalls;
    if (m_script.refuseInput)
        return std::string("The camera could not be opened.");
    std::lock_guard lock(m_shared->mutex);
    m_shared->lens = position;
    return std::nullopt;
}

// Without a lens there are no capabilities and a start does nothing. A run already under way goes
// on until it is stopped.
void SyntheticCamera::close()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->lens.reset();
}

std::optional<CameraCapabilities> SyntheticCamera::capabilities() const
{
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->lens)
        return std::nullopt;
    CameraCapabilities caps;
    caps.position = *m_shared->lens;
    caps.videoSize = m_script.videoSize;
    caps.maxPhotoSize = m_script.photoSize;
    caps.supportsContinuousAutoFocus = true;
    caps.supportsFocusPoint = true;
    caps.supportsExposurePoint = true;
    if (caps.position == CameraPosition::back) {
        caps.name = m_script.tripleLens ? "Synthetic triple camera" : "Synthetic wide camera";
        caps.hasTorch = caps.isTorchAvailable = caps.hasFlash = true;
        caps.maxZoom = m_script.maxZoom;
        if (m_script.tripleLens) {
            caps.switchOverZoomFactors = {2, 6};
            caps.hasUltraWide = true;
            caps.ultraWideAutoFocus = m_script.ultraWideAutoFocus;
        }
    } else {
        caps.name = "Synthetic front camera";
        caps.maxZoom = 4;
    }
    return caps;
}

bool SyntheticCamera::lockForConfiguration()
{
    if (m_script.refuseLock)
        return false;
    std::lock_guard lock(m_shared->mutex);
    // Goes back to 0 when each successful lock has been matched by an unlock; a refused lock is
    // not counted.
    ++m_shared->controls.locks;
    return true;
}

void SyntheticCamera::unlockForConfiguration()
{
    std::lock_guard lock(m_shared->mutex);
    --m_shared->controls.locks;
}

double SyntheticCamera::zoomFactor() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->controls.zoom;
}

// Zoom, torch and focus are only recorded for controls() to report; render() does not look at
// them.
void SyntheticCamera::setZoomFactor(double factor)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->controls.zoom = factor;
}

void SyntheticCamera::setTorch(bool on)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->controls.torch = on;
}

bool SyntheticCamera::isTorchOn() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->controls.torch;
}

void SyntheticCamera::focus(double x, double y)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->controls.focusPoint = ScenePoint{x, y};
    m_shared->controls.continuousFocus = false;
}

void SyntheticCamera::setContinuousAutoFocus()
{
    std::lock_guard lock(m_shared->mutex);
    // The last focus point stays recorded, so controls() can show both.
    m_shared->controls.continuousFocus = true;
}

SyntheticCamera::Controls SyntheticCamera::controls() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->controls;
}

void SyntheticCamera::startRunning()
{
    // Each call counts, even one that finds no lens or a running camera. With startsBeforeRunning
    // at 3, the first two calls do nothing and the third can start.
    const int calls = ++m_startCalls;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->running || !m_shared->lens)
            return;
        if (m_script.startsBeforeRunning <= 0 || calls < m_script.startsBeforeRunning)
            return;
        m_shared->running = true;
        ++m_shared->generation;
        m_shared->start = m_clock.now();
    }
    // Outside the block above, because scheduleFrame() takes the same mutex.
    scheduleFrame();
}

void SyntheticCamera::stopRunning()
{
    std::uint64_t pending = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        // The frame job checks this flag and sets delivering under one lock. So it either sees the
        // stop and returns, or is seen as delivering and waited for below.
        m_shared->running = false;
        ++m_shared->generation;
        pending = std::exchange(m_shared->pendingFrame, 0);
    }
    if (pending)
        m_clock.cancel(pending);
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->deliveringThread != std::this_thread::get_id())
        m_shared->idle.wait(lock, [&] { return !m_shared->delivering; });
}

bool SyntheticCamera::isRunning() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->running;
}

void SyntheticCamera::setFrameHandler(concurrency::Executor* queue, std::function<void(const PixelBuffer&)> handler)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->queue = queue;
    m_shared->frameHandler = std::move(handler);
}

void SyntheticCamera::setEventHandler(std::function<void(CameraEvent)> handler)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->eventHandler = std::move(handler);
}

// Books a single frame job, which books its successor when done; the chain ends when the job finds
// its run over.
void SyntheticCamera::scheduleFrame()
{
    // Rates below 1 count as 1, so a rate of 0 gives one frame a second and no division by zero.
    const auto interval = std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(1.0 / std::max(1.0, m_script.fps)));
    std::weak_ptr<Shared> weak = m_shared;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = m_shared->generation;
    }
    const std::uint64_t id = m_clock.after(interval, [this, weak, generation] {
        // Locking the weak pointer comes before any use of the camera itself: once the shared
        // state is gone, the job must not touch this.
        const auto shared = weak.lock();
        if (!shared)
            return;
        concurrency::Executor* queue = nullptr;
        std::function<void(const PixelBuffer&)> handler;
        Clock::TimePoint start;
        {
            std::lock_guard lock(shared->mutex);
            // The flag alone is not enough: after a quick stop and start it is true again, and a
            // job of the earlier run would carry on beside the new one.
            if (!shared->running || shared->generation != generation)
                return;
            shared->pendingFrame = 0;
            shared->delivering = true;
            shared->deliveringThread = std::this_thread::get_id();
            queue = shared->queue;
            handler = shared->frameHandler;
            start = shared->start;
        }
        // Clears the flag however the job ends, an exception included, so a waiting stop cannot
        // hang. It is destroyed before the local shared pointer, so its reference stays valid.
        struct EndOfDelivery {
            Shared& shared;
            ~EndOfDelivery()
            {
                {
                    std::lock_guard lock(shared.mutex);
                    shared.delivering = false;
                }
                shared.idle.notify_all();
            }
        } endOfDelivery{*shared};
        const Clock::TimePoint now = m_clock.now();
        const double t = std::chrono::duration<double>(now - start).count();
        // Without a queue or handler nothing is drawn, but the next job is still booked, so a
        // handler set during a run gets the frames that follow.
        if (queue && handler) {
            PixelBuffer frame;
            frame.width = m_script.videoSize.width;
            frame.height = m_script.videoSize.height;
            frame.time = now;
            // Drawn upright (portrait), stored as the landscape sensor holds it:
            // turning it right (orientation 6) makes it upright again.
            const PixelSize upright{m_script.videoSize.height, m_script.videoSize.width};
            // The index comes from the time, not from a counter: 0.1 s at 30 frames a second is
            // frame 3, which keeps stepped runs repeatable.
            auto pixels = render(t, upright, static_cast<std::uint64_t>(std::llround(t * m_script.fps)));
            // Only a view of pixels, which must stay alive until the rotation has copied it: 480
            // by 640 upright becomes 640 by 480.
            cv::Mat portrait(upright.height, upright.width, CV_8UC3, pixels.data());
            cv::Mat landscape;
            cv::rotate(portrait, landscape, cv::ROTATE_90_COUNTERCLOCKWISE);
            frame.bgr = std::make_shared<const std::vector<std::uint8_t>>(landscape.datastart, landscape.dataend);
            // The handler runs on its own queue, and stopRunning() waits for the drawing but not
            // for this call.
            queue->post([handler = std::move(handler), frame = std::move(frame)] { handler(frame); });
        }
        scheduleFrame();
    });
    std::lock_guard lock(m_shared->mutex);
    // If the run has ended meanwhile, the id is not kept; the job is left on the clock and returns
    // at its own check.
    if (m_shared->running && m_shared->generation == generation)
        m_shared->pendingFrame = id;
}

void SyntheticCamera::capturePhoto(const PhotoSettings& settings, std::function<void(PhotoResult)> completion)
{
    double t = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        // Time is taken at the call, so the photo shows the scene as it was when asked for,
        // however long the queue takes.
        t = std::chrono::duration<double>(m_clock.now() - m_shared->start).count();
    }
    PixelSize stored = m_script.photoSize;
    // A limit with a side below 1 means full size; otherwise each side is capped and never
    // enlarged.
    if (settings.maxDimensions.width >= 1 && settings.maxDimensions.height >= 1) {
        stored.width = std::min(stored.width, settings.maxDimensions.width);
        stored.height = std::min(stored.height, settings.maxDimensions.height);
    }
    m_photoQueue.post([this, t, stored, mirrored = settings.mirrored, completion = std::move(completion)] {
        // Failures reach the caller as a string through the completion, on the photo queue.
        if (m_script.photoError) {
            completion(*m_script.photoError);
            return;
        }
        const PixelSize upright{stored.height, stored.width};
        auto pixels = render(t, upright, static_cast<std::uint64_t>(std::llround(t * m_script.fps)));
        cv::Mat portrait(upright.height, upright.width, CV_8UC3, pixels.data());
        // Mirrored while still upright; after the turn the same flip would swap the picture's top
        // and bottom.
        if (mirrored)
            cv::flip(portrait, portrait, 1);
        cv::Mat landscape;
        cv::rotate(portrait, landscape, cv::ROTATE_90_COUNTERCLOCKWISE);
        auto jpeg = imaging::encodeJPEG(imaging::Samples{landscape.data, landscape.cols, landscape.rows, landscape.step[0], 3},
                                        imaging::JPEGEncoding{0.92});
        if (!jpeg) {
            completion(std::string("The photo could not be encoded."));
            return;
        }
        // Tells viewers to turn the stored picture right, which undoes the left turn above.
        insertOrientationTag(*jpeg, 6);
        completion(std::move(*jpeg));
    });
}

}  // namespace quillo::cameradevice
