/*
 * Turns camera frames into tracked barcodes and text lines and reports the changes to a delegate
 * on the main thread. The camera hands frames to a frame queue, which drops those that come too
 * early or during an analysis and posts the rest to an analysis queue. There the findings are
 * mapped to view points and matched with the items already known, so an item keeps its identifier
 * between analyses. The queued work holds the shared state rather than the scanner, so it may
 * outlive the scanner. Scanning must be started before any frame is analysed.
 */
#include "platform/vision/DataScanner.h"

#include "platform/foundation/Uuid.h"
#include "platform/imageproc/CvImage.h"
#include "platform/vision/BarcodeDetection.h"
#include "platform/vision/TextRecognition.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace quillo::vision {

void DataScannerDelegate::didAdd(const std::vector<RecognizedItem>&, const std::vector<RecognizedItem>&) { }
void DataScannerDelegate::didUpdate(const std::vector<RecognizedItem>&, const std::vector<RecognizedItem>&) { }
void DataScannerDelegate::didRemove(const std::vector<RecognizedItem>&, const std::vector<RecognizedItem>&) { }
void DataScannerDelegate::becameUnavailable(const std::string&) { }

namespace {

// Frames read turned right: the sensor's landscape buffers become upright.
constexpr int kFrameOrientation = 6;
// A longer side than this is reduced before text recognition.
constexpr int kTextSide = 1280;
// An item missing from this many analyses in a row has left the view.
constexpr int kMissesBeforeRemoval = 2;
// Corners that move less than this (points) are the same place.
constexpr double kStillDistance = 1.5;
// Text boxes overlapping at least this much (intersection over union) are the same line.
constexpr double kSameLineOverlap = 0.3;

// One finding of a single analysis, before it has an identifier. Barcodes leave the transcript
// empty; text leaves the payload and symbology empty.
struct Observation {
    RecognizedItem::Kind kind;
    std::string transcript;
    std::optional<std::string> payload;
    std::string symbology;
    std::array<graphics::Point, 4> bounds;
};

// A known item and how many analyses in a row have failed to find it; being seen again sets the
// count back to zero.
struct Tracked {
    RecognizedItem item;
    int misses = 0;
};

graphics::Rect boundingRect(const std::array<graphics::Point, 4>& corners)
{
    double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const auto& p : corners) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Intersection over union, from 0 for boxes that are apart to 1 for identical ones. Two 100 by 20
// boxes shifted sideways by 50 share 1000 of 3000, about 0.33, which is just enough for the same
// line. Returning early for no intersection also keeps the divisor above zero.
double overlap(const graphics::Rect& a, const graphics::Rect& b)
{
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    if (w <= 0 || h <= 0)
        return 0;
    const double both = w * h;
    return both / (a.width * a.height + b.width * b.height - both);
}

// One corner beyond the limit is enough. A shift of (1, 1) is about 1.41 points and counts as
// still; (1, 1.2) is about 1.56 and counts as moved.
bool moved(const std::array<graphics::Point, 4>& a, const std::array<graphics::Point, 4>& b)
{
    for (std::size_t i = 0; i < 4; ++i)
        if (std::hypot(a[i].x - b[i].x, a[i].y - b[i].y) > kStillDistance)
            return true;
    return false;
}

}  // namespace

namespace {

// Shared by every scanner and never destroyed: cameras hold the frame queue
// by address.
concurrency::SerialExecutor& frameQueue()
{
    static auto* queue = new concurrency::SerialExecutor("DataScanner.frames");
    return *queue;
}

concurrency::SerialExecutor& analysisQueue()
{
    static auto* queue = new concurrency::SerialExecutor("DataScanner.analysis");
    return *queue;
}

}  // namespace

struct DataScanner::Shared {
    // Set when the scanner stops or goes; frames and analyses then end at once.
    std::atomic<bool> stopped{false};

