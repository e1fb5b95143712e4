#include "quillo/camera/CameraScreenModel.h"

#include "quillo/camera/CameraStage.h"
#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/camera/CodeResultModel.h"
#include "quillo/camera/RunOn.h"
#include "quillo/capture/DocumentDetector.h"
#include "quillo/design/ErrorText.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/FileStore.h"
#include "quillo/translate/LiveTranslation.h"
#include "quillo/translate/TranslationCatalogue.h"
#include "quillo/navigation/QtStrings.h"
#include "quillo/navigation/ScanPreferences.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/SaveMadeFile.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/Image.h"

#include <QUrl>

#include <algorithm>
#include <chrono>

namespace quillo::camera {

using capture::CameraJob;
using capture::CameraStatus;
using capture::CaptureMode;
using capture::CardTemplate;
using capture::ScanFilter;
using foundation::localized;
using navigation::HapticSettings;
using navigation::ScanDefaults;
using navigation::ScanPatience;
using navigation::toQString;
using namespace std::chrono_literals;

namespace {

constexpr double kShutterPressedScale = 40.0 / 58;

bool isAutoCaptureMode(CaptureMode mode)
{
    return mode == CaptureMode::scan || mode == CaptureMode::book || mode == CaptureMode::whiteboard ||
           mode == CaptureMode::slides || mode == CaptureMode::extractText;
}

// The modes whose look is saved as the default of the next sessions.
bool savesDefaultLook(CaptureMode mode)
{
    return mode == CaptureMode::scan || mode == CaptureMode::idCard || mode == CaptureMode::passport ||
           mode == CaptureMode::book || mode == CaptureMode::extractText;
}

bool isLiveScannerMode(CaptureMode mode)
{
    const auto kind = capture::route(mode).kind;
    return kind == capture::ProcessingRoute::Kind::liveCode || kind == capture::ProcessingRoute::Kind::liveTranslate;
}

std::optional<CameraJob> jobFromID(const QString& id)
{
    if (id == QLatin1String("photos"))
        return CameraJob::photos();
    if (id == QLatin1String("sign"))
        return CameraJob::sign();
    if (const auto mode = capture::captureModeFromRawValue(id.toStdString()))
        return CameraJob::of(*mode);
    return std::nullopt;
}

// The decoder fills a cut-off JPEG with grey and carries on, so a picture
// whose end-of-image marker is missing from its last bytes counts as cut off.
bool endsWithImageEnd(const Bytes& data)
{
    const std::size_t tail = std::min<std::size_t>(data.size(), 4096);
    for (std::size_t i = data.size() - tail; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xD9)
            return true;
    return false;
}

// A picked file as a picture the session can take: read whole (within the
// size bound), its header within the decoder's limits, and its pixels decoded
// to the end, so that a truncated or oversized picture adds no page.
std::optional<Bytes> loadPicture(const std::filesystem::path& file)
{
    auto data = imaging::readFile(file, CameraScreenModel::kMaximumPickBytes);
    if (!data)
        return std::nullopt;
    const auto info = imaging::probe(*data);
    const imaging::DecodeLimits limits;
    if (!info || info->width <= 0 || info->height <= 0 || info->width > limits.maxSide ||
        info->height > limits.maxSide ||
        static_cast<std::uint64_t>(info->width) * static_cast<std::uint64_t>(info->height) > limits.maxPixels)
        return std::nullopt;
    if (info->format == imaging::ImageFormat::jpeg && !endsWithImageEnd(*data))
        return std::nullopt;
    if (!imaging::decodeAsStored(*data, limits))
        return std::nullopt;
    return data;
}

std::vector<Bytes> loadPictures(const std::vector<std::filesystem::path>& files)
{
    std::vector<Bytes> loaded;
    for (const auto& file : files)
        if (auto data = loadPicture(file))
            loaded.push_back(std::move(*data));
    return loaded;
}

}  // namespace

CameraScreenModel::CameraScreenModel(CaptureMode initialMode, std::function<void()> onClose, Environment environment,
                                     QObject* parent)
    : QObject(parent), m_initialMode(initialMode), m_onClose(std::move(onClose)), m_env(std::move(environment)),
      m_session(std::make_unique<CaptureSessionModel>(m_env.services)), m_screenID(foundation::Uuid::random())
{
    m_live = std::make_unique<translate::LiveTranslation>(
        m_env.catalogue ? *m_env.catalogue : translate::TranslationCatalogue::shared(), m_env.defaults, m_env.clock);
    m_wasLiveRoute = usesLiveScanner();
    if (!m_env.readCode)
        m_env.readCode = [](Bytes data) { return capture::CodeScannerView::codes(std::move(data)); };
    m_wasIDCard = m_session->mode() == CaptureMode::idCard;
    m_lastTrailing = trailingControl();
    m_canShoot = canShoot();

    auto& camera = m_env.camera;
    connect(&camera, &ScreenCamera::autoCaptureTickChanged, this, &CameraScreenModel::onAutoCaptureTick);
    connect(&camera, &ScreenCamera::detectedQuadChanged, this, &CameraScreenModel::onDetectedQuad);
    connect(&camera, &ScreenCamera::settingsChanged, this, [this] {
        emit settingsChanged();
        emit trailingControlChanged();
    });
    const auto refreshShooting = [this] {
        const bool can = canShoot();
        if (can != m_canShoot) {
            m_canShoot = can;
            emit canShootChanged();
        }
    };
    connect(&camera, &ScreenCamera::statusChanged, this, [this, refreshShooting] {
        emit statusChanged();
        refreshShooting();
    });
    connect(this, &CameraScreenModel::isShootingChanged, this, refreshShooting);
    connect(m_session.get(), &CaptureSessionModel::isWorkingChanged, this, refreshShooting);
    connect(m_session.get(), &CaptureSessionModel::modeChanged, this, &CameraScreenModel::onModeChanged);
    connect(m_session.get(), &CaptureSessionModel::cardTemplateChanged, this, &CameraScreenModel::frameGuideChanged);
    connect(m_session.get(), &CaptureSessionModel::presetFilterChanged, this, &CameraScreenModel::lookChanged);
    const auto refreshTrailing = [this] {
        const QString now = trailingControl();
        if (now != m_lastTrailing) {
            m_lastTrailing = now;
            emit trailingControlChanged();
        }
    };
    connect(m_session.get(), &CaptureSessionModel::pagesChanged, this, refreshTrailing);
    connect(this, &CameraScreenModel::trailingControlChanged, this, [this] { m_lastTrailing = trailingControl(); });
    connect(this, &CameraScreenModel::modeChanged, this, refreshTrailing);
    connect(this, &CameraScreenModel::settingsChanged, this, refreshTrailing);
    for (auto signal : {&CameraScreenModel::showsReviewChanged, &CameraScreenModel::showsCardReviewChanged,
                        &CameraScreenModel::scannedCodeChanged, &CameraScreenModel::arrivedDocumentChanged})
        connect(this, signal, this, &CameraScreenModel::onCoverChanged);

    // What the chrome shows follows the mode, the card, the camera and the session's options.
    for (auto signal : {&CameraScreenModel::modeChanged, &CameraScreenModel::cardQuadChanged,
                        &CameraScreenModel::cardSidesChanged, &CameraScreenModel::capturedSidesChanged,
                        &CameraScreenModel::settingsChanged, &CameraScreenModel::frameGuideChanged})
        connect(this, signal, this, &CameraScreenModel::chromeChanged);
    for (auto signal : {&CaptureSessionModel::pagesChanged, &CaptureSessionModel::cardTemplateChanged,
                        &CaptureSessionModel::bookOptionsChanged, &CaptureSessionModel::isBatchEnabledChanged,
                        &CaptureSessionModel::timestampPlaceChanged, &CaptureSessionModel::timestampPositionChanged,
                        &CaptureSessionModel::isWorkingChanged})
        connect(m_session.get(), signal, this, &CameraScreenModel::chromeChanged);
    connect(&camera, &ScreenCamera::statusChanged, this, &CameraScreenModel::chromeChanged);
    connect(this, &CameraScreenModel::isProcessingCaptureChanged, this, &CameraScreenModel::chromeChanged);
    for (auto signal : {&translate::LiveTranslation::itemsChanged, &translate::LiveTranslation::failureChanged,
                        &translate::LiveTranslation::targetChanged, &translate::LiveTranslation::sourceChanged})
        connect(m_live.get(), signal, this, &CameraScreenModel::liveChromeChanged);
    connect(m_live.get(), &translate::LiveTranslation::sourceChanged, this, &CameraScreenModel::onLiveSourceChanged);
    connect(this, &CameraScreenModel::liveScannerReadyChanged, this, &CameraScreenModel::refreshLiveScanner);
}

CameraScreenModel::~CameraScreenModel()
{
    stopLiveScanner();
    m_env.camera.stop(m_screenID);
    m_tasks.cancelAll();
    delete m_review.data();
    delete m_cardReview.data();
    delete m_codeResult.data();
    delete m_arrival.data();
}

QObject* CameraScreenModel::sessionObject() const { return m_session.get(); }
QObject* CameraScreenModel::cameraObject() const { return m_env.camera.viewObject(); }
QString CameraScreenModel::initialModeName() const { return toQString(capture::rawValue(m_initialMode)); }

void CameraScreenModel::spawn(concurrency::Task<void> task) { m_tasks.spawn(std::move(task)); }

void CameraScreenModel::haptic(Haptic kind) const
{
    if (HapticSettings::isEnabled(m_env.defaults))
        CaptureFeedback::shared().play(kind);
}

// Lifecycle ---------------------------------------------------------------------

void CameraScreenModel::setActive(bool active)
{
    if (m_isActive == active && m_activation > 0)
        return;
    const bool changed = m_isActive != active;
    m_isActive = active;
    // Made the screen in use again after it closed (the Scan tab chosen
    // again): it runs as it did when it first showed.
    if (active && changed)
        m_hasClosed = false;
    if (changed)
        emit isActiveChanged();
    spawn(activate());
}

bool CameraScreenModel::mayRunCamera() const { return m_isActive && m_isShown && !m_hasClosed && !isCovered(); }

concurrency::Task<void> CameraScreenModel::activate()
{
    const auto run = ++m_activation;
    if (!m_isActive) {
        m_env.camera.stop(m_screenID);
        refreshLiveScanner();
        co_return;
    }
    const CaptureMode mode = m_initialMode;
    // The activation hands the camera over for a live mode itself.
    m_wasLiveRoute = isLiveScannerMode(mode);
    m_session->setMode(mode);
    setJob(CameraJob::of(mode));
    // An activation never leaves signing on from an earlier sign job.
    m_session->setSignAfterSave(false);
    applyCaptureDefaults(mode);
    auto& camera = m_env.camera;
    camera.setExpectedQuadAspect(capture::expectedAspect(mode));
    const bool detects = capture::usesLiveDetection(mode);
    camera.setDetectionEnabled(detects);
    if (!detects)
        camera.resetStability();
    camera.setUltraWide(capture::prefersUltraWide(mode));
    if (isLiveScannerMode(mode)) {
        co_await camera.standDown(m_screenID);
        if (run == m_activation) {
            setLiveScannerReady(true);
            refreshLiveScanner();  // ready already: the scanner a hidden screen stopped comes back
        }
    } else {
        co_await camera.start(m_screenID);
        // The screen may have gone inactive, hidden or covered while the camera
        // started; a superseded run leaves the camera to the newer one.
        if (run == m_activation && !mayRunCamera())
            camera.stop(m_screenID);
    }
    if (mode == CaptureMode::timestamp && !m_session->timestampPlace()) {
        auto place = co_await m_env.services.placeName();
        m_session->setTimestampPlace(std::move(place));
    }
}

void CameraScreenModel::appeared()
{
    m_isShown = true;
    refreshLiveScanner();
    if (m_reveal != 0)
        return;
    spawn([](CameraScreenModel* self) -> concurrency::Task<void> {
        try {
            co_await self->m_env.clock.sleep(40ms);
        } catch (const concurrency::CancellationError&) {
        }
        self->setReveal(1);
    }(this));
}

void CameraScreenModel::disappeared()
{
    m_isShown = false;
    m_env.camera.stop(m_screenID);
    refreshLiveScanner();
    setReveal(0);
}

void CameraScreenModel::applyCaptureDefaults(CaptureMode mode)
{
    m_env.camera.setAutoCaptureEnabled(ScanDefaults::autoCapture(m_env.defaults));
    switch (mode) {
    case CaptureMode::scan:
    case CaptureMode::idCard:
    case CaptureMode::passport:
    case CaptureMode::book:
    case CaptureMode::extractText: m_session->setPresetFilter(ScanDefaults::defaultFilter(m_env.defaults)); break;
    case CaptureMode::whiteboard:
    case CaptureMode::slides: m_session->setPresetFilter(std::nullopt); break;
    case CaptureMode::idPhoto:
    case CaptureMode::timestamp:
    case CaptureMode::qrCode:
    case CaptureMode::translate:
    case CaptureMode::megaScan:
        if (m_session->presetFilter())
            m_session->setPresetFilter(std::nullopt);
        break;
    }
}

// State -------------------------------------------------------------------------

QString CameraScreenModel::jobID() const { return QString::fromStdString(m_job.id()); }
QString CameraScreenModel::modeName() const { return toQString(capture::rawValue(m_session->mode())); }
QString CameraScreenModel::modeTitle() const { return QString::fromStdString(capture::title(m_session->mode())); }

QVariantList CameraScreenModel::strip() const
{
    QVariantList items;
    for (const auto& job : CameraJob::stripOrder())
        items.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(job.id())},
                                 {QStringLiteral("title"), QString::fromStdString(job.title()).toUpper()}});
    return items;
}

