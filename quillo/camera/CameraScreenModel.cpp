/*
 * Runs the camera screen: it owns the session and the helper models for shooting, covers, looks,
 * settings, viewfinder and live scanning, and decides who holds the camera device. Activation,
 * showing, covering and closing change a few flags, and mayRunCamera() combines them into one
 * answer that is asked again after a camera start. Ordinary modes start the camera, while live
 * modes make it stand down before the live scanner reads. Awaited work runs as tasks owned by the
 * screen, so code that resumes checks whether the model or its run is still current. For QML, the
 * state is flattened into maps that are rebuilt on each read.
 */
#include "quillo/camera/CameraScreenModel.h"

#include "quillo/camera/CameraStage.h"
#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/camera/RunOn.h"
#include "quillo/capture/DocumentDetector.h"
#include "quillo/design/ErrorText.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/FileStore.h"
#include "quillo/translate/TranslationCatalogue.h"
#include "quillo/design/QtStrings.h"
#include "quillo/navigation/ScanPreferences.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/SaveMadeFile.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"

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
using foundation::localized;
using navigation::HapticSettings;
using navigation::ScanDefaults;
using design::toQString;
using namespace std::chrono_literals;

namespace {

// True for the modes routed to live codes or live translation. In these the ordinary camera gives
// up the device, so this answer steers activation, the restart after a cover, the hand-over
// between modes and the flash control.
bool isLiveScannerMode(CaptureMode mode)
{
    const auto kind = capture::route(mode).kind;
    return kind == capture::ProcessingRoute::Kind::liveCode || kind == capture::ProcessingRoute::Kind::liveTranslate;
}

// The ids "photos" and "sign" are matched first because they name jobs rather than capture modes;
// signing, for example, runs in the scan mode. The rest is read as a mode's raw value, and an
// unknown id gives nothing, which selectJobNamed ignores.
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
    // Up to 4096 bytes are searched, so data appended after the marker is tolerated within that
    // range. A 10,000-byte file is searched from index 5,904. For an empty or one-byte file the
    // loop starts at 0 and its condition fails at once, so the result is false and no pair is read
    // past the end.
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
    // The header is judged before the decode, so an oversized picture is refused without its
    // pixels being unpacked. The sides are widened before the multiplication because the product
    // can outgrow 32 bits: 70,000 by 70,000 is 4,900,000,000, more than 4,294,967,295.
    if (!info || info->width <= 0 || info->height <= 0 || info->width > limits.maxSide ||
        info->height > limits.maxSide ||
        static_cast<std::uint64_t>(info->width) * static_cast<std::uint64_t>(info->height) > limits.maxPixels)
        return std::nullopt;
    if (info->format == imaging::ImageFormat::jpeg && !endsWithImageEnd(*data))
        return std::nullopt;
    // Only the success of the decode matters here. The decoded image is dropped and the file's
    // original bytes are returned, so the picture is not encoded again.
    if (!imaging::decodeAsStored(*data, limits))
        return std::nullopt;
    return data;
}

// Files that fail a check are left out without a message, and the others keep their order. The
// result can therefore be shorter than the input, or empty. It touches no model state, which lets
// importPicked run it on the thread pool.
std::vector<Bytes> loadPictures(const std::vector<std::filesystem::path>& files)
{
    std::vector<Bytes> loaded;
    for (const auto& file : files)
        if (auto data = loadPicture(file))
            loaded.push_back(std::move(*data));
    return loaded;
}

}  // namespace

