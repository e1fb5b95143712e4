#pragma once

#include "quillo/camera/CameraChrome.h"
#include "quillo/camera/CameraCovers.h"
#include "quillo/camera/CameraLive.h"
#include "quillo/camera/CameraLooks.h"
#include "quillo/camera/CameraSettings.h"
#include "quillo/camera/CameraShooting.h"
#include "quillo/camera/CameraViewfinder.h"
#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureServices.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/ScreenCamera.h"
#include "quillo/camera/SessionImages.h"
#include "quillo/capture/CaptureMode.h"
#include "quillo/capture/CodeScanner.h"
#include "quillo/capture/DetectedQuad.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillo::foundation {
class UserDefaults;
}
namespace quillo::translate {
class TranslationCatalogue;
}

namespace quillo::camera {

class CaptureSessionModel;

// Where every scan starts: one capture session on the shared camera, set up
// for the chosen job, shooting by hand or by itself, handing finished
// captures to their review and leaving through close(). The camera runs only
// while the screen is active, shown and uncovered; every camera call carries
// the screen's owner token, so a screen that was taken over never stops the
// camera of the one that took it. Change handlers react to changes only.
//
// This model coordinates: the screen's lifecycle and jobs, the hand-over of
// the camera to the live scanners, the rows over the viewfinder and the ways
// out are its own; the shutter, the covers, the looks, the settings, the
// viewfinder and the live modes are sub-models of their own, each a constant
// property. Main thread only.
class CameraScreenModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app shell")
    Q_PROPERTY(QObject* session READ sessionObject CONSTANT)
    Q_PROPERTY(QObject* camera READ cameraObject CONSTANT)
    Q_PROPERTY(CameraShooting* shooting READ shootingObject CONSTANT)
    Q_PROPERTY(CameraCovers* covers READ coversObject CONSTANT)
    Q_PROPERTY(CameraLooks* looks READ looksObject CONSTANT)
    Q_PROPERTY(CameraSettings* settings READ settingsObject CONSTANT)
    Q_PROPERTY(CameraViewfinder* viewfinder READ viewfinderObject CONSTANT)
    Q_PROPERTY(CameraLive* live READ liveObject CONSTANT)
    Q_PROPERTY(bool isActive READ isActive WRITE setActive NOTIFY isActiveChanged)
    Q_PROPERTY(QString job READ jobID NOTIFY jobChanged)
    Q_PROPERTY(Mode mode READ modeValue NOTIFY modeChanged)
    Q_PROPERTY(QString modeTitle READ modeTitle NOTIFY modeChanged)
    Q_PROPERTY(QVariantList strip READ strip CONSTANT)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    Q_PROPERTY(bool showsLibraryPicker READ showsLibraryPicker WRITE setShowsLibraryPicker NOTIFY showsLibraryPickerChanged)
    Q_PROPERTY(bool liveScannerReady READ liveScannerReady NOTIFY liveScannerReadyChanged)
    Q_PROPERTY(bool usesLiveScanner READ usesLiveScanner NOTIFY modeChanged)
    Q_PROPERTY(Trailing trailingControl READ trailingControl NOTIFY trailingControlChanged)
    // The rows and chips over the viewfinder, the page row and the mega-scan
    // controls, worked out afresh on every change they follow.
    Q_PROPERTY(QVariantMap chrome READ chrome NOTIFY chromeChanged)
    Q_PROPERTY(QVariantMap statusPanel READ statusPanelQt NOTIFY statusChanged)

public:
    // The capture mode: the cases of `capture::CaptureMode`, in its order.
    enum class Mode {
        Scan, IDCard, Passport, Book, Whiteboard, Slides, ExtractText, IDPhoto, Timestamp, QRCode, Translate, MegaScan
    };
    Q_ENUM(Mode)
    // The camera's state: the cases of `capture::CameraStatus::Kind`, in its order.
    enum class Status { Failed, Idle, Configuring, Running, Denied, Unavailable };
    Q_ENUM(Status)
    // The control at the shutter's trailing side: Finish once there are
    // pages, else the torch for the live scanner, nothing outside the
    // document modes, and else the looks.
    enum class Trailing { Finish, Flash, Empty, Look };
    Q_ENUM(Trailing)

    struct Environment {
        ScreenCamera& camera;
        // The engines of the screen's capture session; its place name is the location provider.
        CaptureServices services;
        // What the review screens work with: the library's store, the window's router
        // (none outside the root view), the arrival screen.
        DocumentReviewModel::Environment review;
        foundation::UserDefaults& defaults;
        concurrency::Clock& clock;
        // The presentation's own dismissal, used when no onClose is given.
        std::function<void()> dismiss;
        // Reads a still picture's first code; none: the platform's code reader.
        std::function<concurrency::Task<std::optional<capture::ScannedCode>>(Bytes)> readCode;
        // The languages of the live translation; none: the app's catalogue.
        translate::TranslationCatalogue* catalogue = nullptr;
    };

    // Picked photos: at most this many are taken, each at most this large.
    static constexpr std::size_t kMaximumPicks = 12;
    static constexpr std::uintmax_t kMaximumPickBytes = 100u << 20;

    CameraScreenModel(capture::CaptureMode initialMode, std::function<void()> onClose, Environment environment,
                      QObject* parent = nullptr);
    ~CameraScreenModel() override;