QString CameraScreenModel::statusName() const { return toQString(capture::rawValue(m_env.camera.status().kind)); }
QString CameraScreenModel::statusMessage() const { return QString::fromStdString(m_env.camera.status().message); }

void CameraScreenModel::setJob(CameraJob job)
{
    if (m_job == job)
        return;
    m_job = job;
    emit jobChanged();
}

template <class M>
void CameraScreenModel::swapCoverModel(QPointer<M>& slot, M* made, void (CameraScreenModel::*shown)())
{
    if (!made) {
        // The hidden cover's model stays until the next one takes its place:
        // the cover's items may still read it while they go.
        emit(this->*shown)();
        return;
    }
    if (slot)
        slot->deleteLater();
    slot = made;
    emit coverModelsChanged();
    emit(this->*shown)();
}

void CameraScreenModel::setShowsReview(bool shows)
{
    if (m_showsReview == shows)
        return;
    m_showsReview = shows;
    CaptureReviewRouter* made = nullptr;
    if (shows) {
        made = new CaptureReviewRouter(
            *m_session,
            [self = QPointer(this)] {
                if (!self)
                    return;
                self->setShowsReview(false);
                self->close();
            },
            m_env.review, {}, true, this);
    }
    swapCoverModel(m_review, made, &CameraScreenModel::showsReviewChanged);
}