    // Main thread only.
    DataScannerDelegate* delegate = nullptr;
    // Read and cleared on the main thread, so a photo completion posted there cannot run after the
    // scanner's destructor has.
    bool alive = true;  // cleared when the scanner goes

    // Written on the main thread, read on the analysis queue.
    std::mutex viewMutex;
    graphics::Size viewSize;

    // The frame queue's gate: one analysis at a time, not before `next`.
    std::atomic<bool> analysing{false};
    std::mutex gateMutex;
    // Unset until the first analysis is let through, so the first frame never waits.
    std::optional<concurrency::Clock::TimePoint> next;

    // Analysis queue only.
    std::vector<Tracked> tracked;

    // The delegate is looked up when the event runs, not when it is posted, so clearing it on the
    // main thread also silences events already waiting. Holding self keeps this state alive until
    // then.
    void deliver(std::function<void(DataScannerDelegate&)> event, const std::shared_ptr<Shared>& self)
    {
        concurrency::MainExecutor::shared().post([self, event = std::move(event)] {
            if (self->delegate)
                event(*self->delegate);
        });
    }

    // Maps fractions of the upright frame to view points, with the frame scaled to fill the view
    // and centred, its excess cut off. A 720 by 1280 frame in a 360 by 800 view gets scale 0.625
    // and is 450 wide, so ox is -45; the fraction 0.5 lands at 225 - 45 = 180, the view's middle.
    // Without a view size the result is in frame pixels.
    std::array<graphics::Point, 4> toView(const std::array<NormalizedPoint, 4>& corners, int frameWidth,
                                          int frameHeight)
    {
        graphics::Size view;
        {
            // The size is copied under the lock, so the width and height used below belong to the
            // same update.
            std::lock_guard lock(viewMutex);
            view = viewSize;
        }
        double scale = 1, ox = 0, oy = 0;
        if (view.width > 0 && view.height > 0) {
            scale = std::max(view.width / frameWidth, view.height / frameHeight);
            ox = (view.width - frameWidth * scale) / 2;
            oy = (view.height - frameHeight * scale) / 2;
        }
        std::array<graphics::Point, 4> out;
        for (std::size_t i = 0; i < 4; ++i)
            out[i] = {corners[i].x * frameWidth * scale + ox, corners[i].y * frameHeight * scale + oy};
        return out;
    }