    CaptureSessionModel& session() const { return *m_session; }
    QObject* sessionObject() const;
    QObject* cameraObject() const;
    CameraShooting& shooting() const { return *m_shooting; }
    CameraCovers& covers() const { return *m_covers; }
    CameraLooks& looks() const { return *m_looks; }
    CameraSettings& settings() const { return *m_settings; }
    CameraViewfinder& viewfinder() const { return *m_viewfinder; }
    CameraLive& live() const { return *m_live; }
    CameraShooting* shootingObject() const { return m_shooting.get(); }
    CameraCovers* coversObject() const { return m_covers.get(); }
    CameraLooks* looksObject() const { return m_looks.get(); }
    CameraSettings* settingsObject() const { return m_settings.get(); }
    CameraViewfinder* viewfinderObject() const { return m_viewfinder.get(); }
    CameraLive* liveObject() const { return m_live.get(); }
    const foundation::Uuid& screenID() const { return m_screenID; }
    capture::CaptureMode initialMode() const { return m_initialMode; }

    // --- lifecycle ---
    bool isActive() const { return m_isActive; }
    void setActive(bool active);
    // The screen came on screen / left it (reveal, stop).
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    // The activation run of the current isActive; the view starts one per change.
    concurrency::Task<void> activate();

    // --- state ---
    const capture::CameraJob& job() const { return m_job; }
    QString jobID() const;
    Mode modeValue() const;
    QString modeTitle() const;
    QVariantList strip() const;
    Status status() const;
    QString statusMessage() const;
    bool showsLibraryPicker() const { return m_showsLibraryPicker; }
    void setShowsLibraryPicker(bool shows);
    bool liveScannerReady() const { return m_liveScannerReady; }
    bool usesLiveScanner() const;
    Trailing trailingControl() const;
    QVariantMap chrome() const;
    QVariantMap statusPanelQt() const;

    // --- operations ---
    concurrency::Task<void> importPicked(std::vector<std::filesystem::path> files);
    void selectJob(const capture::CameraJob& job);
    void applyCaptureDefaults(capture::CaptureMode mode);
    void close();
    concurrency::Task<void> saveCardSheet(std::filesystem::path sheet);
    void codeFound(const capture::ScannedCode& code);
    void selectCardTemplate(capture::CardTemplate card);
    // The live scanner's still of the translate mode: a one-page PDF in the
    // library, then the document translation flow on it.
    concurrency::Task<void> keepLiveCapture(imaging::Image image);

    Q_INVOKABLE void selectJobNamed(const QString& id);
    Q_INVOKABLE void closeScreen() { close(); }
    Q_INVOKABLE void openAllTools();
    Q_INVOKABLE void toggleTorch();
    Q_INVOKABLE void switchCamera();
    // The file chooser's pictures (file URLs or paths).
    Q_INVOKABLE void importFiles(const QStringList& urls);
    Q_INVOKABLE void selectCardTemplateNamed(const QString& raw);
    Q_INVOKABLE void chooseZoomStop(double step);
    Q_INVOKABLE void chooseCardSides(int index);
    Q_INVOKABLE void chooseBookSplitting(int index);
    Q_INVOKABLE void chooseBatch(int index);
    Q_INVOKABLE void flipBookSplit();
    Q_INVOKABLE void flipBookOrder();
    // Leaves the camera for the app's file importer.
    Q_INVOKABLE void importPDF();
    // A stamp dropped after moving (dx, dy) in a w × h viewfinder.
    Q_INVOKABLE void dropTimestamp(double dx, double dy, double width, double height);
    // The live stamp's rows at this moment.
    Q_INVOKABLE QVariantMap timestampRows() const;

signals:
    void isActiveChanged();
    void jobChanged();
    void modeChanged();
    void statusChanged();
    void showsLibraryPickerChanged();
    void liveScannerReadyChanged();
    void trailingControlChanged();
    void chromeChanged();

private:
    void setJob(capture::CameraJob job);
    void setLiveScannerReady(bool ready);
    void haptic(Haptic kind) const;
    void onModeChanged();
    void onCoverChanged();
    void lookUpPlace();
    concurrency::Task<void> restartAfterCover();
    bool mayRunCamera() const;
    void onLiveRouteChanged();
    concurrency::Task<void> handOver();
    // Keeps the one live scanner the mode and the hand-over call for.
    void refreshLiveScanner();
    void spawn(concurrency::Task<void> task);
    CameraCovers::Makers coverMakers();

    capture::CaptureMode m_initialMode;
    std::function<void()> m_onClose;
    Environment m_env;
    std::unique_ptr<CaptureSessionModel> m_session;
    foundation::Uuid m_screenID;
    // After the session, which they work on, so that they go before it.
    std::unique_ptr<CameraCovers> m_covers;
    std::unique_ptr<CameraShooting> m_shooting;
    std::unique_ptr<CameraLooks> m_looks;
    std::unique_ptr<CameraSettings> m_settings;
    std::unique_ptr<CameraViewfinder> m_viewfinder;
    std::unique_ptr<CameraLive> m_live;

    bool m_isActive = false;
    bool m_isShown = false;
    // close() ran and the screen has not been made active since.
    bool m_hasClosed = false;
    std::uint64_t m_activation = 0;
    capture::CameraJob m_job = capture::CameraJob::of(capture::CaptureMode::scan);
    bool m_showsLibraryPicker = false;
    bool m_liveScannerReady = false;
    Trailing m_lastTrailing = Trailing::Look;
    bool m_wasLiveRoute = false;
    bool m_handOverIdle = true;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
