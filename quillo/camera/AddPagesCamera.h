#pragma once

#include "quillo/navigation/AddPagesRequest.h"

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Uuid.h"
#endif

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillo::capture {
class CameraController;
}
namespace quillo::camera {

class CaptureSessionModel;

// The editor's own camera for new pages: the app's one camera under an owner
// of this visit, live edge detection, and the shots of a scan session of its
// own. Only the shutter takes pictures (the auto-capture tick is ignored).
// Add prepares the pages' images and hands them over; Cancel hands over
// none. Either ends the visit: nothing is handed over twice, and nothing
// after Cancel. A failed preparation keeps the camera open with its shots
// and says what went wrong. Main thread only.
class AddPagesCamera final : public QObject, public navigation::AddPagesVisit {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editor")
    // The camera the preview and the outline show.
    Q_PROPERTY(QObject* camera READ cameraObject CONSTANT)
    Q_PROPERTY(QObject* session READ sessionObject CONSTANT)
    // Denied, unavailable or failed: "No camera" instead of the picture.
    Q_PROPERTY(bool showsUnavailable READ showsUnavailable NOTIFY statusChanged)
    Q_PROPERTY(bool canShoot READ canShoot NOTIFY statusChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pagesChanged)
    Q_PROPERTY(QString pageCountText READ pageCountText NOTIFY pagesChanged)
    Q_PROPERTY(QString addTitle READ addTitle NOTIFY pagesChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY pagesChanged)
    Q_PROPERTY(bool isPreparing READ isPreparing NOTIFY isPreparingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)

public:
    using Bytes = std::vector<std::uint8_t>;
    struct Environment {
        capture::CameraController& camera;
        std::unique_ptr<CaptureSessionModel> session;
        // Plays the shutter's feedback when the user wants feedback; none plays nothing.
        std::function<void()> shotFeedback;
    };

    // `onFinish` receives the pages' images in capture order, or none.
    AddPagesCamera(Environment environment, std::function<void(std::vector<Bytes>)> onFinish,
                   QObject* parent = nullptr);
    ~AddPagesCamera() override;

    // Opens each visit over `camera`, its shots kept by a session `makeSession`
    // makes (none: a session over the app's engines).
    static navigation::AddPagesOpener opener(capture::CameraController& camera,
                                             std::function<std::unique_ptr<CaptureSessionModel>()> makeSession = {});

    QObject* model() override { return this; }
    void dropShots() override;

    capture::CameraController& camera() { return m_camera; }
    CaptureSessionModel& session() { return *m_session; }
    const foundation::Uuid& owner() const { return m_owner; }
    bool isFinished() const { return m_finished; }

    QObject* cameraObject();
    QObject* sessionObject();
    bool showsUnavailable() const;
    bool canShoot() const;
    int pageCount() const;
    QString pageCountText() const;
    QString addTitle() const;
    bool canAdd() const;
    bool isPreparing() const { return m_preparing; }
    QString errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const QString& message);

    // The cover came on screen: scan mode, detection on, the camera started under this visit's owner.
    Q_INVOKABLE void appear();
    // The cover went: the camera stops, unless another owner has it now.
    Q_INVOKABLE void disappear() override;
    Q_INVOKABLE void shoot();
    Q_INVOKABLE void add();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void focus(double x, double y);

    // The work behind the buttons, for whoever awaits it (addTask prepares
    // whatever add() allowed; call add() to have a second tap ignored).
    concurrency::Task<void> shootTask();
    concurrency::Task<void> addTask();
    concurrency::Task<void> startTask();

signals:
    void statusChanged();
    void pagesChanged();
    void isPreparingChanged();
    void errorMessageChanged();
    // The visit ended (after onFinish).
    void finished();

private:
    void finish(std::vector<Bytes> images);
    void setPreparing(bool preparing);

    capture::CameraController& m_camera;
    std::unique_ptr<CaptureSessionModel> m_session;
    std::function<void()> m_shotFeedback;
    std::function<void(std::vector<Bytes>)> m_onFinish;
    foundation::Uuid m_owner = foundation::Uuid::random();
    bool m_preparing = false;
    bool m_finished = false;
    QString m_errorMessage;
    concurrency::TaskHandle m_start;
    // Declared last: its tasks end before anything they use.
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