    // Matches what this analysis saw with what was seen before and reports
    // the differences.
    void track(std::vector<Observation> seen, bool multiple, const std::shared_ptr<Shared>& self)
    {
        // With a single item wanted, the first finding wins. Barcodes are collected before text,
        // so a barcode takes precedence over any line.
        if (!multiple && seen.size() > 1)
            seen.resize(1);
        // Runs parallel to the tracked list, so both must grow together. A known item can be
        // claimed by one finding only.
        std::vector<bool> matched(tracked.size(), false);
        std::vector<RecognizedItem> added, updated, removed;
        for (Observation& o : seen) {
            std::optional<std::size_t> best;
            double bestOverlap = 0;
            for (std::size_t i = 0; i < tracked.size(); ++i) {
                const RecognizedItem& item = tracked[i].item;
                if (matched[i] || item.kind != o.kind)
                    continue;
                // A barcode is recognised by its kind and contents, wherever it has moved to. Of
                // several equal codes, each finding takes the first one still unclaimed; two
                // unreadable codes of one symbology count as equal.
                if (o.kind == RecognizedItem::Kind::barcode) {
                    if (item.symbology == o.symbology && item.payloadString == o.payload) {
                        best = i;
                        break;
                    }
                    continue;
                }
                const double shared = overlap(boundingRect(item.bounds), boundingRect(o.bounds));
                // The same words with any overlap settle the match at once. Otherwise the line
                // with the largest sufficient overlap is taken, so a line whose reading flickers
                // keeps its identifier.
                if (item.transcript == o.transcript && shared > 0) {
                    best = i;
                    break;
                }
                if (shared >= kSameLineOverlap && shared > bestOverlap) {
                    best = i;
                    bestOverlap = shared;
                }
            }
            if (best) {
                matched[*best] = true;
                Tracked& t = tracked[*best];
                t.misses = 0;
                // Small shifts leave the stored corners alone, which keeps jitter from the owner.
                // As the comparison is with the stored place, a slow drift still shows once it
                // adds up to more than the limit.
                if (t.item.transcript != o.transcript || moved(t.item.bounds, o.bounds)) {
                    t.item.transcript = std::move(o.transcript);
                    t.item.bounds = o.bounds;
                }
                // Seen again is tracked again: an item that stands still is
                // reported as updated too (with its place unchanged), so a
                // still scene keeps reaching the owner at every analysis.
                updated.push_back(t.item);
                continue;
            }
            RecognizedItem item{o.kind, foundation::Uuid::random().text(), std::move(o.transcript),
                                std::move(o.payload), std::move(o.symbology), o.bounds};
            added.push_back(item);
            tracked.push_back({std::move(item), 0});
            // Marks the new item as claimed, so later findings of this analysis cannot match it
            // and the loop below does not count it as missed.
            matched.push_back(true);
        }
        // The first miss raises the count to 1 and the item stays listed; the second in a row
        // raises it to 2 and removes it. The removed items are copied out before the list is
        // pruned.
        for (std::size_t i = 0; i < matched.size(); ++i)
            if (!matched[i] && ++tracked[i].misses >= kMissesBeforeRemoval)
                removed.push_back(tracked[i].item);
        std::erase_if(tracked, [](const Tracked& t) { return t.misses >= kMissesBeforeRemoval; });

        // Taken after additions and removals, so each of the events below carries the same final
        // list, even the removal that is delivered first.
        std::vector<RecognizedItem> all;
        all.reserve(tracked.size());
        for (const Tracked& t : tracked)
            all.push_back(t.item);
        if (!removed.empty())
            deliver([removed, all](DataScannerDelegate& d) { d.didRemove(removed, all); }, self);
        if (!added.empty())
            deliver([added, all](DataScannerDelegate& d) { d.didAdd(added, all); }, self);
        if (!updated.empty())
            deliver([updated, all](DataScannerDelegate& d) { d.didUpdate(updated, all); }, self);
    }
};

DataScanner::DataScanner(cameradevice::CameraDevice& camera, const cameradevice::CameraAccess& access,
                         DataScannerConfiguration configuration, concurrency::Clock& clock)
    : m_camera(camera), m_access(access), m_configuration(std::move(configuration)), m_clock(clock),
      m_shared(std::make_shared<Shared>())
{
}

// Belongs on the main thread, where the delegate and the alive flag are read: events and photo
// completions still waiting there then find nothing to call.
DataScanner::~DataScanner()
{
    stopScanning();
    m_shared->delegate = nullptr;
    m_shared->alive = false;
}

bool DataScanner::isSupported() const
{
    // Without text languages only barcodes are wanted, and those need no recogniser. For text, a
    // recogniser that fails to list its languages counts as unsupported.
    if (!m_configuration.textLanguages)
        return true;
    try {
        return !TextRecognitionRequest::supportedRecognitionLanguages().empty();
    } catch (const VisionError&) {
        return false;
    }
}

bool DataScanner::isAvailable() const
{
    return m_access.status() == cameradevice::CameraAuthorization::authorized && !m_camera.positions().empty();
}

// The shortest time between the starts of two analyses. Text decides it when it is wanted, and the
// quality setting matters only for barcodes alone: 400 ms allows at most 2.5 text analyses a
// second.
std::chrono::milliseconds DataScanner::analysisInterval() const
{
    using std::chrono::milliseconds;
    if (m_configuration.textLanguages)
        return m_configuration.highFrameRateTracking ? milliseconds(200) : milliseconds(400);
    return m_configuration.quality == DataScannerConfiguration::Quality::fast ? milliseconds(50) : milliseconds(100);
}