void CameraScreenModel::setShowsCardReview(bool shows)
{
    if (m_showsCardReview == shows)
        return;
    m_showsCardReview = shows;
    CardSheetReviewModel* made = nullptr;
    if (shows) {
        QPointer self(this);
        CardSheetReviewModel::Callbacks callbacks{
            [self](int side) {
                if (!self)
                    return;
                self->setRetakingSide(side);
                self->setShowsCardReview(false);
            },
            [self](std::filesystem::path sheet) {
                if (!self)
                    return;
                self->setShowsCardReview(false);
                self->spawn(self->saveCardSheet(std::move(sheet)));
            },
            [self] {
                if (!self)
                    return;
                self->setShowsCardReview(false);
                self->setCapturedSides({});
            },
            [self](int index, Bytes side) {
                if (!self || index < 0 || index >= self->capturedSideCount())
                    return;
                auto sides = self->m_capturedSides;
                sides[static_cast<std::size_t>(index)] = std::move(side);
                self->setCapturedSides(std::move(sides));
            }};
        made = new CardSheetReviewModel(m_session->cardTemplate(), m_capturedSides, std::move(callbacks),
                                        m_env.services, m_env.services.now, this);
    }
    swapCoverModel(m_cardReview, made, &CameraScreenModel::showsCardReviewChanged);
}

void CameraScreenModel::setShowsQualityPicker(bool shows)
{
    if (m_showsQualityPicker == shows)
        return;
    m_showsQualityPicker = shows;
    emit showsQualityPickerChanged();
}

void CameraScreenModel::setShowsLibraryPicker(bool shows)
{
    if (m_showsLibraryPicker == shows)
        return;
    m_showsLibraryPicker = shows;
    emit showsLibraryPickerChanged();
}

void CameraScreenModel::setShutter(bool flash, double scale)
{
    if (m_shutterFlash == flash && m_shutterScale == scale)
        return;
    m_shutterFlash = flash;
    m_shutterScale = scale;
    emit shutterChanged();
}

void CameraScreenModel::setProcessingCapture(bool processing)
{
    if (m_isProcessingCapture == processing)
        return;
    m_isProcessingCapture = processing;
    emit isProcessingCaptureChanged();
}

void CameraScreenModel::setShooting(bool shooting)
{
    if (m_isShooting == shooting)
        return;
    m_isShooting = shooting;
    emit isShootingChanged();
}

bool CameraScreenModel::canShoot() const
{
    return m_env.camera.status().kind == CameraStatus::Kind::running && !m_session->isWorking() && !m_isShooting;
}

void CameraScreenModel::setReveal(double reveal)
{
    if (m_reveal == reveal)
        return;
    m_reveal = reveal;
    emit revealChanged();
}

void CameraScreenModel::setShowsGrid(bool shows)
{
    if (m_showsGrid == shows)
        return;
    m_showsGrid = shows;
    emit showsGridChanged();
}

void CameraScreenModel::setCardSides(int sides)
{
    sides = std::clamp(sides, 1, 2);
    if (m_cardSides == sides)
        return;
    m_cardSides = sides;
    emit cardSidesChanged();
}

void CameraScreenModel::setCapturedSides(std::vector<Bytes> sides)
{
    if (m_capturedSides == sides)
        return;
    m_capturedSides = std::move(sides);
    emit capturedSidesChanged();
}

void CameraScreenModel::setRetakingSide(std::optional<int> side)
{
    if (m_retakingSide == side)
        return;
    m_retakingSide = side;
    emit chromeChanged();
}

void CameraScreenModel::setLiveScannerReady(bool ready)
{
    if (m_liveScannerReady == ready)
        return;
    m_liveScannerReady = ready;
    emit liveScannerReadyChanged();
}

void CameraScreenModel::setCardQuad(std::optional<capture::DetectedQuad> quad)
{
    if (m_cardQuad == quad)
        return;
    const bool hadQuad = m_cardQuad.has_value();
    m_cardQuad = quad;
    emit cardQuadChanged();
    if (hadQuad != m_cardQuad.has_value())
        emit frameGuideChanged();
}

QVariantList CameraScreenModel::cardQuadQt() const
{
    QVariantList corners;
    if (m_cardQuad)
        for (const auto& p : m_cardQuad->corners())
            corners.append(QPointF(p.x, p.y));
    return corners;
}

void CameraScreenModel::setScannedCode(std::optional<capture::ScannedCode> code)
{
    if (m_scannedCode == code)
        return;
    m_scannedCode = std::move(code);
    CodeResultModel* made = nullptr;
    if (m_scannedCode)
        made = new CodeResultModel(m_scannedCode->payload, m_scannedCode->symbology,
                                   [self = QPointer(this)] {
                                       if (self)
                                           self->dismissCode();
                                   },
                                   false, this);
    swapCoverModel(m_codeResult, made, &CameraScreenModel::scannedCodeChanged);
}

void CameraScreenModel::setArrivedDocument(std::optional<storage::StoredDocument> document)
{
    if (!document && !m_arrivedDocument)
        return;
    m_arrivedDocument = std::move(document);
    QObject* made = nullptr;
    if (m_arrivedDocument && m_env.review.makeArrival)
        made = m_env.review.makeArrival(*m_arrivedDocument,
                                        [self = QPointer(this)] {
                                            if (!self)
                                                return;
                                            self->setArrivedDocument(std::nullopt);
                                            self->close();
                                        },
                                        this);
    swapCoverModel(m_arrival, made, &CameraScreenModel::arrivedDocumentChanged);
}

QObject* CameraScreenModel::reviewObject() const { return m_review.data(); }
QObject* CameraScreenModel::cardReviewObject() const { return m_cardReview.data(); }
QObject* CameraScreenModel::codeResultObject() const { return m_codeResult.data(); }
QObject* CameraScreenModel::arrivalObject() const { return m_arrival.data(); }

// Derived -----------------------------------------------------------------------

bool CameraScreenModel::isCovered() const
{
    return m_showsReview || m_showsCardReview || m_arrivedDocument.has_value() || m_scannedCode.has_value();
}

bool CameraScreenModel::usesLiveScanner() const { return isLiveScannerMode(m_session->mode()); }

std::optional<capture::FrameGuideSpec> CameraScreenModel::frameGuideSpec() const
{
    return camera::frameGuideSpec(m_session->mode(), m_session->cardTemplate());
}

