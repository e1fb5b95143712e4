/*
 * Works out the one cover to present from the router's fields and two of its own, the editor pick
 * and the image import. Router signals end in routeMayHaveChanged, which compares the present
 * state with what was last announced and emits only on a difference. Editor requests that name a
 * document and pending images are first moved out of the router into this object's state or tasks.
 * Closing a cover clears just the field behind it, so the next one in precedence can show.
 */
#include "quillo/app/ToolRoutes.h"

#include "quillo/design/QtStrings.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Log.h"

#include <QFile>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace quillo::app {

namespace {

const foundation::Logger& toolRoutesLog()
{
    static const foundation::Logger logger("ToolRoutes");
    return logger;
}

// Goes by the name alone, in either case: "Scan.PDF" counts, a PDF without the extension does not.
// The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
// which it does not accept.
bool isPDF(const std::filesystem::path& location)
{
    std::string extension = location.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".pdf";
}

// The cover's name in the log.
std::string_view logName(ToolRoutes::Route route)
{
    switch (route) {
    case ToolRoutes::NoRoute: return "nothing";
    case ToolRoutes::NetworkShare: return "networkShare";
    case ToolRoutes::Camera: return "camera";
    case ToolRoutes::Flow: return "flow";
    case ToolRoutes::Merge: return "merge";
    case ToolRoutes::EditorPicker: return "editorPicker";
    case ToolRoutes::Editor: return "editor";
    case ToolRoutes::Document: return "document";
    case ToolRoutes::ImageReview: return "imageReview";
    }
    return "nothing";
}

}  // namespace

// A null clock means the system clock. The store may be null too, and importFiles checks for that.
ToolRoutes::ToolRoutes(navigation::ToolRouter& router, storage::DocumentStore* store, PageReview review,
                       concurrency::Clock* clock, QObject* parent)
    : QObject(parent), m_router(router), m_store(store), m_review(std::move(review)),
      m_clock(clock ? *clock : concurrency::Clock::system())
{
    const auto changed = [this] { routeMayHaveChanged(); };
    connect(&router, &navigation::ToolRouter::showsNetworkShareChanged, this, changed);
    // The scan return is cleared before the route is announced, so listeners to routeChanged no
    // longer find it.
    connect(&router, &navigation::ToolRouter::cameraModeChanged, this, [this] {
        // A scan abandoned in the camera returns nowhere.
        if (!m_router.cameraMode())
            m_router.setScanReturn(std::nullopt);
        routeMayHaveChanged();
    });
    connect(&router, &navigation::ToolRouter::flowChanged, this, changed);
    connect(&router, &navigation::ToolRouter::showsMergeChanged, this, changed);
    connect(&router, &navigation::ToolRouter::editorRequestChanged, this, [this] { watchEditorRequest(); });
    connect(&router, &navigation::ToolRouter::openRequestChanged, this, changed);
    connect(&router, &navigation::ToolRouter::pendingImagesChanged, this, [this] { watchPendingImages(); });
}

ToolRoutes::~ToolRoutes() = default;

// route() asks this rather than the router, so a request that already names its document never
// counts as the picker, even in the moment before watchEditorRequest takes it over.
std::optional<navigation::EditorRequest> ToolRoutes::pickerRequest() const
{
    const auto& request = m_router.editorRequest();
    if (request && !request->document)
        return request;
    return std::nullopt;
}

void ToolRoutes::watchEditorRequest()
{
    // A copy, because the router's own request is cleared before this one is stored as the pick.
    const auto request = m_router.editorRequest();
    if (request && request->document) {
        // A request that names its document opens the editor directly.
        m_router.setEditorRequest(std::nullopt);
        setEditorPick(request);
    }
    routeMayHaveChanged();
}

