/*
 * Carries a photo from the shutter button or an auto-capture tick into the session. Both ways lead
 * to shoot(), which keeps m_isShooting up from the capture to the end of processing, then adds a
 * session page or, in the ID-card mode, a card side. The spawned work belongs to m_tasks. The
 * setters signal only real changes, and canShoot is worked out anew on each read from the camera,
 * the session and m_isShooting.
 */
#include "quillo/camera/CameraShooting.h"

#include "quillo/camera/CameraChrome.h"
#include "quillo/camera/CameraCovers.h"
#include "quillo/camera/CameraSettings.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/RunOn.h"
#include "quillo/camera/ScreenCamera.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace quillo::camera {

using capture::CameraStatus;
using capture::CaptureMode;
using namespace std::chrono_literals;

namespace {

// About 0.69 of the resting scale, which is 1.
constexpr double kShutterPressedScale = 40.0 / 58;

}  // namespace

CameraShooting::CameraShooting(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
    // Seeded before the connections, so the first refresh signals only if the answer has really
    // changed.
    m_canShoot = canShoot();
    connect(&m_env.camera, &ScreenCamera::statusChanged, this, &CameraShooting::refreshCanShoot);
    connect(&m_env.camera, &ScreenCamera::autoCaptureTickChanged, this, &CameraShooting::onAutoCaptureTick);
    // The object listens to its own signal, so setShooting() needn't call refreshCanShoot()
    // itself.
    connect(this, &CameraShooting::isShootingChanged, this, &CameraShooting::refreshCanShoot);
    connect(&m_env.session, &CaptureSessionModel::isWorkingChanged, this, &CameraShooting::refreshCanShoot);
    connect(&m_env.session, &CaptureSessionModel::modeChanged, this, &CameraShooting::shutterKindChanged);
}

// The spawned coroutines hold a raw pointer to this object, so they are cancelled while its
// members still exist.
CameraShooting::~CameraShooting() { m_tasks.cancelAll(); }

void CameraShooting::setShutter(bool flash, double scale)
{
    if (m_shutterFlash == flash && m_shutterScale == scale)
        return;
    m_shutterFlash = flash;
    m_shutterScale = scale;
    emit shutterChanged();
}

void CameraShooting::setProcessingCapture(bool processing)
{
    if (m_isProcessingCapture == processing)
        return;
    m_isProcessingCapture = processing;
    emit isProcessingCaptureChanged();
}

void CameraShooting::setShooting(bool shooting)
{
    if (m_isShooting == shooting)
        return;
    m_isShooting = shooting;
    emit isShootingChanged();
}

bool CameraShooting::canShoot() const
{
    return m_env.camera.status().kind == CameraStatus::Kind::running && !m_env.session.isWorking() && !m_isShooting;
}

void CameraShooting::refreshCanShoot()
{
    // m_canShoot is only the last answer announced. When a shot starts with the camera running and
    // the session idle, the answer falls from true to false and is signalled; a session that
    // starts working meanwhile leaves it false, with no second signal.
    const bool can = canShoot();
    if (can == m_canShoot)
        return;
    m_canShoot = can;
    emit canShootChanged();
}

CameraShooting::Shutter CameraShooting::shutterKind() const
{
    switch (capture::route(m_env.session.mode()).kind) {
    case capture::ProcessingRoute::Kind::liveTranslate: return Shutter::Keep;
    case capture::ProcessingRoute::Kind::liveCode: return Shutter::Live;
    default: return Shutter::Shot;
    }
}

void CameraShooting::setCardSides(int sides)
{
    // Out-of-range counts are pulled in, not refused: 0 becomes 1 and 5 becomes 2.
    sides = std::clamp(sides, 1, 2);
    if (m_cardSides == sides)
        return;
    m_cardSides = sides;
    emit cardSidesChanged();
}

void CameraShooting::setCapturedSides(std::vector<Bytes> sides)
{
    if (m_capturedSides == sides)
        return;
    m_capturedSides = std::move(sides);
    emit capturedSidesChanged();
}

