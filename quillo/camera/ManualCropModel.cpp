/*
 * Lets the user place four corners over a photo and cuts the photo to them. Corners are fractions
 * of the photo's width and height, from the top left clockwise; detection, dragging and reset all
 * write them through setCornerList. Rotation replaces the working photo, which later detection and
 * cutting then use. The coroutines are spawned in m_tasks on the main executor, and m_onDone
 * receives the cut photo, or nothing on cancel.
 */
#include "quillo/camera/ManualCropModel.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureImageBoard.h"
#include "quillo/camera/RunOn.h"
#include "quillo/capture/DocumentDetector.h"
#include "quillo/design/ErrorText.h"
#include "quillo/design/QtStrings.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/imaging/Image.h"

#include <algorithm>
#include <cstdio>

namespace quillo::camera {

using capture::QuadPoint;

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

QuadPoint normalised(QPointF location, QSizeF size)
{
    // An empty size counts as 1 to avoid dividing by zero, and a point outside lands on the
    // border: in a 300 × 400 view, (150, 500) becomes (0.5, 1).
    const double w = size.width() > 0 ? size.width() : 1;
    const double h = size.height() > 0 ? size.height() : 1;
    return {clamp01(location.x() / w), clamp01(location.y() / h)};
}

}  // namespace

ManualCropModel::ManualCropModel(Bytes imageData, std::optional<capture::DetectedQuad> initialQuad,
                                 std::optional<double> expectedAspect, OnDone onDone,
                                 capture::DocumentDetector& detector, QObject* parent)
    : QObject(parent), m_imageData(std::move(imageData)), m_initialQuad(initialQuad), m_expectedAspect(expectedAspect),
      m_onDone(std::move(onDone)), m_detector(detector)
{
    postPhoto();
}

ManualCropModel::~ManualCropModel()
{
    m_tasks.cancelAll();
    CaptureImageBoard::shared().removeAll(CaptureImageBoard::ownerPrefix("crop", this));
}

void ManualCropModel::postPhoto()
{
    // The earlier photo is dropped first. The revision must go up before image() builds the path,
    // so that a turned photo is posted under a path of its own.
    CaptureImageBoard::shared().removeAll(CaptureImageBoard::ownerPrefix("crop", this));
    ++m_photoRevision;
    CaptureImageBoard::shared().post(image().toStdString(), std::make_shared<const Bytes>(currentPhoto()));
}

const Bytes& ManualCropModel::currentPhoto() const { return m_workingData ? *m_workingData : m_imageData; }

QString ManualCropModel::image() const
{
    return QString::fromStdString(CaptureImageBoard::ownerPrefix("crop", this) + std::to_string(m_photoRevision));
}

QSizeF ManualCropModel::imageSize() const
{
    const auto info = imaging::probe(currentPhoto());
    // An unreadable photo gives a default QSizeF, whose sides are -1, and fittedSize then returns
    // the whole canvas.
    if (!info)
        return {};
    return QSizeF(info->uprightWidth(), info->uprightHeight());
}

QSizeF ManualCropModel::fittedSize(QSizeF canvas) const
{
    const QSizeF size = imageSize();
    if (size.height() <= 0)
        return canvas;
    // The photo is fitted whole, limited by the side that runs out first. At a = 0.75, a 300 × 300
    // canvas gives 225 × 300, and a 300 × 500 one gives 300 × 400.
    const double a = size.width() / size.height();
    if (canvas.height() < canvas.width() / a)
        return {canvas.height() * a, canvas.height()};
    return {canvas.width(), canvas.width() / a};
}

QVariantList ManualCropModel::cornerList() const
{
    QVariantList list;
    for (const auto& p : m_corners)
        list.append(QPointF(p.x, p.y));
    return list;
}

QString ManualCropModel::errorMessageText() const { return design::toQString(m_errorMessage.value_or("")); }
QPointF ManualCropModel::activePointValue() const { return m_activePoint.value_or(QPointF()); }

void ManualCropModel::setCornerList(std::vector<QuadPoint> corners)
{
    // Callers edit a copy and pass it in; changing m_corners in place would hide the change from
    // this test and no signal would go out.
    if (m_corners == corners)
        return;
    m_corners = std::move(corners);
    emit cornersChanged();
}

void ManualCropModel::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    emit isWorkingChanged();
}

