/*
 * Backs the camera screen's settings panel: getters read the current choice and choose methods
 * apply a new one. Auto-capture and quality are read from the camera, patience from the user
 * defaults, and the grid and panel flags from this object. Camera changes reach QML through the
 * relayed signal, while the other setters emit their own.
 */
#include "quillo/camera/CameraSettings.h"

#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/ScreenCamera.h"
#include "quillo/design/QtStrings.h"
#include "quillo/navigation/ScanPreferences.h"

#include "platform/foundation/UserDefaults.h"

namespace quillo::camera {

using capture::CaptureMode;
using navigation::ScanDefaults;
using navigation::ScanPatience;
using design::toQString;

bool isAutoCaptureMode(CaptureMode mode)
{
    return mode == CaptureMode::scan || mode == CaptureMode::book || mode == CaptureMode::whiteboard ||
           mode == CaptureMode::slides || mode == CaptureMode::extractText;
}

CameraSettings::CameraSettings(ScreenCamera& camera, CaptureSessionModel& session, foundation::UserDefaults& defaults,
                               std::function<void(Haptic)> haptic, QObject* parent)
    : QObject(parent), m_camera(camera), m_session(session), m_defaults(defaults), m_haptic(std::move(haptic))
{
    // Auto-capture and quality setters rely on this relay to notify QML. The camera and session
    // are held by reference, so both must outlive this object's use of them.
    connect(&m_camera, &ScreenCamera::settingsChanged, this, &CameraSettings::settingsChanged);
    // Fires on each mode signal, even when the answer stays the same, as from scan to book.
    connect(&m_session, &CaptureSessionModel::modeChanged, this, &CameraSettings::showsCaptureModeMenuChanged);
}

bool CameraSettings::autoCapture() const { return m_camera.isAutoCaptureEnabled(); }

QString CameraSettings::patience() const { return toQString(ScanPatience::current(m_defaults).rawValue()); }

QString CameraSettings::qualityName() const { return toQString(capture::rawValue(m_camera.quality())); }

bool CameraSettings::showsCaptureModeMenu() const { return isAutoCaptureMode(m_session.mode()); }

void CameraSettings::setShowsGrid(bool shows)
{
    if (m_showsGrid == shows)
        return;
    m_showsGrid = shows;
    emit showsGridChanged();
}

void CameraSettings::setShowsQualityPicker(bool shows)
{
    if (m_showsQualityPicker == shows)
        return;
    m_showsQualityPicker = shows;
    emit showsQualityPickerChanged();
}

void CameraSettings::chooseAutoCapture(bool on)
{
    m_camera.setAutoCaptureEnabled(on);
    // The camera takes the value now; the defaults keep it for later sessions.
    ScanDefaults::setAutoCapture(m_defaults, on);
    m_haptic(Haptic::selection);
}

void CameraSettings::choosePatience(const QString& patience)
{
    const auto level = ScanPatience::fromRawValue(patience.toStdString());
    // An unknown name leaves the stored patience untouched, with no haptic or signal.
    if (!level)
        return;
    m_defaults.set(ScanPatience::kKey, level->rawValue());
    m_haptic(Haptic::selection);
    // Patience bypasses the camera here, so the relay can't announce it.
    emit settingsChanged();
}

void CameraSettings::chooseQuality(const QString& quality)
{
    const auto q = capture::cameraQualityFromRawValue(quality.toStdString());
    if (!q)
        return;
    m_camera.setQuality(*q);
    m_haptic(Haptic::selection);
}

QString CameraSettings::sizeLabel(const QString& quality) const
{
    const auto q = capture::cameraQualityFromRawValue(quality.toStdString());
    return q ? QString::fromStdString(capture::sizeLabel(*q, m_camera.sensorDimensions())) : QString();
}

void CameraSettings::openCaptureSettings()
{
    // If the panel is already open, no change is signalled, but the haptic still plays.
    setShowsQualityPicker(true);
    m_haptic(Haptic::selection);
}

void CameraSettings::toggleCaptureSettings()
{
    setShowsQualityPicker(!m_showsQualityPicker);
    m_haptic(Haptic::selection);
}

}  // namespace quillo::camera
