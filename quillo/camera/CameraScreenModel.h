#pragma once

#include "quillo/camera/CameraChrome.h"
#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureServices.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/ScreenCamera.h"
#include "quillo/camera/SessionImages.h"
#include "quillo/capture/CaptureMode.h"
#include "quillo/capture/CodeScanner.h"
#include "quillo/capture/DetectedQuad.h"
#include "quillo/capture/LiveTextScanner.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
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
class LiveTranslation;
class TranslationCatalogue;
}
namespace quillo::vision {
class DataScanner;
}

namespace quillo::camera {

class CaptureSessionModel;
class CaptureReviewRouter;
class CardSheetReviewModel;
class CodeResultModel;

// Where every scan starts: one capture session on the shared camera, set up
// for the chosen job, shooting by hand or by itself, handing finished
// captures to their review and leaving through close(). The camera runs only
// while the screen is active, shown and uncovered; every camera call carries
// the screen's owner token, so a screen that was taken over never stops the
// camera of the one that took it. Change handlers react to changes only.
// Main thread only.
class CameraScreenModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app shell")
    Q_PROPERTY(QObject* session READ sessionObject CONSTANT)
    Q_PROPERTY(QObject* camera READ cameraObject CONSTANT)
    Q_PROPERTY(QString initialMode READ initialModeName CONSTANT)
    Q_PROPERTY(bool isActive READ isActive WRITE setActive NOTIFY isActiveChanged)
    Q_PROPERTY(QString job READ jobID NOTIFY jobChanged)
    Q_PROPERTY(QString mode READ modeName NOTIFY modeChanged)
    Q_PROPERTY(QString modeTitle READ modeTitle NOTIFY modeChanged)
    Q_PROPERTY(QVariantList strip READ strip CONSTANT)
    Q_PROPERTY(QString status READ statusName NOTIFY statusChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    Q_PROPERTY(bool showsReview READ showsReview WRITE setShowsReview NOTIFY showsReviewChanged)
    Q_PROPERTY(bool showsCardReview READ showsCardReview NOTIFY showsCardReviewChanged)
    Q_PROPERTY(bool showsQualityPicker READ showsQualityPicker WRITE setShowsQualityPicker NOTIFY showsQualityPickerChanged)
    Q_PROPERTY(bool showsLibraryPicker READ showsLibraryPicker WRITE setShowsLibraryPicker NOTIFY showsLibraryPickerChanged)
    Q_PROPERTY(bool shutterFlash READ shutterFlash NOTIFY shutterChanged)
    Q_PROPERTY(double shutterScale READ shutterScale NOTIFY shutterChanged)
    Q_PROPERTY(bool isProcessingCapture READ isProcessingCapture NOTIFY isProcessingCaptureChanged)
    Q_PROPERTY(bool isShooting READ isShooting NOTIFY isShootingChanged)
    Q_PROPERTY(bool canShoot READ canShoot NOTIFY canShootChanged)
    Q_PROPERTY(double reveal READ reveal NOTIFY revealChanged)
    Q_PROPERTY(bool showsGrid READ showsGrid WRITE setShowsGrid NOTIFY showsGridChanged)
    Q_PROPERTY(int cardSides READ cardSides WRITE setCardSides NOTIFY cardSidesChanged)
    Q_PROPERTY(int capturedSideCount READ capturedSideCount NOTIFY capturedSidesChanged)
    Q_PROPERTY(bool liveScannerReady READ liveScannerReady NOTIFY liveScannerReadyChanged)
    Q_PROPERTY(bool isCovered READ isCovered NOTIFY isCoveredChanged)
    Q_PROPERTY(bool usesLiveScanner READ usesLiveScanner NOTIFY modeChanged)
    Q_PROPERTY(QVariantList cardQuad READ cardQuadQt NOTIFY cardQuadChanged)
    Q_PROPERTY(QVariantMap frameGuide READ frameGuideQt NOTIFY frameGuideChanged)
    Q_PROPERTY(QString shutterKind READ shutterKind NOTIFY modeChanged)
    Q_PROPERTY(QString trailingControl READ trailingControl NOTIFY trailingControlChanged)
    Q_PROPERTY(QString shownLook READ shownLook NOTIFY lookChanged)
    Q_PROPERTY(QString shownLookTitle READ shownLookTitle NOTIFY lookChanged)
    Q_PROPERTY(QString shownLookSymbol READ shownLookSymbol NOTIFY lookChanged)
    Q_PROPERTY(bool hasPresetLook READ hasPresetLook NOTIFY lookChanged)
    Q_PROPERTY(bool showsLookSection READ showsLookSection NOTIFY modeChanged)
    Q_PROPERTY(QVariantList lookChips READ lookChips NOTIFY lookChanged)
    Q_PROPERTY(bool showsCaptureModeMenu READ showsCaptureModeMenu NOTIFY modeChanged)
    Q_PROPERTY(bool autoCapture READ autoCapture WRITE chooseAutoCapture NOTIFY settingsChanged)
    Q_PROPERTY(QString patience READ patience WRITE choosePatience NOTIFY settingsChanged)
    Q_PROPERTY(QString quality READ qualityName WRITE chooseQuality NOTIFY settingsChanged)
    // The covers' models: each is made before its cover shows and goes only
    // after the cover has gone, so a cover never sees its model vanish.
    Q_PROPERTY(QObject* review READ reviewObject NOTIFY coverModelsChanged)
    Q_PROPERTY(QObject* cardReview READ cardReviewObject NOTIFY coverModelsChanged)
    Q_PROPERTY(QObject* codeResult READ codeResultObject NOTIFY coverModelsChanged)
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY coverModelsChanged)
    Q_PROPERTY(bool showsCodeResult READ showsCodeResult NOTIFY scannedCodeChanged)
    Q_PROPERTY(bool showsArrival READ showsArrival NOTIFY arrivedDocumentChanged)
    // The rows and chips over the viewfinder, the page row and the mega-scan
    // controls, worked out afresh on every change they follow.
    Q_PROPERTY(QVariantMap chrome READ chrome NOTIFY chromeChanged)
    Q_PROPERTY(QVariantMap statusPanel READ statusPanelQt NOTIFY statusChanged)
    Q_PROPERTY(QObject* live READ liveObject CONSTANT)
    Q_PROPERTY(QVariantMap liveChrome READ liveChrome NOTIFY liveChromeChanged)
    Q_PROPERTY(bool showsLiveLanguages READ showsLiveLanguages WRITE setShowsLiveLanguages NOTIFY showsLiveLanguagesChanged)

public:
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
    const foundation::Uuid& screenID() const { return m_screenID; }
    capture::CaptureMode initialMode() const { return m_initialMode; }
    QString initialModeName() const;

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
    QString modeName() const;
    QString modeTitle() const;
    QVariantList strip() const;
    QString statusName() const;
    QString statusMessage() const;
    bool showsReview() const { return m_showsReview; }
    void setShowsReview(bool shows);
    bool showsCardReview() const { return m_showsCardReview; }
    bool showsQualityPicker() const { return m_showsQualityPicker; }
    void setShowsQualityPicker(bool shows);
    bool showsLibraryPicker() const { return m_showsLibraryPicker; }
    void setShowsLibraryPicker(bool shows);
    bool shutterFlash() const { return m_shutterFlash; }
    double shutterScale() const { return m_shutterScale; }
    bool isProcessingCapture() const { return m_isProcessingCapture; }
    bool isShooting() const { return m_isShooting; }
    bool canShoot() const;
    double reveal() const { return m_reveal; }
    bool showsGrid() const { return m_showsGrid; }
    void setShowsGrid(bool shows);
    int cardSides() const { return m_cardSides; }
    void setCardSides(int sides);
    const std::vector<Bytes>& capturedSides() const { return m_capturedSides; }
    int capturedSideCount() const { return static_cast<int>(m_capturedSides.size()); }
    const std::optional<int>& retakingSide() const { return m_retakingSide; }
    bool liveScannerReady() const { return m_liveScannerReady; }
    const std::optional<capture::DetectedQuad>& cardQuad() const { return m_cardQuad; }
    QVariantList cardQuadQt() const;
    const std::optional<capture::ScannedCode>& scannedCode() const { return m_scannedCode; }
    const std::optional<storage::StoredDocument>& arrivedDocument() const { return m_arrivedDocument; }
    translate::LiveTranslation& live() const { return *m_live; }
    QObject* liveObject() const;
    bool showsLiveLanguages() const { return m_showsLiveLanguages; }
    void setShowsLiveLanguages(bool shows);
    // The live scanner reading the camera now: none, "code" or "text".
    std::string liveScannerKind() const;
    const std::optional<foundation::Uuid>& liveCapture() const { return m_liveCapture; }