void ManualCropModel::setError(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void ManualCropModel::setActivePoint(std::optional<QPointF> point)
{
    if (m_activePoint == point)
        return;
    m_activePoint = point;
    emit activePointChanged();
}

void ManualCropModel::setCorners(const std::optional<capture::DetectedQuad>& quad)
{
    if (!quad)
        setCornerList({kDefaultCorners.begin(), kDefaultCorners.end()});
    else
        setCornerList({quad->topLeft, quad->topRight, quad->bottomRight, quad->bottomLeft});
}

concurrency::Task<void> ManualCropModel::prepareCorners()
{
    // A quad from the caller skips the detector. Otherwise a failed detection falls back to the
    // default corners without a message, while autoDetect keeps the present corners and shows one.
    if (m_initialQuad) {
        setCorners(m_initialQuad);
        co_return;
    }
    setWorking(true);
    const auto quad = co_await m_detector.detect(currentPhoto(), m_expectedAspect);
    setCorners(quad);
    setWorking(false);
}

concurrency::Task<void> ManualCropModel::autoDetect()
{
    setWorking(true);
    const auto quad = co_await m_detector.detect(currentPhoto(), m_expectedAspect);
    if (!quad) {
        setError(foundation::localized("manualCrop.nothingFound",
                                       "Nothing found automatically — drag the corners instead."));
    } else {
        setCorners(quad);
        CaptureFeedback::shared().play(Haptic::success);
    }
    setWorking(false);
}

concurrency::Task<void> ManualCropModel::rotate(int delta)
{
    if (!imaging::probe(currentPhoto()))
        co_return;  // nothing to turn: no spinner, no change
    setWorking(true);
    m_workingData = co_await turnedJPEGOffMain(currentPhoto(), delta, 0.95);
    // delta % 4 may be negative, so 4 is added before the last remainder: from 0, a delta of -1
    // gives 3.
    m_quarterTurns = (m_quarterTurns + delta % 4 + 4) % 4;
    postPhoto();
    emit photoChanged();
    // The old corners are fractions of the unturned photo and no longer fit, so the defaults
    // replace them.
    setCorners(std::nullopt);
    CaptureFeedback::shared().play(Haptic::selection);
    setWorking(false);
}

concurrency::Task<void> ManualCropModel::apply()
{
    if (m_corners.size() != 4)
        co_return;
    setWorking(true);
    const capture::DetectedQuad quad{m_corners[0], m_corners[1], m_corners[2], m_corners[3], 1.0f};
    std::optional<Bytes> cropped;
    // A failed cut leaves cropped empty: the message is set, m_onDone is not called and the
    // corners stay for another try.
    try {
        cropped = co_await m_detector.flatten(currentPhoto(), quad);
    } catch (const std::exception& error) {
        setError(design::userMessage(error));
    }
    setWorking(false);
    // Last: the presenter may close this screen in its answer.
    if (cropped && m_onDone)
        m_onDone(std::move(cropped));
}

void ManualCropModel::dragCorner(int index, QPointF location, QSizeF size)
{
    if (index < 0 || index >= static_cast<int>(m_corners.size()))
        return;
    const QuadPoint n = normalised(location, size);
    setActivePoint(QPointF(n.x, n.y));
    auto corners = m_corners;
    corners[static_cast<std::size_t>(index)] = n;
    setCornerList(std::move(corners));
}

void ManualCropModel::dragEdge(int index, QPointF location, QSizeF size)
{
    if (index < 0 || index >= static_cast<int>(m_corners.size()))
        return;
    const QuadPoint n = normalised(location, size);
    setActivePoint(QPointF(n.x, n.y));
    auto corners = m_corners;
    auto& a = corners[static_cast<std::size_t>(index)];
    // Edge index joins corner index to the next one, and 3 wraps round to 0: 0 is the top, 1 the
    // right, 2 the bottom, 3 the left.
    auto& b = corners[static_cast<std::size_t>((index + 1) % 4)];
    // The edge moves parallel to itself; each end is held at the border on its own, so the edge tilts there.
    if (index % 2 == 0) {
        // The edge's middle follows the finger. With ends at 0.1 and 0.2 and the finger at 0.4, d
        // is 0.25 and they move to 0.35 and 0.45; with the finger at 0, d is -0.15 and they stop
        // at 0 and 0.05.
        const double d = n.y - (a.y + b.y) / 2;
        a.y = clamp01(a.y + d);
        b.y = clamp01(b.y + d);
    } else {
        const double d = n.x - (a.x + b.x) / 2;
        a.x = clamp01(a.x + d);
        b.x = clamp01(b.x + d);
    }
    setCornerList(std::move(corners));
}

void ManualCropModel::endDrag()
{
    setActivePoint(std::nullopt);
    CaptureFeedback::shared().play(Haptic::selection);
}

void ManualCropModel::start() { m_tasks.spawn(prepareCorners(), &concurrency::MainExecutor::shared()); }
void ManualCropModel::autoDetectLater() { m_tasks.spawn(autoDetect(), &concurrency::MainExecutor::shared()); }
void ManualCropModel::rotateLater(int delta) { m_tasks.spawn(rotate(delta), &concurrency::MainExecutor::shared()); }
void ManualCropModel::applyLater()
{
    // A second tap before the first cut has begun would cut twice.
    if (!m_isWorking)
        m_tasks.spawn(apply(), &concurrency::MainExecutor::shared());
}
void ManualCropModel::resetCorners() { setCornerList({kDefaultCorners.begin(), kDefaultCorners.end()}); }
void ManualCropModel::cancel()
{
    // The empty value is how the presenter tells leaving from a finished cut.
    if (m_onDone)
        m_onDone(std::nullopt);
}
void ManualCropModel::dismissError() { setError(std::nullopt); }

}  // namespace quillo::camera