void ToolRoutes::watchPendingImages()
{
    // Also ends the nested call if emptying the list below signals again.
    if (m_router.pendingImages().isEmpty())
        return;
    // The list is copied out before the router's is cleared, so a batch is handed to the review
    // once.
    const QList<QByteArray> images = m_router.pendingImages();
    m_router.setPendingImages({});
    m_tasks.spawn(reviewImages(images));
}

void ToolRoutes::setEditorPick(std::optional<navigation::EditorRequest> request)
{
    if (m_editorPick == request)
        return;
    m_editorPick = std::move(request);
    routeMayHaveChanged();
}

void ToolRoutes::setImageImport(std::optional<ImageImport> batch)
{
    m_imageImport = std::move(batch);
    routeMayHaveChanged();
}

// The order of the tests is the precedence. With a merge and an editor pick both set this gives
// Merge, and Editor only after the merge is closed; lower covers keep their state while they wait.
ToolRoutes::Route ToolRoutes::route() const
{
    if (m_router.showsNetworkShare())
        return NetworkShare;
    if (m_router.cameraMode())
        return Camera;
    if (m_router.flowKind())
        return Flow;
    if (m_router.showsMerge())
        return Merge;
    if (pickerRequest())
        return EditorPicker;
    if (m_editorPick)
        return Editor;
    if (m_router.openRequest())
        return Document;
    if (m_imageImport)
        return ImageReview;
    return NoRoute;
}

QString ToolRoutes::routeDetail() const
{
    // The optionals are dereferenced without a check because route() has just tested the same
    // fields; a change to its conditions has to be matched here. A split flow gives "split", a
    // review of three pages "3".
    switch (route()) {
    case Camera: return design::toQString(capture::rawValue(*m_router.cameraMode()));
    case Flow: return design::toQString(rawValue(*m_router.flowKind()));
    case EditorPicker: return design::toQString(rawValue(pickerRequest()->tool));
    case Editor:
        return design::toQString(rawValue(m_editorPick->tool)) + QLatin1Char(' ') +
               QString::fromStdString(m_editorPick->document ? m_editorPick->document->name : std::string());
    case Document: return QString::fromStdString(m_router.openRequest()->name);
    case ImageReview: return QString::number(m_imageImport->pageCount);
    case NoRoute:
    case NetworkShare:
    case Merge:
        break;
    }
    return {};
}

QString ToolRoutes::pickerTool() const
{
    const auto request = pickerRequest();
    return request ? design::toQString(rawValue(request->tool)) : QString();
}

void ToolRoutes::routeMayHaveChanged()
{
    // The import key is compared as well, since a review can begin or end beneath another cover
    // and leave route and detail as they were. The last values are stored before the signal, so a
    // listener that changes the router again is compared with the new state.
    const Route current = route();
    const QString detail = routeDetail();
    if (current == m_lastRoute && detail == m_lastDetail && imageImportKey() == m_lastImageImport)
        return;
    m_lastRoute = current;
    m_lastDetail = detail;
    m_lastImageImport = imageImportKey();
    toolRoutesLog().info(current == NoRoute ? std::string("presenting nothing")
                                            : "presenting " + std::string(logName(current)) + " " + detail.toStdString());
    emit routeChanged();
}

void ToolRoutes::close()
{
    // The switch uses the route as it was on entry, so one call closes one cover even when another
    // comes up at once. For a document the open page goes with the request, so it is not left for
    // the next one.
    switch (route()) {
    case NetworkShare: m_router.setShowsNetworkShare(false); break;
    case Camera: m_router.setCameraMode(std::nullopt); break;
    case Flow: m_router.setFlow(std::nullopt); break;
    case Merge: m_router.setShowsMerge(false); break;
    case EditorPicker: m_router.setEditorRequest(std::nullopt); break;
    case Editor: setEditorPick(std::nullopt); break;
    case Document:
        m_router.setOpenRequest(std::nullopt);
        m_router.setOpenPage(std::nullopt);
        break;
    case ImageReview: setImageImport(std::nullopt); break;
    case NoRoute: break;
    }
}