    // --- derived ---
    bool isCovered() const;
    bool usesLiveScanner() const;
    std::optional<capture::FrameGuideSpec> frameGuideSpec() const;
    QVariantMap frameGuideQt() const;
    // "shutter", "keep" (translate) or "live" (QR code).
    QString shutterKind() const;
    // "finish", "flash", "empty" or "look".
    QString trailingControl() const;
    // The look the next page gets: the session's preset, else the mode's default.
    capture::ScanFilter shownLookFilter() const;
    QString shownLook() const;
    QString shownLookTitle() const;
    QString shownLookSymbol() const;
    bool hasPresetLook() const;
    bool showsLookSection() const;
    // The offered looks: filter, title, symbol, selected.
    QVariantList lookChips() const;
    bool showsCaptureModeMenu() const;
    bool autoCapture() const;
    QString patience() const;
    QString qualityName() const;
    QVariantMap chrome() const;
    QVariantMap statusPanelQt() const;
    QVariantMap liveChrome() const;

    // --- operations ---
    // Takes one photo into the session; returns at once while a shot is under
    // way (from the capture to the end of its processing).
    concurrency::Task<void> shoot();
    concurrency::Task<void> importPicked(std::vector<std::filesystem::path> files);
    void selectJob(const capture::CameraJob& job);
    void applyCaptureDefaults(capture::CaptureMode mode);
    void close();
    concurrency::Task<void> saveCardSheet(std::filesystem::path sheet);
    void codeFound(const capture::ScannedCode& code);
    void dismissCode();
    void chooseLookFilter(capture::ScanFilter filter);
    void selectCardTemplate(capture::CardTemplate card);
    // The live scanner's still of the translate mode: a one-page PDF in the
    // library, then the document translation flow on it.
    concurrency::Task<void> keepLiveCapture(imaging::Image image);