void CameraShooting::setRetakingSide(std::optional<int> side)
{
    if (m_retakingSide == side)
        return;
    m_retakingSide = side;
    emit retakingSideChanged();
}

concurrency::Task<void> CameraShooting::shoot()
{
    // One shot at a time: a second tap or a tick during a shot would make two
    // pages of one sheet, or two sides of a one-sided card.
    if (m_isShooting)
        co_return;
    // Raised before the first suspension, so a call that arrives during the capture finds it set.
    setShooting(true);
    // The object may be destroyed while the coroutine is suspended; the pointer then turns null,
    // and it is checked after each wait before a member is touched.
    QPointer self(this);
    Bytes photo;
    try {
        photo = co_await m_env.camera.capture();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        m_env.session.setErrorMessage(std::string(error.what()));
        setShooting(false);
        co_return;
    }
    if (!self)
        co_return;
    m_env.haptic(Haptic::impact);
    flashShutter();
    // The mode is read after the capture, so it is the mode at this moment that decides where the
    // photo goes.
    if (m_env.session.mode() == CaptureMode::idCard) {
        co_await captureCardSide(std::move(photo));
        if (self)
            setShooting(false);
        co_return;
    }
    setProcessingCapture(true);
    co_await m_env.session.addPage(std::move(photo));
    if (!self)
        co_return;
    setProcessingCapture(false);
    setShooting(false);
    if (m_env.session.mode() == CaptureMode::idPhoto)
        m_env.covers.setShowsReview(true);
}

void CameraShooting::flashShutter()
{
    setShutter(true, kShutterPressedScale);
    // The pointer is a parameter, not a capture: parameters are kept in the coroutine's frame,
    // while captures would die with the temporary lambda at the first suspension. The scale is
    // restored even when the sleep is cancelled, and shoot() doesn't wait for it.
    m_tasks.spawn([](CameraShooting* self) -> concurrency::Task<void> {
        try {
            co_await self->m_env.clock.sleep(90ms);
        } catch (const concurrency::CancellationError&) {
        }
        self->setShutter(false, 1);
    }(this));
}

concurrency::Task<void> CameraShooting::captureCardSide(Bytes photo)
{
    setProcessingCapture(true);
    QPointer self(this);
    Bytes image = co_await cardSideImage(std::move(photo), cardTemplateAspect(m_env.session.cardTemplate()),
                                         m_env.detector);
    if (!self)
        co_return;

    auto sides = m_capturedSides;
    // With two sides held, index 0 or 1 replaces that side; an index outside the held sides is
    // treated as a new side and appended.
    if (m_retakingSide && *m_retakingSide >= 0 && *m_retakingSide < static_cast<int>(sides.size())) {
        sides[static_cast<std::size_t>(*m_retakingSide)] = std::move(image);
        setCapturedSides(std::move(sides));
        setRetakingSide(std::nullopt);
        m_env.covers.setShowsCardReview(true);
    } else {
        sides.push_back(std::move(image));
        setCapturedSides(std::move(sides));
        // Counted after the new side is stored: with two sides wanted, the first gives 1 and
        // waits, the second gives 2 and opens the review. The count may exceed the wanted number,
        // since setCardSides() leaves the captured sides alone.
        if (capturedSideCount() >= m_cardSides)
            m_env.covers.setShowsCardReview(true);
    }
    setProcessingCapture(false);
}

void CameraShooting::shootLater() { m_tasks.spawn(shoot()); }

void CameraShooting::onAutoCaptureTick()
{
    if (!m_env.camera.isAutoCaptureEnabled() || !isAutoCaptureMode(m_env.session.mode()) || !m_env.runsCamera())
        return;
    m_tasks.spawn([](CameraShooting* self) -> concurrency::Task<void> {
        co_await self->shoot();
        // Rearmed once shoot() has returned, which includes a failed capture, since shoot() turns
        // that error into the session's message.
        self->m_env.camera.rearmAutoCapture();
    }(this));
}

void CameraShooting::undoLastStrip()
{
    if (m_env.session.pageCount() == 0)
        return;
    m_env.session.removeLastPage();
    m_env.haptic(Haptic::selection);
}

}  // namespace quillo::camera