void ToolRoutes::pick(const storage::StoredDocument& document)
{
    const auto request = pickerRequest();
    if (!request)
        return;
    const navigation::EditorTool tool = request->tool;
    // Set before the request is cleared, so presents() stays true through the gap in which neither
    // picker nor editor gives a route.
    m_picking = true;
    m_router.setEditorRequest(std::nullopt);
    m_tasks.spawn(concurrency::taskFrom([this, tool, document]() -> concurrency::Task<void> {
        try {
            co_await m_clock.sleep(std::chrono::milliseconds(320));
        } catch (const concurrency::CancellationError&) {
            // The editor opens all the same.
        }
        // No suspension lies between this and the new pick, so other main-thread tasks cannot run
        // between the two.
        m_picking = false;
        setEditorPick(navigation::EditorRequest{tool, document});
    }));
}

namespace {

std::vector<std::filesystem::path> localPaths(const QStringList& localFiles)
{
    std::vector<std::filesystem::path> locations;
    for (const QString& file : localFiles) {
        const QUrl url(file);
        const QString local = url.isLocalFile() ? url.toLocalFile() : file;
        locations.emplace_back(local.toStdString());
    }
    return locations;
}

// Each file read whole; one that cannot be read, or is larger than any
// camera makes, is skipped.
QList<QByteArray> readImages(const std::vector<std::filesystem::path>& locations)
{
    QList<QByteArray> contents;
    for (const auto& location : locations) {
        QFile file(QString::fromStdString(location.string()));
        // The limit is inclusive: a file of exactly kMaxImageBytes is read, one byte more is
        // skipped.
        if (!file.open(QIODevice::ReadOnly) || file.size() > ToolRoutes::kMaxImageBytes)
            continue;
        contents.append(file.readAll());
    }
    return contents;
}

}  // namespace

void ToolRoutes::importFileUrls(const QStringList& localFiles) { m_tasks.spawn(importFiles(localPaths(localFiles))); }

void ToolRoutes::importImageUrls(const QStringList& localFiles)
{
    auto locations = localPaths(localFiles);
    // The cut comes before reading, so a skipped file is not replaced by a later one: of fifteen
    // chosen with one unreadable among the first twelve, eleven go to the review.
    if (locations.size() > kMaxPickedImages)
        locations.resize(kMaxPickedImages);
    m_tasks.spawn(reviewImages(readImages(locations)));
}

concurrency::Task<void> ToolRoutes::importFiles(std::vector<std::filesystem::path> locations)
{
    std::vector<std::filesystem::path> images;
    for (const auto& location : locations) {
        // Whatever lacks the PDF extension is treated as an image and held back until the PDFs are
        // done.
        if (!isPDF(location)) {
            images.push_back(location);
            continue;
        }
        // Without a store the PDFs are passed over, but the images still get their review.
        if (!m_store)
            continue;
        try {
            co_await m_store->importExternalFile(location);
        } catch (const std::exception& error) {
            toolRoutesLog().warning(std::string("a picked PDF was not imported: ") + error.what());
        }
    }
    if (images.empty())
        co_return;
    co_await reviewImages(readImages(images));
}

concurrency::Task<void> ToolRoutes::reviewImages(QList<QByteArray> images)
{
    if (images.isEmpty())
        co_return;
    // A missing review function counts as zero pages and so ends in the message. The number is the
    // session's total afterwards, which can exceed the size of this batch.
    const std::size_t pages = m_review ? co_await m_review(std::move(images)) : 0;
    if (pages == 0) {
        m_router.setMessage(foundation::localized("toolRoutes.picturesNotRead", "Those pictures could not be read."));
        co_return;
    }
    // The fresh id makes a second review with the same page count register as a change in
    // routeMayHaveChanged.
    setImageImport(ImageImport{QUuid::createUuid().toString(QUuid::WithoutBraces), pages});
}

}  // namespace quillo::app