// The session is built from m_env.services in the initializer list, so the class must declare
// m_env before m_session. In the body the order follows the needs of the parts: the covers take
// the session, and the shooting takes both.
CameraScreenModel::CameraScreenModel(CaptureMode initialMode, std::function<void()> onClose, Environment environment,
                                     QObject* parent)
    : QObject(parent), m_initialMode(initialMode), m_onClose(std::move(onClose)), m_env(std::move(environment)),
      m_session(std::make_unique<CaptureSessionModel>(m_env.services)), m_screenID(foundation::Uuid::random())
{
    auto& camera = m_env.camera;
    const auto haptics = [this](Haptic kind) { haptic(kind); };
    m_covers = std::make_unique<CameraCovers>(*m_session, coverMakers(), this);
    // The shooting part receives mayRunCamera() as a callback and not as a value, because the
    // answer changes with each activation, cover and close.
    m_shooting = std::make_unique<CameraShooting>(
        CameraShooting::Environment{camera, *m_session, *m_covers, m_env.services.detector, m_env.clock, haptics,
                                    [this] { return mayRunCamera(); }},
        this);
    m_looks = std::make_unique<CameraLooks>(*m_session, m_env.defaults, haptics, this);
    m_settings = std::make_unique<CameraSettings>(camera, *m_session, m_env.defaults, haptics, this);
    m_viewfinder = std::make_unique<CameraViewfinder>(camera, *m_session, m_env.clock, this);
    // The live scanner's callbacks go through a QPointer, so a code or picture delivered after the
    // model is gone is ignored.
    QPointer self(this);
    m_live = std::make_unique<CameraLive>(
        CameraLive::Environment{camera, *m_session, m_env.defaults, m_env.clock,
                                m_env.catalogue ? *m_env.catalogue : translate::TranslationCatalogue::shared(),
                                [self](const capture::ScannedCode& code) {
                                    if (self)
                                        self->codeFound(code);
                                },
                                [self](const imaging::Image& image) {
                                    if (self)
                                        self->spawn(self->keepLiveCapture(image));
                                }},
        this);
    m_wasLiveRoute = usesLiveScanner();
    if (!m_env.readCode)
        m_env.readCode = [](Bytes data) { return capture::CodeScannerView::codes(std::move(data)); };
    // The first value to compare with. It needs the session and the camera, both of which exist by
    // now.
    m_lastTrailing = trailingControl();

    connect(&camera, &ScreenCamera::settingsChanged, this, &CameraScreenModel::trailingControlChanged);
    connect(&camera, &ScreenCamera::statusChanged, this, &CameraScreenModel::statusChanged);
    connect(m_session.get(), &CaptureSessionModel::modeChanged, this, &CameraScreenModel::onModeChanged);
    // Pages, mode and settings can change without changing the control derived from them, so the
    // signal goes out only when the result differs. Going from one page to two, for instance,
    // leaves it at Finish and emits nothing.
    const auto refreshTrailing = [this] {
        const Trailing now = trailingControl();
        if (now != m_lastTrailing) {
            m_lastTrailing = now;
            emit trailingControlChanged();
        }
    };
    connect(m_session.get(), &CaptureSessionModel::pagesChanged, this, refreshTrailing);
    // The camera's settingsChanged is forwarded above without a comparison. This keeps the
    // remembered value in step with such signals, or the next refresh would compare with an
    // outdated one.
    connect(this, &CameraScreenModel::trailingControlChanged, this, [this] { m_lastTrailing = trailingControl(); });
    connect(this, &CameraScreenModel::modeChanged, this, refreshTrailing);
    connect(m_settings.get(), &CameraSettings::settingsChanged, this, refreshTrailing);
    connect(m_covers.get(), &CameraCovers::isCoveredChanged, this, &CameraScreenModel::onCoverChanged);

    // What the chrome shows follows the mode, the card, the camera and the session's options.
    connect(this, &CameraScreenModel::modeChanged, this, &CameraScreenModel::chromeChanged);
    connect(m_viewfinder.get(), &CameraViewfinder::cardQuadChanged, this, &CameraScreenModel::chromeChanged);
    connect(m_viewfinder.get(), &CameraViewfinder::frameGuideChanged, this, &CameraScreenModel::chromeChanged);
    connect(m_settings.get(), &CameraSettings::settingsChanged, this, &CameraScreenModel::chromeChanged);
    // One loop can serve these signals because their member pointers have the same type. A signal
    // with other parameters would not fit the list and needs its own connect.
    for (auto signal : {&CameraShooting::cardSidesChanged, &CameraShooting::capturedSidesChanged,
                        &CameraShooting::retakingSideChanged, &CameraShooting::isProcessingCaptureChanged})
        connect(m_shooting.get(), signal, this, &CameraScreenModel::chromeChanged);
    for (auto signal : {&CaptureSessionModel::pagesChanged, &CaptureSessionModel::cardTemplateChanged,
                        &CaptureSessionModel::bookOptionsChanged, &CaptureSessionModel::isBatchEnabledChanged,
                        &CaptureSessionModel::timestampPlaceChanged, &CaptureSessionModel::timestampPositionChanged,
                        &CaptureSessionModel::isWorkingChanged})
        connect(m_session.get(), signal, this, &CameraScreenModel::chromeChanged);
    connect(&camera, &ScreenCamera::statusChanged, this, &CameraScreenModel::chromeChanged);
    // The ready flag signals only when it flips. Code that changes another condition of the
    // scanner, such as being shown or active, has to call refreshLiveScanner itself.
    connect(this, &CameraScreenModel::liveScannerReadyChanged, this, &CameraScreenModel::refreshLiveScanner);
}