std::optional<capture::FrameGuideSpec> CameraScreenModel::drawnGuide() const
{
    // The card guide while no card is outlined, the mode's own frame
    // otherwise; the ID photo has its silhouette instead.
    const CaptureMode mode = m_session->mode();
    if (mode == CaptureMode::idCard) {
        if (m_cardQuad)
            return std::nullopt;
        return capture::FrameGuideSpec{cardGuideAspect(m_session->cardTemplate()), 0.84, false};
    }
    if (mode == CaptureMode::idPhoto || mode == CaptureMode::megaScan)
        return std::nullopt;
    return frameGuideSpec();
}

QVariantMap CameraScreenModel::frameGuideQt() const
{
    const auto spec = drawnGuide();
    if (!spec)
        return {};
    return {{QStringLiteral("aspect"), spec->aspect},
            {QStringLiteral("widthFraction"), spec->widthFraction},
            {QStringLiteral("showsFold"), spec->showsFold},
            {QStringLiteral("followsDetection"), m_session->mode() != CaptureMode::idCard}};
}

QString CameraScreenModel::shutterKind() const
{
    switch (capture::route(m_session->mode()).kind) {
    case capture::ProcessingRoute::Kind::liveTranslate: return QStringLiteral("keep");
    case capture::ProcessingRoute::Kind::liveCode: return QStringLiteral("live");
    default: return QStringLiteral("shutter");
    }
}

QString CameraScreenModel::trailingControl() const
{
    if (m_session->pageCount() > 0)
        return QStringLiteral("finish");
    if (m_env.camera.isTorchAvailable() && usesLiveScanner())
        return QStringLiteral("flash");
    if (!CaptureSessionModel::isDocumentMode(m_session->mode()))
        return QStringLiteral("empty");
    return QStringLiteral("look");
}

ScanFilter CameraScreenModel::shownLookFilter() const
{
    return m_session->presetFilter().value_or(capture::defaultFilter(m_session->mode()));
}

QString CameraScreenModel::shownLook() const { return toQString(capture::rawValue(shownLookFilter())); }
QString CameraScreenModel::shownLookTitle() const { return QString::fromStdString(capture::title(shownLookFilter())); }
QString CameraScreenModel::shownLookSymbol() const { return toQString(symbol(shownLookFilter())); }
bool CameraScreenModel::hasPresetLook() const { return m_session->presetFilter().has_value(); }
bool CameraScreenModel::showsLookSection() const { return CaptureSessionModel::isDocumentMode(m_session->mode()); }

QVariantList CameraScreenModel::lookChips() const
{
    const ScanFilter marked = shownLookFilter();
    QVariantList chips;
    for (const ScanFilter filter : CardSheetReviewModel::kFilterChoices)
        chips.append(QVariantMap{{QStringLiteral("filter"), toQString(capture::rawValue(filter))},
                                 {QStringLiteral("title"), QString::fromStdString(capture::title(filter))},
                                 {QStringLiteral("symbol"), toQString(symbol(filter))},
                                 {QStringLiteral("selected"), filter == marked}});
    return chips;
}

bool CameraScreenModel::showsCaptureModeMenu() const { return isAutoCaptureMode(m_session->mode()); }
bool CameraScreenModel::autoCapture() const { return m_env.camera.isAutoCaptureEnabled(); }

QString CameraScreenModel::patience() const
{
    return toQString(ScanPatience::current(m_env.defaults).rawValue());
}

QString CameraScreenModel::qualityName() const { return toQString(capture::rawValue(m_env.camera.quality())); }

QString CameraScreenModel::sizeLabel(const QString& quality) const
{
    const auto q = capture::cameraQualityFromRawValue(quality.toStdString());
    return q ? QString::fromStdString(capture::sizeLabel(*q, m_env.camera.sensorDimensions())) : QString();
}

QVariantMap CameraScreenModel::layoutFor(double width, double height) const
{
    const auto layout = stageLayout(width, height);
    return {{QStringLiteral("compact"), layout.compact},
            {QStringLiteral("viewfinderHeight"), layout.viewfinderHeight},
            {QStringLiteral("modeStripHeight"), layout.modeStripHeight},
            {QStringLiteral("shutterRowHeight"), layout.shutterRowHeight}};
}

QRectF CameraScreenModel::guideRect(double width, double height) const
{
    const auto spec = drawnGuide();
    if (!spec)
        return {};
    const auto r = frameGuideRect(*spec, width, height);
    return {r.x, r.y, r.width, r.height};
}

QRectF CameraScreenModel::reticleRect(double width, double height) const
{
    const auto r = codeReticleRect(width, height);
    return {r.x, r.y, r.width, r.height};
}

QRectF CameraScreenModel::zoomCapsuleFrame(double width, double height, double capsuleWidth, double capsuleHeight,
                                           double bottomInset, const QRectF& stamp) const
{
    std::optional<Rect> box;
    if (!stamp.isEmpty())
        box = Rect{stamp.x(), stamp.y(), stamp.width(), stamp.height()};
    const auto r = camera::zoomCapsuleFrame(width, height, {capsuleWidth, capsuleHeight}, bottomInset, box);
    return {r.x, r.y, r.width, r.height};
}

double CameraScreenModel::revealDiameter(double width, double height, double reveal) const
{
    return camera::revealDiameter(width, height, reveal);
}

// Shots -------------------------------------------------------------------------

concurrency::Task<void> CameraScreenModel::shoot()
{
    // One shot at a time: a second tap or a tick during a shot would make two
    // pages of one sheet, or two sides of a one-sided card.
    if (m_isShooting)
        co_return;
    setShooting(true);
    QPointer self(this);
    Bytes photo;
    try {
        photo = co_await m_env.camera.capture();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        m_session->setErrorMessage(std::string(error.what()));
        setShooting(false);
        co_return;
    }
    if (!self)
        co_return;
    haptic(Haptic::impact);
    flashShutter();
    if (m_session->mode() == CaptureMode::idCard) {
        co_await captureCardSide(std::move(photo));
        if (self)
            setShooting(false);
        co_return;
    }
    setProcessingCapture(true);
    co_await m_session->addPage(std::move(photo));
    if (!self)
        co_return;
    setProcessingCapture(false);
    setShooting(false);
    if (m_session->mode() == CaptureMode::idPhoto)
        setShowsReview(true);
}

void CameraScreenModel::flashShutter()
{
    setShutter(true, kShutterPressedScale);
    spawn([](CameraScreenModel* self) -> concurrency::Task<void> {
        try {
            co_await self->m_env.clock.sleep(90ms);
        } catch (const concurrency::CancellationError&) {
        }
        self->setShutter(false, 1);
    }(this));
}