void DataScanner::startScanning()
{
    if (m_scanning)
        return;
    const auto positions = m_camera.positions();
    if (positions.empty())
        throw DataScannerError("No camera is connected.");
    // The back camera is preferred; without one the first position listed is used.
    const auto lens = std::find(positions.begin(), positions.end(), cameradevice::CameraPosition::back) != positions.end()
                          ? cameradevice::CameraPosition::back
                          : positions.front();
    if (const auto error = m_camera.open(lens))
        throw DataScannerError(*error);

    // The handlers capture copies and the shared state, never the scanner itself. A frame observer
    // set after this point therefore takes effect at the next start. The clock is held by address
    // and must outlive the queued work.
    const auto shared = m_shared;
    const auto interval = analysisInterval();
    const bool multiple = m_configuration.recognizesMultipleItems;
    const bool barcodes = m_configuration.recognizesBarcodes;
    const auto languages = m_configuration.textLanguages;
    concurrency::Clock* clock = &m_clock;
    const auto observer = m_frameObserver;
    shared->stopped = false;
    m_camera.setFrameHandler(&frameQueue(), [=](const cameradevice::PixelBuffer& frame) {
        if (frame.isEmpty() || shared->stopped)
            return;
        if (observer)
            observer(frame);
        // Frames arriving during an analysis are dropped, not queued, so analyses never lag behind
        // the picture by a backlog. The observer above has still been given them.
        if (shared->analysing.load(std::memory_order_acquire))
            return;
        const auto now = clock->now();
        {
            std::lock_guard lock(shared->gateMutex);
            if (shared->next && now < *shared->next)
                return;
            // Counted from the start of the analysis: with a 400 ms interval, one that takes 600
            // ms is followed by the next frame to arrive.
            shared->next = now + interval;
        }
        // Raised before posting, so the next frame already finds the gate closed. Each way out of
        // the analysis shown below lowers it again; a return that left it raised would end
        // scanning silently.
        shared->analysing.store(true, std::memory_order_release);
        analysisQueue().post([=] {
            if (shared->stopped) {
                shared->analysing.store(false, std::memory_order_release);
                return;
            }
            std::vector<Observation> seen;
            try {
                // The frame turned right: its upright width is its height.
                const int w = frame.height, h = frame.width;
                if (barcodes)
                    for (auto& code : BarcodeRequest().perform(frame, kFrameOrientation))
                        seen.push_back({RecognizedItem::Kind::barcode, {}, std::move(code.payloadString),
                                        std::move(code.symbology), shared->toView(code.corners, w, h)});
                if (languages) {
                    for (auto& line : readText(frame, *languages)) {
                        // A line the recogniser cannot vouch for is not one it
                        // sees: no nonsense reading of it is offered.
                        if (!line.isTrustworthy())
                            continue;
                        // Text comes as an upright box, so its corners are listed from the top
                        // left clockwise, the same order barcodes use.
                        const auto& b = line.boundingBox;
                        const std::array<NormalizedPoint, 4> corners{
                            NormalizedPoint{b.x, b.y}, NormalizedPoint{b.x + b.width, b.y},
                            NormalizedPoint{b.x + b.width, b.y + b.height}, NormalizedPoint{b.x, b.y + b.height}};
                        seen.push_back({RecognizedItem::Kind::text, std::move(line.string), std::nullopt, {},
                                        shared->toView(corners, w, h)});
                    }
                }
            } catch (const VisionError& error) {
                shared->analysing.store(false, std::memory_order_release);
                shared->deliver([reason = std::string(error.what())](DataScannerDelegate& d) {
                    d.becameUnavailable(reason);
                }, shared);
                return;
            }
            shared->track(std::move(seen), multiple, shared);
            shared->analysing.store(false, std::memory_order_release);
        });
    });
    m_camera.setEventHandler([shared](cameradevice::CameraEvent event) {
        if (event == cameradevice::CameraEvent::interrupted)
            shared->deliver([](DataScannerDelegate& d) { d.becameUnavailable("The camera was interrupted."); },
                            shared);
        else if (event == cameradevice::CameraEvent::runtimeError)
            shared->deliver([](DataScannerDelegate& d) { d.becameUnavailable("The camera stopped working."); },
                            shared);
    });
    m_camera.startRunning();
    m_scanning = true;
}