// This has to happen in the body, while the live scanner, the environment and the tasks still
// exist. The device is released by both users first, then the remaining tasks are cancelled.
CameraScreenModel::~CameraScreenModel()
{
    m_live->read({});
    m_env.camera.stop(m_screenID);
    m_tasks.cancelAll();
}

// Builds the factories handed to the covers. They run long after this function has returned, so
// the factories and the callbacks they pass on check the QPointer on each call. What they create
// gets the parent passed in; a null result means there is no cover to show.
CameraCovers::Makers CameraScreenModel::coverMakers()
{
    QPointer self(this);
    CameraCovers::Makers makers;
    makers.review = [self](QObject* parent) -> CaptureReviewRouter* {
        if (!self)
            return nullptr;
        return new CaptureReviewRouter(
            *self->m_session,
            [self] {
                if (!self)
                    return;
                // Lowering the cover makes onCoverChanged ask for a camera restart. The close()
                // right after it sets m_hasClosed, so that restart either does not begin or stops
                // the camera again once its start returns.
                self->m_covers->setShowsReview(false);
                self->close();
            },
            self->m_env.review, {}, true, parent);
    };
    makers.cardReview = [self](QObject* parent) -> CardSheetReviewModel* {
        if (!self)
            return nullptr;
        CardSheetReviewModel::Callbacks callbacks{
            [self](int side) {
                if (!self)
                    return;
                // The side is noted before the review goes down, so the camera screen that
                // reappears already knows which side to take again.
                self->m_shooting->setRetakingSide(side);
                self->m_covers->setShowsCardReview(false);
            },
            [self](std::filesystem::path sheet) {
                if (!self)
                    return;
                self->m_covers->setShowsCardReview(false);
                self->spawn(self->saveCardSheet(std::move(sheet)));
            },
            [self] {
                if (!self)
                    return;
                self->m_covers->setShowsCardReview(false);
                // Dropping the sides makes the card start over from its first side.
                self->m_shooting->setCapturedSides({});
            },
            [self](int index, Bytes side) {
                // The sides may have been emptied since the review was built, so the index is
                // checked against the present count. With two sides captured, 0 and 1 pass and 2
                // is dropped.
                if (!self || index < 0 || index >= self->m_shooting->capturedSideCount())
                    return;
                // A copy is edited and set back whole, so the replacement passes through the same
                // setter as a fresh capture.
                auto sides = self->m_shooting->capturedSides();
                sides[static_cast<std::size_t>(index)] = std::move(side);
                self->m_shooting->setCapturedSides(std::move(sides));
            }};
        return new CardSheetReviewModel(self->m_session->cardTemplate(), self->m_shooting->capturedSides(),
                                        std::move(callbacks), self->m_env.services, self->m_env.services.now, parent);
    };
    makers.arrival = [self](const storage::StoredDocument& document, QObject* parent) -> QObject* {
        if (!self || !self->m_env.review.makeArrival)
            return nullptr;
        return self->m_env.review.makeArrival(document,
                                              [self] {
                                                  if (!self)
                                                      return;
                                                  self->m_covers->setArrivedDocument(std::nullopt);
                                                  self->close();
                                              },
                                              parent);
    };
    return makers;
}

QObject* CameraScreenModel::sessionObject() const { return m_session.get(); }
QObject* CameraScreenModel::cameraObject() const { return m_env.camera.viewObject(); }
// Ties a task to the screen: the destructor cancels what is still in m_tasks. Work that has to
// outlive the screen is detached instead, as in importPDF.
void CameraScreenModel::spawn(concurrency::Task<void> task) { m_tasks.spawn(std::move(task)); }

void CameraScreenModel::haptic(Haptic kind) const
{
    // The setting is read for each haptic, so switching it off takes effect at once.
    if (HapticSettings::isEnabled(m_env.defaults))
        CaptureFeedback::shared().play(kind);
}

// Lifecycle ---------------------------------------------------------------------

void CameraScreenModel::setActive(bool active)
{
    // m_activation goes up with each run of activate(). Once one has run, a repeated value is
    // ignored; before that even a repeated value passes, so the first call does its work whatever
    // it says.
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

// All four conditions must hold together. Because each can change during an awaited camera start,
// the callers ask again when the start returns.
bool CameraScreenModel::mayRunCamera() const
{
    return m_isActive && m_isShown && !m_hasClosed && !m_covers->isCovered();
}

// Each run takes a number and compares it after waiting. If the screen is activated as run 1 and
// deactivated as run 2 while the camera is still starting, run 1 resumes, finds 1 is not 2, and
// leaves the camera to run 2.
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
    // If this changes the mode, onLiveRouteChanged runs at once. It finds the route equal to
    // m_wasLiveRoute and spawns no second hand-over beside the one below.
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
        // The scanner is marked ready only after the camera has stood down, since the two cannot
        // hold the device together.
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
    // This comes last, so a slow place lookup holds up neither the camera nor the scanner. A place
    // that is already set is kept.
    if (mode == CaptureMode::timestamp && !m_session->timestampPlace()) {
        auto place = co_await m_env.services.placeName();
        m_session->setTimestampPlace(std::move(place));
    }
}

