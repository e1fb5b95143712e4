/*
 * Turns tool actions and finished scans into navigation state that views observe through signals.
 * The setters share one helper that stores a value and then notifies, with setOnOpenTools as the
 * exception. perform translates a tapped action into such writes; scan and resumeAfterScan form a
 * round trip around the camera, with the scan return as the memory between them.
 */
#include "quillo/navigation/ToolRouter.h"

#include "quillo/design/QtStrings.h"
#include "quillo/record/AchievementStore.h"

#include "platform/concurrency/Clock.h"

#include <chrono>

namespace quillo::navigation {

namespace {

// Stores `value` and emits `changed` only when it differs from what is there.
template <class T, class Signal>
void assign(ToolRouter* router, T& field, T value, Signal changed)
{
    // Asking for the same flow twice sends one signal, so a request can be repeated only after its
    // field has been reset.
    if (field == value)
        return;
    // Stored before the signal, so directly connected slots already read the new value.
    field = std::move(value);
    emit(router->*changed)();
}

}  // namespace

// The clock is held by reference, so one that is passed in must outlive the router.
ToolRouter::ToolRouter(UsageSink usage, concurrency::Clock* clock, QObject* parent)
    : QObject(parent),
      m_usage(usage ? std::move(usage) : UsageSink([](const record::RecordEvent& event) {
          record::AchievementStore::post(event);
      })),
      m_clock(clock ? *clock : concurrency::Clock::system())
{
}

// m_tasks is declared last and so destroyed first, while the fields its coroutines write to still
// exist.
ToolRouter::~ToolRouter() = default;

void ToolRouter::setCameraMode(std::optional<capture::CaptureMode> mode)
{
    assign(this, m_cameraMode, mode, &ToolRouter::cameraModeChanged);
}
void ToolRouter::setFlow(std::optional<ToolFlowKind> kind) { assign(this, m_flow, kind, &ToolRouter::flowChanged); }
void ToolRouter::setFlowDocument(std::optional<storage::StoredDocument> document, bool madeForTheFlow)
{
    // Set before assign, which moves the document away and whose signal lets slots read the flag.
    // Without a document the flag is false; a change of the flag alone sends no signal.
    m_flowDocumentMadeForTheFlow = document && madeForTheFlow;
    assign(this, m_flowDocument, std::move(document), &ToolRouter::flowDocumentChanged);
}
void ToolRouter::setEditorRequest(std::optional<EditorRequest> request)
{
    assign(this, m_editorRequest, std::move(request), &ToolRouter::editorRequestChanged);
}
void ToolRouter::setOpenRequest(std::optional<storage::StoredDocument> document)
{
    assign(this, m_openRequest, std::move(document), &ToolRouter::openRequestChanged);
}
void ToolRouter::setOpenPage(std::optional<int> page) { assign(this, m_openPage, page, &ToolRouter::openPageChanged); }
void ToolRouter::setShowsMerge(bool shows) { assign(this, m_showsMerge, shows, &ToolRouter::showsMergeChanged); }
void ToolRouter::setShowsNetworkShare(bool shows)
{
    assign(this, m_showsNetworkShare, shows, &ToolRouter::showsNetworkShareChanged);
}
void ToolRouter::setNetworkShareDocuments(std::vector<storage::StoredDocument> documents)
{
    assign(this, m_networkShareDocuments, std::move(documents), &ToolRouter::networkShareDocumentsChanged);
}
void ToolRouter::setImportingFiles(bool importing)
{
    assign(this, m_importingFiles, importing, &ToolRouter::isImportingFilesChanged);
}
void ToolRouter::setImportingImages(bool importing)
{
    assign(this, m_importingImages, importing, &ToolRouter::isImportingImagesChanged);
}
void ToolRouter::setPendingImages(QList<QByteArray> images)
{
    assign(this, m_pendingImages, std::move(images), &ToolRouter::pendingImagesChanged);
}
void ToolRouter::setMessage(std::optional<std::string> message)
{
    assign(this, m_message, std::move(message), &ToolRouter::messageChanged);
}
void ToolRouter::setOnOpenTools(std::function<void()> action)
{
    m_onOpenTools = std::move(action);
    emit onOpenToolsChanged();
}
void ToolRouter::setMergeDocument(std::optional<storage::StoredDocument> document)
{
    assign(this, m_mergeDocument, std::move(document), &ToolRouter::mergeDocumentChanged);
}
void ToolRouter::setScanReturn(std::optional<ScanReturn> target)
{
    assign(this, m_scanReturn, target, &ToolRouter::scanReturnChanged);
}

void ToolRouter::perform(const ToolAction& action)
{
    // The sink posts to the main executor, so the record changes only after
    // the state below is visible.
    if (const auto route = action.routeID())
        m_usage(record::RecordEvent::usedTool(*route));

    using Kind = ToolAction::Kind;
    switch (action.kind()) {
    case Kind::camera: setCameraMode(action.mode()); break;
    case Kind::flow: setFlow(action.flowKind()); break;
    // A tile names a tool but no document, unlike the request resumeAfterScan makes.
    case Kind::editor: setEditorRequest(EditorRequest{action.tool(), std::nullopt}); break;
    case Kind::unavailable: setMessage(action.text()); break;
    case Kind::merge: setShowsMerge(true); break;
    case Kind::importFiles: setImportingFiles(true); break;
    case Kind::importImages: setImportingImages(true); break;
    case Kind::openTools:
        // Calling an empty std::function would throw std::bad_function_call.
        if (m_onOpenTools)
            m_onOpenTools();
        break;
    case Kind::networkShare:
        // Emptied before the screen is requested, so documents of an earlier share do not show up
        // in this one.
        setNetworkShareDocuments({});
        setShowsNetworkShare(true);
        break;
    }
}

void ToolRouter::scan(ScanReturn returningTo)
{
    // Stored before the screens close, so slots reacting to those signals already find the way
    // back.
    setScanReturn(returningTo);
    setFlow(std::nullopt);
    setEditorRequest(std::nullopt);
    setShowsMerge(false);
    // scan returns while the wait still runs in m_tasks; the camera mode changes only afterwards.
    m_tasks.spawn(concurrency::taskFrom([this]() -> concurrency::Task<void> {
        try {
            co_await m_clock.sleep(std::chrono::milliseconds(300));
        } catch (const concurrency::CancellationError&) {
            // The camera opens all the same.
        }
        // Placed after the try block so that a finished and a cancelled wait both reach it; any
        // other exception would skip it.
        setCameraMode(capture::CaptureMode::scan);
    }));
}

void ToolRouter::resumeAfterScan(ScanReturn target, const storage::StoredDocument& document)
{
    // Cleared first so that a return is used once. `target` is a copy, so it survives this even
    // when the caller passed the router's own scanReturn().
    setScanReturn(std::nullopt);
    switch (target.kind) {
    case ScanReturn::Kind::flow:
        // The default argument also resets the made-for-the-flow flag, so the flow does not treat
        // the scan as its own to remove.
        setFlowDocument(document);
        setFlow(target.flowKind);
        break;
    case ScanReturn::Kind::editor:
        // Tool and document travel in one value, so a single signal announces both.
        setEditorRequest(EditorRequest{target.tool, document});
        break;
    case ScanReturn::Kind::merge:
        setMergeDocument(document);
        setShowsMerge(true);
        break;
    }
}

QString ToolRouter::flowName() const
{
    // No raw value is empty, so an empty string clearly means that no flow is open.
    if (!m_flow)
        return {};
    return design::toQString(rawValue(*m_flow));
}

// An empty message and no message look the same here; hasMessage tells them apart.
QString ToolRouter::messageText() const { return m_message ? QString::fromStdString(*m_message) : QString(); }

}  // namespace quillo::navigation
