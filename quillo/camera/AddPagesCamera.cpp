/*
 * Runs one camera visit from the shutter to the handover. shoot() captures a photo into the
 * session, add() has the session prepare its shots as frames, and both add() and cancel() leave
 * through finish(). The buttons start coroutines in m_tasks, so m_preparing and m_finished guard
 * against taps and endings that come while one is waiting. Page count and camera status are not
 * copied here: the getters read them from the session and the camera, whose signals are passed on.
 */
#include "quillo/camera/AddPagesCamera.h"

#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/capture/ui/CameraController.h"
#include "quillo/design/ErrorText.h"

#include "platform/foundation/Localized.h"

namespace quillo::camera {

using concurrency::Task;

AddPagesCamera::AddPagesCamera(Environment environment, std::function<void(std::vector<Bytes>)> onFinish,
                               QObject* parent)
    : QObject(parent), m_camera(environment.camera), m_session(std::move(environment.session)),
      m_shotFeedback(std::move(environment.shotFeedback)), m_onFinish(std::move(onFinish))
{
    connect(&m_camera, &capture::CameraController::statusChanged, this, &AddPagesCamera::statusChanged);
    connect(m_session.get(), &CaptureSessionModel::pagesChanged, this, &AddPagesCamera::pagesChanged);
}

AddPagesCamera::~AddPagesCamera()
{
    // Cancelled first, so that a start still waiting is called off before the camera is stopped
    // for this owner.
    m_tasks.cancelAll();
    m_camera.stop(m_owner);
}

navigation::AddPagesOpener AddPagesCamera::opener(capture::CameraController& camera,
                                                  std::function<std::unique_ptr<CaptureSessionModel>()> makeSession)
{
    // The camera is held by reference and must outlive the opener. The session is made anew for
    // each request, so one visit's shots don't turn up in the next.
    return [&camera, makeSession = std::move(makeSession)](
               navigation::AddPagesRequest request) -> std::unique_ptr<navigation::AddPagesVisit> {
        auto session = makeSession ? makeSession() : std::make_unique<CaptureSessionModel>();
        return std::make_unique<AddPagesCamera>(
            Environment{camera, std::move(session), std::move(request.shotFeedback)}, std::move(request.onFinish));
    };
}

void AddPagesCamera::dropShots() { m_session->clear(); }

QObject* AddPagesCamera::cameraObject() { return &m_camera; }
QObject* AddPagesCamera::sessionObject() { return m_session.get(); }

bool AddPagesCamera::showsUnavailable() const
{
    using Kind = capture::CameraStatus::Kind;
    const Kind kind = m_camera.status().kind;
    return kind == Kind::denied || kind == Kind::unavailable || kind == Kind::failed;
}

// While the camera is idle or configuring, this and showsUnavailable() are both false: no shutter
// yet, but no "No camera" either.
bool AddPagesCamera::canShoot() const { return m_camera.status().kind == capture::CameraStatus::Kind::running; }
int AddPagesCamera::pageCount() const { return m_session->pageCount(); }
QString AddPagesCamera::pageCountText() const { return m_session->pageCountText(); }

QString AddPagesCamera::addTitle() const
{
    return QString::fromStdString(
        foundation::localizedFormat("Add %lld", "Add %lld", static_cast<std::int64_t>(pageCount())));
}

bool AddPagesCamera::canAdd() const { return pageCount() > 0; }

void AddPagesCamera::setErrorMessage(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void AddPagesCamera::setPreparing(bool preparing)
{
    if (m_preparing == preparing)
        return;
    m_preparing = preparing;
    emit isPreparingChanged();
}

void AddPagesCamera::appear()
{
    if (m_finished)
        return;
    // Showing the cover twice replaces the pending start instead of leaving two under way.
    m_start.cancel();
    m_start = m_tasks.spawn(startTask());
}

Task<void> AddPagesCamera::startTask()
{
    m_session->setMode(capture::CaptureMode::scan);
    m_camera.setDetectionEnabled(true);
    co_await m_camera.start(m_owner);
}

void AddPagesCamera::disappear()
{
    // Cancels the start alone. A shot or a preparation already running in m_tasks goes on.
    m_start.cancel();
    m_camera.stop(m_owner);
}

void AddPagesCamera::shoot()
{
    if (!m_finished)
        m_tasks.spawn(shootTask());
}

Task<void> AddPagesCamera::shootTask()
{
    Bytes photo;
    try {
        photo = co_await m_camera.capture();
    } catch (const std::exception&) {
        co_return;  // not running, or the shot failed: nothing to add
    }
    // Comes after the capture has succeeded, so a failed shot gives no feedback, and before the
    // wait for addPage(), so the user needn't wait for it.
    if (m_shotFeedback)
        m_shotFeedback();
    co_await m_session->addPage(std::move(photo));
}

void AddPagesCamera::add()
{
    // Once: a second tap while the frames are prepared adds nothing.
    if (m_finished || m_preparing || !canAdd())
        return;
    // Set before the task is spawned, so a second tap meets the guard however late the task
    // begins. addTask() sets it again for callers that await it directly.
    setPreparing(true);
    m_tasks.spawn(addTask());
}

Task<void> AddPagesCamera::addTask()
{
    setPreparing(true);
    setErrorMessage({});
    std::vector<Bytes> frames;
    try {
        frames = co_await m_session->preparedFrames();
    } catch (const std::exception& error) {
        // The shots stay, and so does the camera: the user may try again or cancel.
        setPreparing(false);
        setErrorMessage(QString::fromStdString(design::userMessage(error)));
        co_return;
    }
    setPreparing(false);
    // cancel() may have ended the visit during the wait. The frames are then dropped, or onFinish
    // would run a second time.
    if (m_finished)
        co_return;
    finish(std::move(frames));
}

void AddPagesCamera::cancel()
{
    if (m_finished)
        return;
    finish({});
}

void AddPagesCamera::focus(double x, double y) { m_camera.focus(x, y); }

void AddPagesCamera::finish(std::vector<Bytes> images)
{
    // Set before the callback, so an add() or cancel() made from inside it returns at once. The
    // callback must not delete this object, because finished() is still to be emitted.
    m_finished = true;
    m_start.cancel();
    m_camera.stop(m_owner);
    if (m_onFinish)
        m_onFinish(std::move(images));
    emit finished();
}

}  // namespace quillo::camera