void CameraScreenModel::appeared()
{
    m_isShown = true;
    refreshLiveScanner();
    // A reveal that is already under way or done is not started again.
    if (m_viewfinder->reveal() != 0)
        return;
    spawn([](CameraScreenModel* self) -> concurrency::Task<void> {
        try {
            // A view bound to the reveal sees 0 for 40 ms before it goes to 1. Cancellation ends
            // only the wait; the reveal is set either way, so the viewfinder does not stay hidden.
            co_await self->m_env.clock.sleep(40ms);
        } catch (const concurrency::CancellationError&) {
        }
        self->m_viewfinder->setReveal(1);
    }(this));
}

void CameraScreenModel::disappeared()
{
    // The flag goes first, because refreshLiveScanner below reads it to decide that scanning must
    // end.
    m_isShown = false;
    m_env.camera.stop(m_screenID);
    refreshLiveScanner();
    // Without this reset the next appeared() would return early and show no reveal.
    m_viewfinder->setReveal(0);
}

// Gives the session the look it starts with in this mode. The first five modes take the saved
// filter, the same five for which CameraLooks saves one. The others end with an empty preset, so
// the shown look falls back to the mode's own default. A look picked for a whiteboard thus lasts
// until defaults are applied again.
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
// The view's cases are the capture layer's, one for one.
static_assert(int(CameraScreenModel::Mode::Scan) == int(capture::CaptureMode::scan));
static_assert(int(CameraScreenModel::Mode::IDCard) == int(capture::CaptureMode::idCard));
static_assert(int(CameraScreenModel::Mode::Passport) == int(capture::CaptureMode::passport));
static_assert(int(CameraScreenModel::Mode::Book) == int(capture::CaptureMode::book));
static_assert(int(CameraScreenModel::Mode::Whiteboard) == int(capture::CaptureMode::whiteboard));
static_assert(int(CameraScreenModel::Mode::Slides) == int(capture::CaptureMode::slides));
static_assert(int(CameraScreenModel::Mode::ExtractText) == int(capture::CaptureMode::extractText));
static_assert(int(CameraScreenModel::Mode::IDPhoto) == int(capture::CaptureMode::idPhoto));
static_assert(int(CameraScreenModel::Mode::Timestamp) == int(capture::CaptureMode::timestamp));
static_assert(int(CameraScreenModel::Mode::QRCode) == int(capture::CaptureMode::qrCode));
static_assert(int(CameraScreenModel::Mode::Translate) == int(capture::CaptureMode::translate));
static_assert(int(CameraScreenModel::Mode::MegaScan) == int(capture::CaptureMode::megaScan));
// The pairs above cannot notice a thirteenth capture mode that has no case in Mode, but this count
// can. modeValue() converts by number alone, so such a mode would otherwise reach the view as a
// value without a name.
static_assert(capture::kAllCaptureModes.size() == 12);
// status() also converts by number, so the same pairing is checked for the camera's states.
static_assert(int(CameraScreenModel::Status::Failed) == int(capture::CameraStatus::Kind::failed));
static_assert(int(CameraScreenModel::Status::Idle) == int(capture::CameraStatus::Kind::idle));
static_assert(int(CameraScreenModel::Status::Configuring) == int(capture::CameraStatus::Kind::configuring));
static_assert(int(CameraScreenModel::Status::Running) == int(capture::CameraStatus::Kind::running));
static_assert(int(CameraScreenModel::Status::Denied) == int(capture::CameraStatus::Kind::denied));
static_assert(int(CameraScreenModel::Status::Unavailable) == int(capture::CameraStatus::Kind::unavailable));

CameraScreenModel::Mode CameraScreenModel::modeValue() const { return static_cast<Mode>(m_session->mode()); }
QString CameraScreenModel::modeTitle() const { return QString::fromStdString(capture::title(m_session->mode())); }

QVariantList CameraScreenModel::strip() const
{
    QVariantList items;
    // The ids come back from the view through selectJobNamed, so each has to be one that jobFromID
    // understands. Only the title is put in capitals.
    for (const auto& job : CameraJob::stripOrder())
        items.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(job.id())},
                                 {QStringLiteral("title"), QString::fromStdString(job.title()).toUpper()}});
    return items;
}