concurrency::Task<void> CameraScreenModel::captureCardSide(Bytes photo)
{
    setProcessingCapture(true);
    QPointer self(this);
    Bytes image = co_await cardSideImage(std::move(photo), cardTemplateAspect(m_session->cardTemplate()),
                                         m_env.services.detector);
    if (!self)
        co_return;

    auto sides = m_capturedSides;
    if (m_retakingSide && *m_retakingSide >= 0 && *m_retakingSide < static_cast<int>(sides.size())) {
        sides[static_cast<std::size_t>(*m_retakingSide)] = std::move(image);
        setCapturedSides(std::move(sides));
        setRetakingSide(std::nullopt);
        setShowsCardReview(true);
    } else {
        sides.push_back(std::move(image));
        setCapturedSides(std::move(sides));
        if (capturedSideCount() >= m_cardSides)
            setShowsCardReview(true);
    }
    setProcessingCapture(false);
}

void CameraScreenModel::shootLater() { spawn(shoot()); }

void CameraScreenModel::onAutoCaptureTick()
{
    if (!m_env.camera.isAutoCaptureEnabled() || !isAutoCaptureMode(m_session->mode()))
        return;
    spawn([](CameraScreenModel* self) -> concurrency::Task<void> {
        co_await self->shoot();
        self->m_env.camera.rearmAutoCapture();
    }(this));
}

// Imports -----------------------------------------------------------------------

void CameraScreenModel::importFiles(const QStringList& urls)
{
    std::vector<std::filesystem::path> files;
    for (const QString& entry : urls) {
        const QUrl url(entry);
        files.emplace_back((url.isLocalFile() ? url.toLocalFile() : entry).toStdString());
    }
    if (!files.empty())
        spawn(importPicked(std::move(files)));
}

concurrency::Task<void> CameraScreenModel::importPicked(std::vector<std::filesystem::path> files)
{
    if (files.size() > kMaximumPicks)
        files.resize(kMaximumPicks);
    setShowsLibraryPicker(false);
    QPointer self(this);
    co_await concurrency::on(concurrency::ThreadPool::shared());
    std::vector<Bytes> loaded = loadPictures(files);
    co_await concurrency::on(concurrency::MainExecutor::shared());
    if (!self || loaded.empty())
        co_return;
    if (m_session->mode() != CaptureMode::qrCode) {
        co_await m_session->addPages(std::move(loaded));
        if (self)
            setShowsReview(true);
        co_return;
    }
    for (auto& image : loaded) {
        auto code = co_await m_env.readCode(std::move(image));
        if (!self)
            co_return;
        if (code) {
            m_session->setScannedCode(code->payload);
            setScannedCode(std::move(*code));
            haptic(Haptic::success);
            co_return;
        }
    }
    m_session->setErrorMessage(localized("camera.scanner.noCodeFoundInImage", "No code found in that image."));
}

// Jobs --------------------------------------------------------------------------

void CameraScreenModel::selectJobNamed(const QString& id)
{
    if (const auto job = jobFromID(id))
        selectJob(*job);
}

void CameraScreenModel::selectJob(const CameraJob& job)
{
    haptic(Haptic::selection);
    auto& camera = m_env.camera;
    setJob(job);
    setShowsQualityPicker(false);
    if (const auto mode = job.captureMode()) {
        m_session->setMode(*mode);
        m_session->setBatchEnabled(*mode == CaptureMode::book);
    }
    if (job.kind == CameraJob::Kind::sign) {
        camera.setDetectionEnabled(false);
        camera.resetStability();
        m_session->setMode(CaptureMode::scan);
        m_session->setSignAfterSave(true);
        camera.setExpectedQuadAspect(std::nullopt);
        camera.setDetectionEnabled(true);
        return;
    }
    // Only the sign job signs after saving.
    m_session->setSignAfterSave(false);
    if (job.kind == CameraJob::Kind::photos) {
        camera.setDetectionEnabled(false);
        camera.resetStability();
        setShowsLibraryPicker(true);
        return;
    }
    const CaptureMode mode = job.captureModeValue;
    camera.setExpectedQuadAspect(jobQuadAspect(mode, m_session->cardTemplate()));
    if (mode == CaptureMode::idCard) {
        camera.setDetectionEnabled(true);
        setCapturedSides({});
        setRetakingSide(std::nullopt);
    } else {
        const bool detects = capture::usesLiveDetection(mode);
        camera.setDetectionEnabled(detects);
        if (!detects)
            camera.resetStability();
    }
    applyCaptureDefaults(mode);
    camera.setUltraWide(capture::prefersUltraWide(mode));
    if (mode == CaptureMode::timestamp && !m_session->timestampPlace())
        lookUpPlace();
    spawn([](ScreenCamera& c, bool front) -> concurrency::Task<void> { co_await c.useFrontCamera(front); }(
        camera, mode == CaptureMode::idPhoto));
}

void CameraScreenModel::lookUpPlace()
{
    spawn([](CameraScreenModel* self) -> concurrency::Task<void> {
        auto place = co_await self->m_env.services.placeName();
        self->m_session->setTimestampPlace(std::move(place));
    }(this));
}

void CameraScreenModel::onModeChanged()
{
    onLiveRouteChanged();
    emit modeChanged();
    emit frameGuideChanged();
    emit lookChanged();
    const bool isIDCard = m_session->mode() == CaptureMode::idCard;
    if (isIDCard == m_wasIDCard)
        return;
    m_wasIDCard = isIDCard;
    if (!isIDCard) {
        m_cardQuadClear.cancel();
        m_hasCardQuadClear = false;
        setCardQuad(std::nullopt);
    }
}

void CameraScreenModel::onDetectedQuad()
{
    if (m_session->mode() != CaptureMode::idCard)
        return;
    const auto quad = m_env.camera.detectedQuad();
    if (quad) {
        m_cardQuadClear.cancel();
        m_hasCardQuadClear = false;
        setCardQuad(quad);
        return;
    }
    if (!m_cardQuad || m_hasCardQuadClear)
        return;
    // A lost card stays outlined a moment; finding it again cancels the clearing.
    m_hasCardQuadClear = true;
    m_cardQuadClear = m_tasks.spawn([](CameraScreenModel* self) -> concurrency::Task<void> {
        co_await self->m_env.clock.sleep(450ms);  // a cancelled sleep ends the task quietly
        self->setCardQuad(std::nullopt);
        self->m_hasCardQuadClear = false;
    }(this));
}

// Hand-offs ---------------------------------------------------------------------

void CameraScreenModel::onCoverChanged()
{
    const bool covered = isCovered();
    if (covered == m_wasCovered)
        return;
    m_wasCovered = covered;
    emit isCoveredChanged();
    if (covered)
        m_env.camera.stop(m_screenID);
    else
        spawn(restartAfterCover());
}

concurrency::Task<void> CameraScreenModel::restartAfterCover()
{
    QPointer self(this);
    // In a live mode the device stays with the live scanner.
    if (!mayRunCamera() || usesLiveScanner())
        co_return;
    co_await m_env.camera.start(m_screenID);
    // Covered again, or left, while the camera started: it stays off.
    if (self && !mayRunCamera())
        m_env.camera.stop(m_screenID);
}

void CameraScreenModel::close()
{
    // The screen is leaving: a restart that is still to come stays off
    // until the screen is made active again.
    m_hasClosed = true;
    m_env.camera.stop(m_screenID);
    refreshLiveScanner();
    if (auto* router = m_env.review.router; router && router->cameraMode())
        router->setCameraMode(std::nullopt);
    if (m_onClose)
        m_onClose();
    else if (m_env.dismiss)
        m_env.dismiss();
}