    Q_INVOKABLE void shootLater();
    Q_INVOKABLE void selectJobNamed(const QString& id);
    Q_INVOKABLE void closeScreen() { close(); }
    Q_INVOKABLE void openAllTools();
    Q_INVOKABLE void toggleTorch();
    Q_INVOKABLE void openCaptureSettings();
    Q_INVOKABLE void toggleCaptureSettings();
    Q_INVOKABLE void switchCamera();
    Q_INVOKABLE void finish() { setShowsReview(true); }
    Q_INVOKABLE void dismissReview() { setShowsReview(false); }
    Q_INVOKABLE void undoLastStrip();
    Q_INVOKABLE void chooseLook(const QString& filter);
    Q_INVOKABLE void chooseAutoCapture(bool on);
    Q_INVOKABLE void choosePatience(const QString& patience);
    Q_INVOKABLE void chooseQuality(const QString& quality);
    // The file chooser's pictures (file URLs or paths).
    Q_INVOKABLE void importFiles(const QStringList& urls);
    Q_INVOKABLE void dismissCodeResult() { dismissCode(); }
    Q_INVOKABLE QString sizeLabel(const QString& quality) const;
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
    Q_INVOKABLE QVariantMap silhouette(double width, double height) const;
    Q_INVOKABLE QVariantMap bookGuide(double width, double height) const;
    // The live scanners' view size, in which their items are placed.
    Q_INVOKABLE void setLiveViewSize(double width, double height);
    // The translate mode's shutter: asks the live text scanner for a still.
    Q_INVOKABLE void requestLiveCapture();
    // The stage's layout in a w × h area: compact, viewfinderHeight,
    // modeStripHeight, shutterRowHeight.
    Q_INVOKABLE QVariantMap layoutFor(double width, double height) const;
    // The frame guide of frameGuide in a w × h viewfinder (empty without one).
    Q_INVOKABLE QRectF guideRect(double width, double height) const;
    Q_INVOKABLE QRectF reticleRect(double width, double height) const;
    // The zoom capsule's place in the viewfinder, clear of the live stamp's
    // resting box (an empty box: no stamp).
    Q_INVOKABLE QRectF zoomCapsuleFrame(double width, double height, double capsuleWidth, double capsuleHeight,
                                        double bottomInset, const QRectF& stamp) const;
    Q_INVOKABLE double revealDiameter(double width, double height, double reveal) const;