CameraScreenModel::Status CameraScreenModel::status() const { return static_cast<Status>(m_env.camera.status().kind); }
QString CameraScreenModel::statusMessage() const { return QString::fromStdString(m_env.camera.status().message); }

void CameraScreenModel::setJob(CameraJob job)
{
    if (m_job == job)
        return;
    m_job = job;
    emit jobChanged();
}

void CameraScreenModel::setShowsLibraryPicker(bool shows)
{
    if (m_showsLibraryPicker == shows)
        return;
    m_showsLibraryPicker = shows;
    emit showsLibraryPickerChanged();
}

// The signal is connected to refreshLiveScanner, so setting the flag can start or end live reading
// before this call returns.
void CameraScreenModel::setLiveScannerReady(bool ready)
{
    if (m_liveScannerReady == ready)
        return;
    m_liveScannerReady = ready;
    emit liveScannerReadyChanged();
}

// Derived -----------------------------------------------------------------------

bool CameraScreenModel::usesLiveScanner() const { return isLiveScannerMode(m_session->mode()); }

// The first match wins. Once a page is taken, Finish shows in any mode. With no pages, a live mode
// gets the flash if there is a torch; after that, document modes get the look and the others
// nothing.
CameraScreenModel::Trailing CameraScreenModel::trailingControl() const
{
    if (m_session->pageCount() > 0)
        return Trailing::Finish;
    if (m_env.camera.isTorchAvailable() && usesLiveScanner())
        return Trailing::Flash;
    if (!CaptureSessionModel::isDocumentMode(m_session->mode()))
        return Trailing::Empty;
    return Trailing::Look;
}