void CameraScreenModel::openAllTools()
{
    close();
    if (auto* router = m_env.review.router; router && router->onOpenTools())
        router->onOpenTools()();
}

concurrency::Task<void> CameraScreenModel::saveCardSheet(std::filesystem::path sheet)
{
    QPointer self(this);
    const std::string name = sheet.stem().string();
    auto saved = co_await storage::saveMadeFile(m_env.review.store, sheet, name);
    if (!self)
        co_return;
    if (!saved.document) {
        m_session->setErrorMessage(
            localized("camera.scanner.cardSheetSaveFailed", "The card sheet could not be saved."));
        co_return;
    }
    haptic(Haptic::success);
    setArrivedDocument(std::move(*saved.document));
}

void CameraScreenModel::codeFound(const capture::ScannedCode& code)
{
    if (m_scannedCode)
        return;
    setScannedCode(code);
    m_session->setScannedCode(code.payload);
    haptic(Haptic::success);
}

void CameraScreenModel::dismissCode()
{
    setScannedCode(std::nullopt);
    m_session->setScannedCode(std::nullopt);
}

// Rows, menu and sheet ----------------------------------------------------------

void CameraScreenModel::toggleTorch()
{
    m_env.camera.setTorchOn(!m_env.camera.isTorchOn());
    haptic(Haptic::selection);
}

void CameraScreenModel::openCaptureSettings()
{
    setShowsQualityPicker(true);
    haptic(Haptic::selection);
}

void CameraScreenModel::toggleCaptureSettings()
{
    setShowsQualityPicker(!m_showsQualityPicker);
    haptic(Haptic::selection);
}

void CameraScreenModel::switchCamera()
{
    spawn([](ScreenCamera& c) -> concurrency::Task<void> { co_await c.useFrontCamera(!c.usesFrontCamera()); }(
        m_env.camera));
    haptic(Haptic::selection);
}

void CameraScreenModel::undoLastStrip()
{
    if (m_session->pageCount() == 0)
        return;
    m_session->removeLastPage();
    haptic(Haptic::selection);
}

void CameraScreenModel::chooseLookFilter(ScanFilter filter)
{
    m_session->setPresetFilter(filter);
    if (savesDefaultLook(m_session->mode()))
        ScanDefaults::setDefaultFilter(m_env.defaults, filter);
    haptic(Haptic::selection);
}

void CameraScreenModel::chooseLook(const QString& filter)
{
    if (const auto f = capture::scanFilterFromRawValue(filter.toStdString()))
        chooseLookFilter(*f);
}

void CameraScreenModel::chooseAutoCapture(bool on)
{
    m_env.camera.setAutoCaptureEnabled(on);
    ScanDefaults::setAutoCapture(m_env.defaults, on);
    haptic(Haptic::selection);
}

void CameraScreenModel::choosePatience(const QString& patience)
{
    const auto level = ScanPatience::fromRawValue(patience.toStdString());
    if (!level)
        return;
    m_env.defaults.set(ScanPatience::kKey, level->rawValue());
    haptic(Haptic::selection);
    emit settingsChanged();
}

void CameraScreenModel::chooseQuality(const QString& quality)
{
    const auto q = capture::cameraQualityFromRawValue(quality.toStdString());
    if (!q)
        return;
    m_env.camera.setQuality(*q);
    haptic(Haptic::selection);
}

// Chrome ------------------------------------------------------------------------

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QVariantMap railChoice(const RailChoice& choice)
{
    QStringList options;
    for (const auto& option : choice.options)
        options.append(q(option));
    return {{QStringLiteral("options"), options}, {QStringLiteral("selection"), choice.selection}};
}

QString pageRowItemName(PageRowItem item)
{
    switch (item) {
    case PageRowItem::cardSides: return QStringLiteral("cardSides");
    case PageRowItem::bookToggle: return QStringLiteral("bookToggle");
    case PageRowItem::bookSplit: return QStringLiteral("bookSplit");
    case PageRowItem::bookOrder: return QStringLiteral("bookOrder");
    case PageRowItem::importChips: return QStringLiteral("importChips");
    case PageRowItem::spacer: return QStringLiteral("spacer");
    case PageRowItem::batchToggle: return QStringLiteral("batchToggle");
    }
    return {};
}