// Does nothing when not scanning, so the destructor may call it at any time. The flag goes up
// first, so that frames and analyses already queued give up while the camera is being detached.
void DataScanner::stopScanning()
{
    if (!m_scanning)
        return;
    m_shared->stopped = true;
    m_camera.setFrameHandler(nullptr, {});
    m_camera.setEventHandler({});
    m_camera.stopRunning();
    m_scanning = false;
}

std::array<concurrency::SerialExecutor*, 2> DataScanner::queues() { return {&frameQueue(), &analysisQueue()}; }

// The frame queue is waited for first because its work posts to the analysis queue; in the other
// order a late analysis could be missed.
void DataScanner::waitForQueuedWork()
{
    for (concurrency::SerialExecutor* queue : queues())
        queue->waitForQueued();
}

void DataScanner::setDelegate(DataScannerDelegate* delegate) { m_shared->delegate = delegate; }

void DataScanner::setFrameObserver(std::function<void(const cameradevice::PixelBuffer&)> observer)
{
    m_frameObserver = std::move(observer);
}

void DataScanner::setViewSize(graphics::Size size)
{
    std::lock_guard lock(m_shared->viewMutex);
    m_shared->viewSize = size;
}

void DataScanner::capturePhoto(std::function<void(std::optional<imaging::Image>)> completion)
{
    // The picture is decoded in the camera's callback and only the result goes to the main thread.
    // A result other than JPEG data completes with no image, and the completion is dropped if the
    // scanner has gone by then.
    m_camera.capturePhoto({}, [shared = m_shared, completion = std::move(completion)](cameradevice::PhotoResult result) mutable {
        std::optional<imaging::Image> image;
        if (const auto* jpeg = std::get_if<std::vector<std::uint8_t>>(&result))
            image = imaging::decode(*jpeg);
        concurrency::MainExecutor::shared().post(
            [shared, completion = std::move(completion), image = std::move(image)]() mutable {
                if (shared->alive)
                    completion(std::move(image));
            });
    });
}

// Turns the frame upright and limits its longer side: 1920 by 1080 becomes 1080 by 1920, and a
// factor of 2/3 makes it 720 by 1280. Smaller frames are not enlarged.
imaging::Image DataScanner::textPicture(const cameradevice::PixelBuffer& frame)
{
    if (frame.isEmpty())
        throw VisionError("The frame is empty.");
    const cv::Mat bgr(frame.height, frame.width, CV_8UC3, const_cast<std::uint8_t*>(frame.bgr->data()));
    const cv::Mat upright = imageproc::applyOrientation(bgr, kFrameOrientation);
    cv::Mat reduced = upright;
    const double factor = static_cast<double>(kTextSide) / std::max(upright.cols, upright.rows);
    if (factor < 1)
        cv::resize(upright, reduced, {}, factor, factor, cv::INTER_AREA);
    return imageproc::fromMat(reduced);
}

// Reads the reduced picture, which does not disturb the mapping to the view, since line boxes are
// taken as fractions of the picture.
std::vector<TextObservation> DataScanner::readText(const cameradevice::PixelBuffer& frame,
                                                  const std::vector<std::string>& languages)
{
    TextRecognitionRequest request;
    request.recognitionLanguages = languages;
    return request.perform(textPicture(frame));
}

// A recogniser that fails yields an empty list here, so callers need not handle VisionError.
std::vector<std::string> DataScanner::supportedTextRecognitionLanguages()
{
    try {
        return TextRecognitionRequest::supportedRecognitionLanguages();
    } catch (const VisionError&) {
        return {};
    }
}

}  // namespace quillo::vision