    bool showsCodeResult() const { return m_scannedCode.has_value(); }
    bool showsArrival() const { return m_arrivedDocument.has_value(); }
    QObject* reviewObject() const;
    QObject* cardReviewObject() const;
    QObject* codeResultObject() const;
    QObject* arrivalObject() const;

signals:
    void isActiveChanged();
    void jobChanged();
    void modeChanged();
    void statusChanged();
    void showsReviewChanged();
    void showsCardReviewChanged();
    void showsQualityPickerChanged();
    void showsLibraryPickerChanged();
    void shutterChanged();
    void isProcessingCaptureChanged();
    void isShootingChanged();
    void canShootChanged();
    void revealChanged();
    void showsGridChanged();
    void cardSidesChanged();
    void capturedSidesChanged();
    void liveScannerReadyChanged();
    void isCoveredChanged();
    void cardQuadChanged();
    void frameGuideChanged();
    void trailingControlChanged();
    void lookChanged();
    void settingsChanged();
    void scannedCodeChanged();
    void arrivedDocumentChanged();
    void coverModelsChanged();
    void chromeChanged();
    void liveChromeChanged();
    void showsLiveLanguagesChanged();

private:
    void setJob(capture::CameraJob job);
    void setShowsCardReview(bool shows);
    void setShutter(bool flash, double scale);
    void setProcessingCapture(bool processing);
    void setShooting(bool shooting);
    void setReveal(double reveal);
    void setLiveScannerReady(bool ready);
    void setCardQuad(std::optional<capture::DetectedQuad> quad);
    void setScannedCode(std::optional<capture::ScannedCode> code);
    void setArrivedDocument(std::optional<storage::StoredDocument> document);
    void setCapturedSides(std::vector<Bytes> sides);
    void setRetakingSide(std::optional<int> side);
    void haptic(Haptic kind) const;
    void flashShutter();
    void onAutoCaptureTick();
    void onDetectedQuad();
    void onModeChanged();
    void onCoverChanged();
    void lookUpPlace();
    concurrency::Task<void> restartAfterCover();
    concurrency::Task<void> captureCardSide(Bytes photo);
    bool mayRunCamera() const;
    void onLiveRouteChanged();
    concurrency::Task<void> handOver();
    // Keeps the one live scanner the mode and the hand-over call for.
    void refreshLiveScanner();
    void stopLiveScanner();
    capture::LiveTranslateScanner textScannerView();
    // The size it maps items to and where its frames are shown.
    void prepareLiveScanner();
    // The text scanner over `device` for the current source language, in place
    // of the one before (whose coordinator goes with it).
    void startTextScanner(cameradevice::CameraDevice& device);
    // A new source language is read by a new scanner; the translation goes on.
    void onLiveSourceChanged();
    std::optional<capture::FrameGuideSpec> drawnGuide() const;
    void spawn(concurrency::Task<void> task);
    // Shows or hides a cover: its model is made before it shows and dropped after it hid.
    template <class M>
    void swapCoverModel(QPointer<M>& slot, M* made, void (CameraScreenModel::*shown)());

    capture::CaptureMode m_initialMode;
    std::function<void()> m_onClose;
    Environment m_env;
    std::unique_ptr<CaptureSessionModel> m_session;
    foundation::Uuid m_screenID;

    bool m_isActive = false;
    bool m_isShown = false;
    // close() ran and the screen has not been made active since.
    bool m_hasClosed = false;
    std::uint64_t m_activation = 0;
    capture::CameraJob m_job = capture::CameraJob::of(capture::CaptureMode::scan);
    bool m_showsReview = false;
    bool m_showsCardReview = false;
    bool m_showsQualityPicker = false;
    bool m_showsLibraryPicker = false;
    bool m_shutterFlash = false;
    double m_shutterScale = 1;
    bool m_isProcessingCapture = false;
    bool m_isShooting = false;
    bool m_canShoot = false;
    double m_reveal = 0;
    bool m_showsGrid = false;
    int m_cardSides = 1;
    std::vector<Bytes> m_capturedSides;
    std::optional<int> m_retakingSide;
    bool m_liveScannerReady = false;
    std::optional<capture::DetectedQuad> m_cardQuad;
    concurrency::TaskHandle m_cardQuadClear;
    bool m_hasCardQuadClear = false;
    std::optional<capture::ScannedCode> m_scannedCode;
    std::optional<storage::StoredDocument> m_arrivedDocument;
    bool m_wasCovered = false;
    bool m_wasIDCard = false;
    QString m_lastTrailing;
    QPointer<CaptureReviewRouter> m_review;
    QPointer<CardSheetReviewModel> m_cardReview;
    QPointer<CodeResultModel> m_codeResult;
    QPointer<QObject> m_arrival;
    bool m_wasLiveRoute = false;
    bool m_handOverIdle = true;
    std::unique_ptr<translate::LiveTranslation> m_live;
    bool m_showsLiveLanguages = false;
    std::optional<foundation::Uuid> m_liveCapture;
    double m_liveViewWidth = 0;
    double m_liveViewHeight = 0;
    // The one live scanner on the device and what receives its events.
    std::string m_liveKind;
    std::unique_ptr<capture::CodeScannerView::Coordinator> m_codeCoordinator;
    std::unique_ptr<capture::LiveTranslateScanner::Coordinator> m_textCoordinator;
    std::unique_ptr<vision::DataScanner> m_liveScanner;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