QVariantMap pointMap(const Point& p) { return {{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}}; }
QRectF rectOf(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

QVariantMap CameraScreenModel::chrome() const
{
    const CaptureMode mode = m_session->mode();
    const CardTemplate card = m_session->cardTemplate();
    QVariantMap c;

    QVariantList templates;
    for (const CardTemplate t : capture::kAllCardTemplates)
        templates.append(QVariantMap{{QStringLiteral("raw"), toQString(capture::rawValue(t))},
                                     {QStringLiteral("title"), q(capture::title(t))},
                                     {QStringLiteral("selected"), t == card}});
    c.insert(QStringLiteral("templates"), templates);
    c.insert(QStringLiteral("cardHint"), q(cardHint(m_cardSides, m_retakingSide, capturedSideCount())).toUpper());
    const auto label = cardSizeLabel(mode, card);
    c.insert(QStringLiteral("cardSizeLabel"), label ? q(*label) : QString());
    const auto badge = cardBadge(mode, m_env.camera.detectedQuad().has_value());
    c.insert(QStringLiteral("cardBadge"), badge ? q(badge->text) : QString());
    c.insert(QStringLiteral("cardFound"), badge && badge->found);

    const double zoom = m_env.camera.zoom(), maximum = m_env.camera.maximumZoom();
    QVariantList stops;
    for (const double step : zoomStops(maximum))
        stops.append(QVariantMap{{QStringLiteral("step"), step},
                                 {QStringLiteral("label"), q(zoomStopLabel(step))},
                                 {QStringLiteral("selected"), isZoomStopSelected(zoom, step)}});
    c.insert(QStringLiteral("zoomStops"), stops);
    c.insert(QStringLiteral("showsZoomStops"), showsZoomStops(mode, frameGuideSpec().has_value(), maximum));

    const int pages = m_session->pageCount();
    QStringList items;
    if (pages == 0)
        for (const PageRowItem item : pageRowItems(mode, m_session->bookSplitsSpread()))
            items.append(pageRowItemName(item));
    c.insert(QStringLiteral("pageRowItems"), items);
    c.insert(QStringLiteral("pageCountText"), q(pageCountText(pages)));
    c.insert(QStringLiteral("cardSidesChoice"), railChoice(cardSidesChoice(m_cardSides)));
    c.insert(QStringLiteral("bookChoice"), railChoice(bookChoice(m_session->bookSplitsSpread())));
    c.insert(QStringLiteral("batchChoice"), railChoice(batchChoice(m_session->isBatchEnabled())));
    const bool horizontal = m_session->bookSplitHorizontal(), reversed = m_session->bookRightToLeft();
    c.insert(QStringLiteral("bookSplitsSpread"), m_session->bookSplitsSpread());
    c.insert(QStringLiteral("bookHorizontal"), horizontal);
    c.insert(QStringLiteral("bookReversed"), reversed);
    c.insert(QStringLiteral("bookSplitSymbol"), q(bookSplitSymbol(horizontal)));
    c.insert(QStringLiteral("bookSplitHint"), q(bookSplitHint(horizontal)));
    c.insert(QStringLiteral("bookOrderLabel"), q(bookOrderLabel(reversed)));
    c.insert(QStringLiteral("bookOrderHint"), q(bookOrderHint(reversed)));

    c.insert(QStringLiteral("stripCountText"), q(stripCountText(pages)));
    c.insert(QStringLiteral("lastStrip"), pages > 0 ? m_session->pages().back()->shownImage() : QString());
    c.insert(QStringLiteral("megaCaptureLabel"), q(megaCaptureLabel(pages)));
    c.insert(QStringLiteral("canCaptureStrip"),
             m_env.camera.status().kind == CameraStatus::Kind::running && !m_session->isWorking());

    const QPointF position = m_session->timestampPosition();
    c.insert(QStringLiteral("timestampX"), position.x());
    c.insert(QStringLiteral("timestampY"), position.y());
    return c;
}

QVariantMap CameraScreenModel::statusPanelQt() const
{
    const auto panel = statusPanel(m_env.camera.status());
    if (!panel)
        return {};
    return {{QStringLiteral("symbol"), q(panel->symbol)},
            {QStringLiteral("title"), q(panel->title)},
            {QStringLiteral("message"), q(panel->message)}};
}

QVariantMap CameraScreenModel::liveChrome() const
{
    const auto& model = m_live->model();
    int translated = 0;
    for (const auto& item : model.items())
        if (model.translations().contains(item.transcript))
            ++translated;
    const LivePill pill = livePill(model.failure(), static_cast<int>(model.items().size()), translated);
    QString source;
    if (model.source().fixed)
        source = q(model.source().fixed->name());
    else if (model.detected())
        source = q(model.detected()->name());
    else
        source = q(localized("camera.scanner.autoLanguageFallback", "Auto"));
    const char* kind = pill.kind == LivePill::Kind::failure ? "failure"
                       : pill.kind == LivePill::Kind::status ? "status"
                                                             : "none";
    return {{QStringLiteral("source"), source},
            {QStringLiteral("target"), q(model.target().name())},
            {QStringLiteral("pill"), QString::fromLatin1(kind)},
            {QStringLiteral("pillText"), q(pill.text)},
            {QStringLiteral("spinner"), pill.spinner}};
}

QVariantMap CameraScreenModel::timestampRows() const
{
    const auto texts = timestampTexts(m_env.services.now(), m_session->timestampPlace());
    return {{QStringLiteral("header"), q(texts.header)},
            {QStringLiteral("time"), q(texts.time)},
            {QStringLiteral("date"), q(texts.date)},
            {QStringLiteral("place"), texts.place ? q(*texts.place) : QString()}};
}

QVariantMap CameraScreenModel::silhouette(double width, double height) const
{
    const auto g = portraitSilhouette(kViewfinderIDPhoto, kViewfinderReferenceHeightMM, width, height);
    QVariantList left, right;
    for (const auto& p : g.leftShoulder)
        left.append(pointMap(p));
    for (const auto& p : g.rightShoulder)
        right.append(pointMap(p));
    return {{QStringLiteral("head"), rectOf(g.head)},
            {QStringLiteral("leftShoulder"), left},
            {QStringLiteral("rightShoulder"), right}};
}

QVariantMap CameraScreenModel::bookGuide(double width, double height) const
{
    const auto g = bookSpread(m_session->bookSplitHorizontal(), m_session->bookRightToLeft(), width, height);
    QVariantList brackets;
    for (const auto& bracket : g.brackets) {
        QVariantList points;
        for (const auto& p : bracket)
            points.append(pointMap(p));
        brackets.append(QVariant(points));
    }
    return {{QStringLiteral("brackets"), brackets},
            {QStringLiteral("splitFrom"), pointMap(g.splitFrom)},
            {QStringLiteral("splitTo"), pointMap(g.splitTo)},
            {QStringLiteral("firstAt"), pointMap(g.firstLetterAt)},
            {QStringLiteral("secondAt"), pointMap(g.secondLetterAt)},
            {QStringLiteral("first"), q(g.firstLetter)},
            {QStringLiteral("second"), q(g.secondLetter)}};
}

// Chrome actions ----------------------------------------------------------------

void CameraScreenModel::selectCardTemplate(CardTemplate card)
{
    m_session->setCardTemplate(card);
    m_env.camera.setExpectedQuadAspect(cardTemplateAspect(card));
    haptic(Haptic::selection);
}

void CameraScreenModel::selectCardTemplateNamed(const QString& raw)
{
    if (const auto card = capture::cardTemplateFromRawValue(raw.toStdString()))
        selectCardTemplate(*card);
}

void CameraScreenModel::chooseZoomStop(double step)
{
    m_env.camera.setZoom(zoomStopTarget(step, m_env.camera.maximumZoom()));
    haptic(Haptic::selection);
}

void CameraScreenModel::chooseCardSides(int index)
{
    setCardSides(index + 1);
    haptic(Haptic::selection);
}

void CameraScreenModel::chooseBookSplitting(int index)
{
    m_session->setBookSplitsSpread(index == 1);
    haptic(Haptic::selection);
}

void CameraScreenModel::chooseBatch(int index)
{
    m_session->setBatchEnabled(index == 1);
    haptic(Haptic::selection);
}

void CameraScreenModel::flipBookSplit()
{
    m_session->setBookSplitHorizontal(!m_session->bookSplitHorizontal());
    haptic(Haptic::selection);
}

void CameraScreenModel::flipBookOrder()
{
    m_session->setBookRightToLeft(!m_session->bookRightToLeft());
    haptic(Haptic::selection);
}

void CameraScreenModel::importPDF()
{
    QPointer<navigation::ToolRouter> router = m_env.review.router;
    auto& clock = m_env.clock;
    close();
    if (!router)
        return;
    // The router's call outlives the screen that closed.
    concurrency::detach([](QPointer<navigation::ToolRouter> r, concurrency::Clock& c) -> concurrency::Task<void> {
        try {
            co_await c.sleep(260ms);
        } catch (const concurrency::CancellationError&) {
        }
        if (r)
            r->perform(navigation::ToolAction::importFiles());
    }(router, clock), &concurrency::MainExecutor::shared());
}

void CameraScreenModel::dropTimestamp(double dx, double dy, double width, double height)
{
    const QPointF now = m_session->timestampPosition();
    const Point dropped = droppedTimestampPosition({now.x(), now.y()}, dx, dy, width, height);
    m_session->setTimestampPosition({dropped.x, dropped.y});
    haptic(Haptic::selection);
}

void CameraScreenModel::setShowsLiveLanguages(bool shows)
{
    if (m_showsLiveLanguages == shows)
        return;
    m_showsLiveLanguages = shows;
    if (shows)
        m_live->resetQuery();
    emit showsLiveLanguagesChanged();
}

QObject* CameraScreenModel::liveObject() const { return m_live.get(); }

// Live scanners -----------------------------------------------------------------

void CameraScreenModel::onLiveRouteChanged()
{
    const bool live = usesLiveScanner();
    if (live == m_wasLiveRoute) {
        // QR code and translate keep the device: one scanner goes before the other comes.
        refreshLiveScanner();
        return;
    }
    m_wasLiveRoute = live;
    setLiveScannerReady(false);
    if (m_handOverIdle)
        spawn(handOver());
}

concurrency::Task<void> CameraScreenModel::handOver()
{
    // One hand-over at a time: a route that changed while the camera stood
    // down or started is handed over again, so the end state is the route's.
    m_handOverIdle = false;
    QPointer self(this);
    std::optional<bool> applied;
    for (;;) {
        const bool live = usesLiveScanner();
        if (applied == live)
            break;
        setLiveScannerReady(false);
        if (live)
            co_await m_env.camera.standDown(m_screenID);
        else if (mayRunCamera())
            co_await m_env.camera.start(m_screenID);
        if (!self)
            co_return;
        applied = live;
    }
    m_handOverIdle = true;
    if (*applied)
        setLiveScannerReady(true);
    else if (!mayRunCamera())
        m_env.camera.stop(m_screenID);
}

std::string CameraScreenModel::liveScannerKind() const { return m_liveKind; }

void CameraScreenModel::stopLiveScanner()
{
    if (m_liveScanner) {
        m_liveScanner->setDelegate(nullptr);
        m_liveScanner->stopScanning();
        m_liveScanner.reset();
    }
    m_codeCoordinator.reset();
    m_textCoordinator.reset();
    if (m_liveKind == "text")
        m_live->stop();
    m_liveKind.clear();
}

capture::LiveTranslateScanner CameraScreenModel::textScannerView()
{
    const auto& source = m_live->model().source();
    std::vector<std::string> languages;
    if (source.fixed)
        languages.push_back(source.fixed->code);
    QPointer self(this);
    return capture::LiveTranslateScanner{
        std::move(languages),
        [self](const std::vector<capture::LiveTextItem>& items) {
            if (self)
                self->m_live->model().ingest(items);
        },
        [self](const std::string& message) {
            if (self)
                self->m_session->setErrorMessage(message);
        },
        m_liveCapture,
        [self](const imaging::Image& image) {
            if (self)
                self->spawn(self->keepLiveCapture(image));
        }};
}

void CameraScreenModel::refreshLiveScanner()
{
    // The live scanner is the camera of its mode: it reads only while the
    // screen is active and shown, as the camera runs only then.
    std::string wanted;
    const bool reads = m_liveScannerReady && m_isActive && m_isShown && !m_hasClosed;
    if (reads && m_session->mode() == CaptureMode::qrCode)
        wanted = "code";
    else if (reads && m_session->mode() == CaptureMode::translate)
        wanted = "text";
    if (wanted == m_liveKind)
        return;
    stopLiveScanner();
    if (wanted.empty())
        return;
    auto* device = m_env.camera.device();
    if (!device) {
        m_session->setErrorMessage(std::string(wanted == "code" ? capture::CodeScannerView::kUnavailableMessage
                                                                : capture::LiveTranslateScanner::kUnavailableMessage));
        return;
    }
    QPointer self(this);
    m_liveKind = wanted;
    if (wanted == "code") {
        const capture::CodeScannerView view{
            [self](const capture::ScannedCode& code) {
                if (self)
                    self->codeFound(code);
            },
            false, false,
            [self](const std::string& message) {
                if (self)
                    self->m_session->setErrorMessage(message);
            }};
        m_codeCoordinator = view.makeCoordinator();
        m_liveScanner = view.makeScanner(*m_codeCoordinator, *device, m_env.camera.access(), m_env.clock);
        prepareLiveScanner();
        view.update(*m_liveScanner);
        return;
    }
    startTextScanner(*device);
    m_live->start();
}

void CameraScreenModel::startTextScanner(cameradevice::CameraDevice& device)
{
    if (m_liveScanner) {
        m_liveScanner->setDelegate(nullptr);
        m_liveScanner->stopScanning();
        m_liveScanner.reset();
    }
    const auto view = textScannerView();
    m_textCoordinator = view.makeCoordinator(m_env.clock);
    m_liveScanner = view.makeScanner(*m_textCoordinator, device, m_env.camera.access(), m_env.clock);
    prepareLiveScanner();
    view.update(*m_liveScanner, *m_textCoordinator);
}

void CameraScreenModel::prepareLiveScanner()
{
    // The scanner holds the device now; its frames are the preview's picture.
    m_liveScanner->setViewSize({m_liveViewWidth, m_liveViewHeight});
    m_liveScanner->setFrameObserver(m_env.camera.previewSink());
}

void CameraScreenModel::onLiveSourceChanged()
{
    // The scanner is known by the languages it reads: the same list keeps it.
    if (m_liveKind != "text" || !m_textCoordinator || !m_env.camera.device())
        return;
    if (textScannerView().recognisedLanguages == m_textCoordinator->parent().recognisedLanguages)
        return;
    startTextScanner(*m_env.camera.device());
}

void CameraScreenModel::setLiveViewSize(double width, double height)
{
    m_liveViewWidth = width;
    m_liveViewHeight = height;
    if (m_liveScanner)
        m_liveScanner->setViewSize({width, height});
}

void CameraScreenModel::requestLiveCapture()
{
    if (m_liveKind != "text" || !m_liveScanner)
        return;
    m_liveCapture = foundation::Uuid::random();
    textScannerView().update(*m_liveScanner, *m_textCoordinator);
}

concurrency::Task<void> CameraScreenModel::keepLiveCapture(imaging::Image image)
{
    if (m_isProcessingCapture)
        co_return;
    setProcessingCapture(true);
    QPointer self(this);
    auto jpeg = co_await runOn(concurrency::ThreadPool::shared(), [&] { return imaging::encodeJPEG(image, 0.9); });
    if (!self)
        co_return;
    if (!jpeg) {
        setProcessingCapture(false);
        co_return;
    }
    std::optional<storage::StoredDocument> document;
    try {
        const auto still = m_env.services.files.temporaryURL("live-translate", "jpg");
        m_env.services.writeImage(still, *jpeg);
        const pdf::ImageToPDFConfig config{pdf::PDFPageSizing::fitImage(), 0, 0.85};
        const std::string name = "Translate";
        std::vector<std::filesystem::path> images{still};
        const auto made = co_await m_env.services.engine.makePDF(std::move(images), config, name);
        document = co_await m_env.review.store.importFile(made, name, true);
    } catch (const std::exception& error) {
        if (self) {
            m_session->setErrorMessage(design::userMessage(error));
            setProcessingCapture(false);
        }
        co_return;
    }
    if (!self)
        co_return;
    haptic(Haptic::success);
    // The camera screen leaves as every other way out does, so the camera
    // stops and the router's camera is cleared before the flow opens.
    QPointer<navigation::ToolRouter> router = m_env.review.router;
    close();
    try {
        co_await m_env.clock.sleep(280ms);
    } catch (const concurrency::CancellationError&) {
    }
    if (router) {
        router->setFlowDocument(std::move(document));
        router->setFlow(navigation::ToolFlowKind::translate);
    }
    if (self)
        setProcessingCapture(false);
}

}  // namespace quillo::camera