// Shots -------------------------------------------------------------------------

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
    // Picks beyond the maximum are dropped from the end, so the earliest ones stay.
    if (files.size() > kMaximumPicks)
        files.resize(kMaximumPicks);
    setShowsLibraryPicker(false);
    QPointer self(this);
    // Reading and decoding are slow and run on the pool. Between the two hops only local variables
    // may be used; the model and the QPointer belong to the main thread and are touched again
    // after the second hop.
    co_await concurrency::on(concurrency::ThreadPool::shared());
    std::vector<Bytes> loaded = loadPictures(files);
    co_await concurrency::on(concurrency::MainExecutor::shared());
    if (!self || loaded.empty())
        co_return;
    // Outside the QR code mode all loaded pictures become pages in one step and the review opens.
    // In that mode they add no pages and are only searched for a code.
    if (m_session->mode() != CaptureMode::qrCode) {
        co_await m_session->addPages(std::move(loaded));
        if (self)
            m_covers->setShowsReview(true);
        co_return;
    }
    // Pictures are searched one after another and the first code ends the search, so later ones
    // are not read. The error after the loop appears only when none of them held a code.
    for (auto& image : loaded) {
        auto code = co_await m_env.readCode(std::move(image));
        if (!self)
            co_return;
        if (code) {
            m_session->setScannedCode(code->payload);
            m_covers->setScannedCode(std::move(*code));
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

// Switches the screen to another job without a new activation. Sign and photos return early with
// their own setup; the other jobs go on to set the expected shape, detection, default look, lens
// and camera side for their mode.
void CameraScreenModel::selectJob(const CameraJob& job)
{
    haptic(Haptic::selection);
    auto& camera = m_env.camera;
    setJob(job);
    m_settings->setShowsQualityPicker(false);
    if (const auto mode = job.captureMode()) {
        m_session->setMode(*mode);
        // Batch is set anew with each mode: on for books, off for the rest. A switch made by hand
        // does not carry over to the next job.
        m_session->setBatchEnabled(*mode == CaptureMode::book);
    }
    if (job.kind == CameraJob::Kind::sign) {
        // Detection pauses and its stability starts again while the mode and the expected shape
        // change, so a page found for the previous job does not count for this one. It is switched
        // on again once both are set.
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
        // Detection stays off while the picker is up. Choosing a job of another kind sets it anew.
        camera.setDetectionEnabled(false);
        camera.resetStability();
        setShowsLibraryPicker(true);
        return;
    }
    const CaptureMode mode = job.captureModeValue;
    camera.setExpectedQuadAspect(jobQuadAspect(mode, m_session->cardTemplate()));
    // Choosing the ID card job again starts the card over: sides already taken and a pending
    // retake are both dropped.
    if (mode == CaptureMode::idCard) {
        camera.setDetectionEnabled(true);
        m_shooting->setCapturedSides({});
        m_shooting->setRetakingSide(std::nullopt);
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
    // Passing false for the modes other than ID photo brings the rear camera back after a
    // portrait. The lambda takes its values as parameters because these live in the coroutine's
    // frame, while captures would vanish with the temporary lambda at the first suspension.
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
    // The route goes first, so a view that reacts to modeChanged already sees the scanner marked
    // as not ready when the device changes hands.
    onLiveRouteChanged();
    emit modeChanged();
}

// Hand-offs ---------------------------------------------------------------------

void CameraScreenModel::onCoverChanged()
{
    // Stopping takes effect at once, but coming back needs an awaited start and therefore a task.
    if (m_covers->isCovered())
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
    // The router's mode is touched only if one is set, so closing a screen that was not opened
    // through the router leaves it alone.
    if (auto* router = m_env.review.router; router && router->cameraMode())
        router->setCameraMode(std::nullopt);
    // A handler given at construction takes the place of the environment's dismiss; the two do not
    // both run.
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
    // The document is named after the file without its last extension, so "Card.pdf" is stored as
    // "Card".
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
    // This raises the arrival cover, and the screen closes when that cover reports that it is
    // finished.
    m_covers->setArrivedDocument(std::move(*saved.document));
}

void CameraScreenModel::codeFound(const capture::ScannedCode& code)
{
    // The scanner can report again while a code stays in view. As long as one is held by the
    // covers, further ones are dropped, so neither the shown code nor the haptic repeats.
    if (m_covers->scannedCode())
        return;
    m_covers->setScannedCode(code);
    m_session->setScannedCode(code.payload);
    haptic(Haptic::success);
}

// Rows, menu and sheet ----------------------------------------------------------

void CameraScreenModel::toggleTorch()
{
    m_env.camera.setTorchOn(!m_env.camera.isTorchOn());
    haptic(Haptic::selection);
}

void CameraScreenModel::switchCamera()
{
    spawn([](ScreenCamera& c) -> concurrency::Task<void> { co_await c.useFrontCamera(!c.usesFrontCamera()); }(
        m_env.camera));
    haptic(Haptic::selection);
}

// Chrome ------------------------------------------------------------------------

namespace {


QVariantMap railChoice(const RailChoice& choice)
{
    QStringList options;
    for (const auto& option : choice.options)
        options.append(design::toQString(option));
    return {{QStringLiteral("options"), options}, {QStringLiteral("selection"), choice.selection}};
}

QString pageRowItemName(PageRowItem item)
{
    // Leaving out a default label lets the compiler warn when a new item has no name. The empty
    // string after the switch covers values outside the enum.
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


}  // namespace

// Builds the whole map on each read and caches nothing. A view reads it again only on
// chromeChanged, so a value added here also needs its source signal connected to chromeChanged in
// the constructor.
QVariantMap CameraScreenModel::chrome() const
{
    const CaptureMode mode = m_session->mode();
    const CardTemplate card = m_session->cardTemplate();
    QVariantMap c;

    QVariantList templates;
    for (const CardTemplate t : capture::kAllCardTemplates)
        templates.append(QVariantMap{{QStringLiteral("raw"), toQString(capture::rawValue(t))},
                                     {QStringLiteral("title"), design::toQString(capture::title(t))},
                                     {QStringLiteral("selected"), t == card}});
    c.insert(QStringLiteral("templates"), templates);
    c.insert(QStringLiteral("cardHint"), design::toQString(cardHint(m_shooting->cardSides(), m_shooting->retakingSide(), m_shooting->capturedSideCount())).toUpper());
    const auto label = cardSizeLabel(mode, card);
    // Missing texts go out as empty strings and a missing badge as not found, so the keys are
    // there in every state.
    c.insert(QStringLiteral("cardSizeLabel"), label ? design::toQString(*label) : QString());
    const auto badge = cardBadge(mode, m_env.camera.detectedQuad().has_value());
    c.insert(QStringLiteral("cardBadge"), badge ? design::toQString(badge->text) : QString());
    c.insert(QStringLiteral("cardFound"), badge && badge->found);

    const double zoom = m_env.camera.zoom(), maximum = m_env.camera.maximumZoom();
    QVariantList stops;
    for (const double step : zoomStops(maximum))
        stops.append(QVariantMap{{QStringLiteral("step"), step},
                                 {QStringLiteral("label"), design::toQString(zoomStopLabel(step))},
                                 {QStringLiteral("selected"), isZoomStopSelected(zoom, step)}});
    c.insert(QStringLiteral("zoomStops"), stops);
    c.insert(QStringLiteral("showsZoomStops"), showsZoomStops(mode, frameGuideSpec(mode, card).has_value(), maximum));

    const int pages = m_session->pageCount();
    QStringList items;
    // The row's options are offered only before the first page; afterwards the list is empty.
    if (pages == 0)
        for (const PageRowItem item : pageRowItems(mode, m_session->bookSplitsSpread()))
            items.append(pageRowItemName(item));
    c.insert(QStringLiteral("pageRowItems"), items);
    c.insert(QStringLiteral("pageCountText"), design::toQString(pageCountText(pages)));
    c.insert(QStringLiteral("cardSidesChoice"), railChoice(cardSidesChoice(m_shooting->cardSides())));
    c.insert(QStringLiteral("bookChoice"), railChoice(bookChoice(m_session->bookSplitsSpread())));
    c.insert(QStringLiteral("batchChoice"), railChoice(batchChoice(m_session->isBatchEnabled())));
    const bool horizontal = m_session->bookSplitHorizontal(), reversed = m_session->bookRightToLeft();
    c.insert(QStringLiteral("bookSplitsSpread"), m_session->bookSplitsSpread());
    c.insert(QStringLiteral("bookHorizontal"), horizontal);
    c.insert(QStringLiteral("bookReversed"), reversed);
    c.insert(QStringLiteral("bookSplitSymbol"), design::toQString(bookSplitSymbol(horizontal)));
    c.insert(QStringLiteral("bookSplitHint"), design::toQString(bookSplitHint(horizontal)));
    c.insert(QStringLiteral("bookOrderLabel"), design::toQString(bookOrderLabel(reversed)));
    c.insert(QStringLiteral("bookOrderHint"), design::toQString(bookOrderHint(reversed)));

    c.insert(QStringLiteral("stripCountText"), design::toQString(stripCountText(pages)));
    // The check on the count is required, because back() on an empty list of pages is undefined.
    c.insert(QStringLiteral("lastStrip"), pages > 0 ? m_session->pages().back()->shownImage() : QString());
    c.insert(QStringLiteral("megaCaptureLabel"), design::toQString(megaCaptureLabel(pages)));
    // A strip can be taken only while the camera runs and the session is not still working on the
    // one before.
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
    // An empty map tells the view that this status needs no panel.
    if (!panel)
        return {};
    return {{QStringLiteral("symbol"), design::toQString(panel->symbol)},
            {QStringLiteral("title"), design::toQString(panel->title)},
            {QStringLiteral("message"), design::toQString(panel->message)}};
}

QVariantMap CameraScreenModel::timestampRows() const
{
    // The time is taken at the moment of the call, so the rows move on only when they are read
    // again. An unknown place becomes an empty text.
    const auto texts = timestampTexts(m_env.services.now(), m_session->timestampPlace());
    return {{QStringLiteral("header"), design::toQString(texts.header)},
            {QStringLiteral("time"), design::toQString(texts.time)},
            {QStringLiteral("date"), design::toQString(texts.date)},
            {QStringLiteral("place"), texts.place ? design::toQString(*texts.place) : QString()}};
}

// Chrome actions ----------------------------------------------------------------

void CameraScreenModel::selectCardTemplate(CardTemplate card)
{
    m_session->setCardTemplate(card);
    // The expected shape follows the template, or detection would go on looking for the shape of
    // the previous card.
    m_env.camera.setExpectedQuadAspect(cardTemplateAspect(card));
    haptic(Haptic::selection);
}

void CameraScreenModel::selectCardTemplateNamed(const QString& raw)
{
    // A raw value without a template is ignored, and the current card stays.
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
    // The rail counts from 0 and the sides from 1: index 0 means one side, index 1 means two.
    m_shooting->setCardSides(index + 1);
    haptic(Haptic::selection);
}

void CameraScreenModel::chooseBookSplitting(int index)
{
    // Index 1 stands for splitting; any other index turns it off. The batch choice reads its index
    // in the same way.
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
    // The router and the clock are taken out before close(), since the screen may be gone
    // afterwards. The clock is held by reference, so it has to live longer than the wait below.
    QPointer<navigation::ToolRouter> router = m_env.review.router;
    auto& clock = m_env.clock;
    close();
    if (!router)
        return;
    // The router's call outlives the screen that closed.
    concurrency::detach([](QPointer<navigation::ToolRouter> r, concurrency::Clock& c) -> concurrency::Task<void> {
        try {
            // The wait gives the closing screen time to leave. If it is cancelled, the import
            // still opens.
            co_await c.sleep(260ms);
        } catch (const concurrency::CancellationError&) {
        }
        if (r)
            r->perform(navigation::ToolAction::importFiles());
    }(router, clock), &concurrency::MainExecutor::shared());
}

void CameraScreenModel::dropTimestamp(double dx, double dy, double width, double height)
{
    // The drag is applied to the stored position, so each drop continues from where the last one
    // ended.
    const QPointF now = m_session->timestampPosition();
    const Point dropped = droppedTimestampPosition({now.x(), now.y()}, dx, dy, width, height);
    m_session->setTimestampPosition({dropped.x, dropped.y});
    haptic(Haptic::selection);
}

// Live scanners -----------------------------------------------------------------

void CameraScreenModel::onLiveRouteChanged()
{
    // Only a change between live and ordinary modes moves the device. From scan to QR code the
    // route flips and a hand-over follows; from QR code to translate it stays live and only the
    // kind of scanning changes.
    const bool live = usesLiveScanner();
    if (live == m_wasLiveRoute) {
        // QR code and translate keep the device: one scanner goes before the other comes.
        refreshLiveScanner();
        return;
    }
    m_wasLiveRoute = live;
    setLiveScannerReady(false);
    // A hand-over already running checks the route again after each step and picks up this change
    // itself.
    if (m_handOverIdle)
        spawn(handOver());
}

concurrency::Task<void> CameraScreenModel::handOver()
{
    // One hand-over at a time: a route that changed while the camera stood
    // down or started is handed over again, so the end state is the route's.
    m_handOverIdle = false;
    QPointer self(this);
    // Empty until a route has been applied, and an empty optional equals neither true nor false,
    // so the loop does at least one pass. If the user goes from scan to QR code and back during
    // the stand-down, the first pass ends with true applied, the second starts the camera, and the
    // third finds the route unchanged and leaves.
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
        // The route counts as applied even when the camera was not allowed to start; a later
        // activation or the end of a cover starts it then.
        applied = live;
    }
    m_handOverIdle = true;
    if (*applied)
        setLiveScannerReady(true);
    else if (!mayRunCamera())
        m_env.camera.stop(m_screenID);
}

void CameraScreenModel::refreshLiveScanner()
{
    // The live scanner is the camera of its mode: it reads only while the
    // screen is active and shown, as the camera runs only then.
    std::string wanted;
    // While a hand-over runs the ready flag is false, so reading does not begin before the camera
    // has given up the device.
    const bool reads = m_liveScannerReady && m_isActive && m_isShown && !m_hasClosed;
    if (reads && m_session->mode() == CaptureMode::qrCode)
        wanted = "code";
    else if (reads && m_session->mode() == CaptureMode::translate)
        wanted = "text";
    // Starting, ending and switching take the same path: a change from QR code to translate turns
    // the request from "code" into "text" in one call.
    m_live->read(wanted);
}

concurrency::Task<void> CameraScreenModel::keepLiveCapture(imaging::Image image)
{
    // The flag doubles as a lock: a capture that arrives while another is being kept is dropped.
    // Every way out with the model still alive has to clear it, or no further capture would be
    // taken.
    if (m_shooting->isProcessingCapture())
        co_return;
    m_shooting->setProcessingCapture(true);
    QPointer self(this);
    // Encoding runs on the pool. Capturing by reference works because the result is awaited here,
    // and the coroutine's frame keeps the image until the work is done.
    auto jpeg = co_await runOn(concurrency::ThreadPool::shared(), [&] { return imaging::encodeJPEG(image, 0.9); });
    if (!self)
        co_return;
    if (!jpeg) {
        m_shooting->setProcessingCapture(false);
        co_return;
    }
    std::optional<storage::StoredDocument> document;
    try {
        const auto still = m_env.services.files.temporaryURL("live-translate", "jpg");
        m_env.services.writeImage(still, *jpeg);
        // The JPEG just made goes onto the page as it is, not encoded a second time.
        const pdf::ImageToPDFConfig config{pdf::PDFPageSizing::fitImage(), 0, 1.0};
        const std::string name = "Translate";
        std::vector<std::filesystem::path> images{still};
        const auto made = co_await m_env.services.engine.makePDF(std::move(images), config, name);
        document = co_await m_env.review.store.importFile(made, name, true);
    } catch (const std::exception& error) {
        // The exception may come out of an await during which the model went away, so that is
        // checked before the error is shown and the flag cleared.
        if (self) {
            m_session->setErrorMessage(design::userMessage(error));
            m_shooting->setProcessingCapture(false);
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
        // The kept page is the translation's input only: the translation,
        // which keeps its picture, replaces it once saved.
        router->setFlowDocument(std::move(document), true);
        // The document is set before the flow, so the translation finds its input when it opens.
        router->setFlow(navigation::ToolFlowKind::translate);
    }
    // Cleared last, so no second capture is accepted while the screen is still leaving.
    if (self)
        m_shooting->setProcessingCapture(false);
}

}  // namespace quillo::camera
