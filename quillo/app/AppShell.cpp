/*
 * Builds the app's long-lived services and the models behind its window, and joins them with
 * callbacks. AppServices owns the document store, lock, inbox, push and configuration; AppShell
 * borrows it, so the services must outlive the shell. The shell's constructor registers the tool
 * flows, then builds the router, the routes over it, the root over both, and the library's
 * environment. Requests from the views come in through the make methods, which return a fresh
 * screen model for the QML engine to own, or null when the current route has nothing to show. Work
 * on the engine, index and thumbnail executors is drained by finishBackgroundWork.
 */
#include "quillo/app/AppShell.h"

#include "quillo/app/EditorDocumentPicker.h"
#include "quillo/app/OpenFiles.h"
#include "quillo/app/SharedInboxDraining.h"
#include "quillo/app/PushService.h"
#include "quillo/app/RootTabController.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/app/ToolRoutes.h"
#include "quillo/camera/AddPagesCamera.h"
#include "quillo/camera/CameraScreenModel.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/ControllerCamera.h"
#include "quillo/capture/ui/CameraController.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "platform/foundation/Uuid.h"
#include "platform/imaging/Image.h"
#include "platform/vision/DataScanner.h"
#include "quillo/app/ToolsScreenModel.h"
#include "quillo/editor/signature/SignatureSheetModel.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/editor/forms/FormFillFlow.h"
#include "quillo/flows/MergeFlow.h"
#include "quillo/flows/SignaturesFlow.h"
#include "quillo/flows/ToolFlowHost.h"
#include "quillo/translate/TranslateFlow.h"
#include "quillo/cloud/BuildSettings.h"
#include "quillo/cloud/OfficePreview.h"
#include "quillo/cloud/RemoteBannerModel.h"
#include "quillo/cloud/RemoteConfig.h"
#include "quillo/cloud/WordFlow.h"
#include "quillo/storage/FileStore.h"
#include "platform/net/HttpClient.h"
#include "quillo/kit/WorkOrder.h"
#include "quillo/library/DocumentLibrary.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/library/viewer/DocumentViewerModel.h"
#include "quillo/kit/arrival/MailHandoff.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/editor/DocumentEditorScreen.h"
#include "quillo/capture/PrintService.h"
#include "quillo/navigation/ScanPreferences.h"
#include "quillo/pdf/forms/FormFieldDetector.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/share/NetworkShareScreen.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/record/ReviewPrompt.h"
#include "quillo/kit/AppLock.h"
#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "quillo/library/SearchIndexer.h"
#include "quillo/storage/SharedInbox.h"
#include "quillo/storage/SignatureStore.h"
#include "quillo/storage/ThumbnailStore.h"
#include "quillo/storage/WidgetShare.h"
#include "quillo/record/RecordEvent.h"

#include "platform/analytics/Analytics.h"
#include "platform/auth/PamAuthentication.h"
#include "platform/auth/PasswordPrompt.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/review/ReviewRequester.h"

#include "quillo/cloud/BuildSettings.h"
#include "quillo/cloud/LocalConvertService.h"
#include "quillo/record/AchievementStoreModel.h"
#include "quillo/settings/RecordScreenModel.h"
#include "quillo/settings/SettingsScreenModel.h"
#include "quillo/settings/SupportSheetModel.h"
#include "quillo/storage/ThumbnailStore.h"
#include "quillo/telemetry/Telemetry.h"

#include <QBuffer>
#include <QImageReader>
#include <QLocale>
#include <QProcess>
#include <QQmlEngine>

namespace quillo::app {

namespace {

// The app's own conversion service, started at the first conversion that has
// no other service to use; it stops when the app ends.
cloud::LocalConvertService& localConvertService()
{
    // Constructed at the first call; later calls return the same object, so its address can be
    // handed out for the rest of the run.
    static cloud::LocalConvertService service(cloud::LocalConvertService::standardSettings());
    return service;
}

// The signed remote configuration of the build's service; with no service
// set in the build nothing is fetched.
class CloudRemoteConfig final : public RemoteConfigRefreshing {
public:
    CloudRemoteConfig()
        : m_config({cloud::build::kConfigBaseURL, cloud::build::kConfigVerificationKey,
                    storage::FileStore::shared().applicationSupportURL()},
                   {net::HttpClient::shared(), concurrency::Clock::system()})
    {
    }
    void refresh(bool force) override { m_config.refresh(force); }
    cloud::RemoteConfig& config() { return m_config; }

private:
    cloud::RemoteConfig m_config;
};

// The pages of a converted file, drawn by the PDF engine into the preview's
// own folder.
void drawPreviewPages(const std::filesystem::path& pdf, std::function<void(std::vector<QString>)> done)
{
    // The lambda captures nothing and takes the path and the callback as parameters, because
    // parameters are copied into the coroutine's frame. Captures would live in the lambda object,
    // which is gone once the enclosing function returns, possibly while a page is still being
    // rendered.
    auto body = [](std::filesystem::path file, std::function<void(std::vector<QString>)> finish) -> concurrency::Task<void> {
        std::vector<QString> pages;
        try {
            auto& engine = pdf::PDFEngine::shared();
            // At most 30 pages are drawn: a file of 45 pages gives 30 pictures, one of 12 gives
            // 12.
            const int count = std::min(co_await engine.pageCount(file, std::nullopt), 30);
            for (int i = 0; i < count; ++i) {
                const auto jpeg = co_await engine.renderPage(file, i, 1200);
                // The engine counts pages from 0 and the file names from 1, so index 0 is written
                // as page-1.jpg. The pictures land beside the PDF, which is why the preview needs
                // a folder of its own.
                const auto page = file.parent_path() / ("page-" + std::to_string(i + 1) + ".jpg");
                foundation::files::writeFileAtomically(page, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
                // Listed after its file is written, so a page whose write throws does not appear
                // in the result.
                pages.push_back(QString::fromStdString(page.string()));
            }
        } catch (const std::exception&) {
        }
        // Reached after a failure too, so the caller gets an answer. If the fourth page throws,
        // the first three are handed over; if the page count throws, the list is empty.
        finish(std::move(pages));
    };
    concurrency::detach(body(pdf, std::move(done)), &concurrency::MainExecutor::shared());
}

// Until the vault's password sheet is built the prompt answers as cancelled,
// so the vault stays locked rather than opening without a check.
class CancellingPasswordPrompt final : public auth::PasswordPrompt {
public:
    // A coroutine although it has nothing to wait for, because the interface hands back a task
    // that the caller awaits as it would a real prompt.
    concurrency::Task<std::optional<std::string>> askPassword(auth::PasswordRequest) override
    {
        co_return std::nullopt;
    }
};


}  // namespace

// Gives the thumbnails and the search index the one shared engine, for drawing and for text
// recognition. The constructor of AppServices calls this, and a shell needs an AppServices, so the
// hookup is done before any shell exists.
void connectLibraryToEngine()
{
    storage::ThumbnailStore::setSharedRenderer(pdf::PDFEngine::shared());
    storage::DocumentIndex::setSharedRecognizer(pdf::PDFEngine::shared());
}

void finishBackgroundWork()
{
    auto& main = concurrency::MainExecutor::shared();
    // The indexer would go on reading scans into the index; it starts again
    // at the next launch.
    storage::SearchIndexer::shared().cancel();
    // In the order work hands on: the engine's results go to the index and
    // the thumbnails, theirs to the main thread. The live scanner's last
    // analysis reads text with the recogniser's statics.
    concurrency::SerialExecutor* const executors[] = {&pdf::PDFEngine::shared().executor(),
                                                      &storage::DocumentIndex::shared().executor(),
                                                      &storage::ThumbnailStore::shared().executor()};
    // The work is over once two rounds in a row leave the main thread
    // nothing to run.
    for (int quietRounds = 0; quietRounds < 2;) {
        // The main thread's queue is emptied first because its work may queue more on the
        // executors, and again after the waits because they post their results back. Both counts
        // go into the round's total.
        std::size_t ran = main.runUntilIdle();
        for (auto* executor : executors)
            executor->waitForQueued();
        // Waited for after the three executors because the scanner keeps its work on a queue that
        // is not in the array above.
        vision::DataScanner::waitForQueuedWork();
        ran += main.runUntilIdle();
        // One quiet round is not enough: the engine is waited for before the thumbnails, so work
        // that a later executor hands back to an earlier one is caught in the next round. If three
        // rounds run 4, 0 and 0 tasks, the counter goes 0, 1, 2 and the loop ends; a task in
        // between sets it back to 0.
        quietRounds = ran == 0 ? quietRounds + 1 : 0;
    }
}

// The order of the members matters. They are built from top to bottom and later ones take
// references to earlier ones: pages and edits go into the store, the prompt into the
// authentication and that into the lock, the store into the shared inbox, the notifications and
// messaging into push. Destruction runs the other way, so a user goes before what it uses. Moving
// a member above something it refers to would have it built over an object that does not exist
// yet.
struct AppServices::Impl {
    foundation::UserDefaults& defaults = foundation::UserDefaults::standard();
    storage::QpdfPageCounter pages;
    // Until the edit store is built no document has edits to carry along.
    storage::NoEditSidecars edits;
    storage::DocumentStore store{storage::FileStore::shared(), pages, edits,
                                 [](const record::RecordEvent& event) { record::AchievementStore::post(event); }};
    CancellingPasswordPrompt prompt;
    auth::PamAuthentication authentication{prompt, concurrency::MainExecutor::shared()};
    kit::AppLock appLock{authentication};
    storage::SharedInbox sharedInbox{store};
    StorageSharedInbox inbox{sharedInbox};
    DesktopNotificationCenter notifications{defaults};
    LoggingPushMessagingClient messaging;
    // The last argument gives the language part of the locale's name, the text before the first
    // underscore: "de_DE" gives "de", and a name without an underscore comes back whole. It is
    // worked out at each call, not stored.
    PushService push{notifications, messaging, analytics::ServiceClients::system(), defaults,
                     [] { return QLocale().name().section(QLatin1Char('_'), 0, 0).toStdString(); }};
    CloudRemoteConfig remoteConfig;
    kit::DesktopMailHandoff mail;
};

AppServices::AppServices() : m_impl(std::make_unique<Impl>()) { connectLibraryToEngine(); }
// Defined here, where Impl is a complete type; the unique_ptr could not delete it from a place
// that sees just the forward declaration.
AppServices::~AppServices() = default;

// The accessors lend references into Impl, which stay good for as long as this AppServices lives.
foundation::UserDefaults& AppServices::defaults() { return m_impl->defaults; }
storage::DocumentStore& AppServices::documentStore() { return m_impl->store; }
kit::AppLock& AppServices::appLock() { return m_impl->appLock; }
SharedInboxDraining& AppServices::inbox() { return m_impl->inbox; }
PushService& AppServices::push() { return m_impl->push; }
// This and cloudConfig lend the same object under two types: the root asks for refreshes through
// the interface, while the banner model works on the configuration itself.
RemoteConfigRefreshing& AppServices::remoteConfig() { return m_impl->remoteConfig; }
cloud::RemoteConfig& AppServices::cloudConfig() { return m_impl->remoteConfig.config(); }
kit::MailHandoff& AppServices::mail() { return m_impl->mail; }

std::function<void()> AppServices::protectDocuments()
{
    // The closure holds its own copy of the file store, so it does not depend on this AppServices
    // still being there when it runs.
    return [store = storage::FileStore::shared()] { store.protectContents(); };
}

// Many callbacks built here capture the shell or a bare pointer to one of its models. The
// unique_ptr members keep those models in place, so the pointers hold while the shell lives, and a
// callback must not be called after that. The routes are given the router, and the root and the
// library's environment use both the library and the router, so those come first.
AppShell::AppShell(AppServices& services, QObject* parent)
    : QObject(parent), m_services(services),
      // Every reload republishes the home-screen widgets' snapshot.
      m_library(std::make_unique<library::DocumentLibrary>(
          services.documentStore(),
          [](const std::vector<storage::StoredDocument>& documents) { storage::WidgetShare::publish(documents); })),
      m_router(std::make_unique<navigation::ToolRouter>()),
      m_routes(std::make_unique<ToolRoutes>(*m_router, &services.documentStore(),
                                            [this](QList<QByteArray> images) { return importPhotos(std::move(images)); }))
{
    // The views of the flows of areas above the flows, which the flow host loads.
    const QUrl formView(QStringLiteral("qrc:/qt/qml/Quillo/Forms/FormFillFlowView.qml"));
    const QUrl translateView(QStringLiteral("qrc:/qt/qml/Quillo/Translate/TranslateFlowView.qml"));
    const QUrl wordView(QStringLiteral("qrc:/qt/qml/Quillo/Cloud/WordFlowView.qml"));
    // Flows are registered on the class, not on one host, so this must run before makeToolFlowHost
    // builds a host for such a kind. The builders capture nothing of the shell; what they need
    // arrives as the services and owner of the call.
    flows::ToolFlowHost::registerFlow(navigation::ToolFlowKind::fillForm, formView,
                                      [](const flows::ToolFlow::Services& s, QObject* owner) -> QObject* {
                                          return new flows::FormFillFlow(s, owner);
                                      });
    flows::ToolFlowHost::registerFlow(
        navigation::ToolFlowKind::translate, translateView, [](const flows::ToolFlow::Services& s, QObject* owner) -> QObject* {
            // The services are filled in by position, so adding or moving a field in the struct
            // means going through this list again.
            return new translate::TranslateFlow({s.library, s.store, s.lock, s.engine, s.router, s.mail, s.clock,
                                                 s.requestReviewIfDue, s.showInFolder, s.dismiss, nullptr, nullptr,
                                                 nullptr, {}},
                                                owner);
        });
    // The three Office tools share one view and one flow class and differ in the target format
    // alone: toExcel, for example, builds a WordFlow for xlsx.
    for (const auto& [kind, format] : {std::pair{navigation::ToolFlowKind::toWord, cloud::CloudConvert::Format::docx},
                                       std::pair{navigation::ToolFlowKind::toExcel, cloud::CloudConvert::Format::xlsx},
                                       std::pair{navigation::ToolFlowKind::toPowerPoint, cloud::CloudConvert::Format::pptx}}) {
        // The format is captured by value because the list that the loop variable refers to is
        // gone once the loop ends, long before a flow is built.
        flows::ToolFlowHost::registerFlow(kind, wordView, [format](const flows::ToolFlow::Services& s, QObject* owner) -> QObject* {
            cloud::WordFlow::Services flow{s.library, s.store, s.lock, s.engine, s.router, s.dismiss,
                                           [] {
                                               // The settings as they are on disk now: a service
                                               // named while the app runs is used at once.
                                               const foundation::UserDefaults now(foundation::UserDefaults::standardPath());
                                               // The last argument is evaluated before a service is
                                               // chosen, so the local service object exists from
                                               // the first time a configuration is asked for,
                                               // whichever service is picked.
                                               return cloud::currentConvertConfiguration(
                                                   now, cloud::build::kConvertBaseURL, cloud::build::kConvertAPIKey,
                                                   &localConvertService());
                                           },
                                           nullptr, nullptr, std::nullopt, {}, std::chrono::milliseconds(700), {}};
            flow.makePreview = [](const std::filesystem::path& file, QObject* previewOwner) {
                // A folder of this preview's own: the preview clears it as it starts,
                // and another preview of a file of the same name keeps its own.
                std::filesystem::path folder;
                try {
                    folder = storage::FileStore::shared().makeWorkFolder("preview");
                } catch (const std::exception&) {
                    // The folder is only named here, not made. The random part keeps two previews
                    // apart, as the work folder would have done, so a failure above does not stop
                    // the preview from being built.
                    folder = storage::FileStore::shared().workspaceURL() / ("preview-" + foundation::Uuid::random().text());
                }
                // Conversion and drawing are separate steps: the preview is given the converter,
                // and drawPreviewPages to turn the resulting PDF into pictures.
                return new cloud::OfficePreview(file, {cloud::OfficePreview::installedConverter(), folder, drawPreviewPages},
                                                previewOwner);
            };
            return new cloud::WordFlow(format, std::move(flow), owner);
        });
    }
    // The signatures tool makes a new signature on the signature sheet.
    flows::SignaturesFlow::registerSheet(
        "qrc:/qt/qml/Quillo/Signature/SignatureSheet.qml",
        [](flows::SignaturesFlow::SheetDone done, QObject* owner) -> QObject* {
            auto* sheet = new signature::SignatureSheetModel({storage::SignatureStore::shared()}, owner);
            // The sheet is also the context object of both connections, so they end with it. Each
            // lambda keeps its own copy of the callback, which is a parameter and gone when this
            // builder returns.
            QObject::connect(sheet, &signature::SignatureSheetModel::done, sheet, [done](const QByteArray& png) {
                done(std::vector<std::uint8_t>(png.begin(), png.end()));
            });
            // Cancelling still answers the flow, with no value in place of the picture's bytes, so
            // it can tell a cancelled sheet from a finished one.
            QObject::connect(sheet, &signature::SignatureSheetModel::cancelled, sheet, [done] { done(std::nullopt); });
            return sheet;
        });
    // The last callback lets the root ask the routes at that moment whether a cover is up, instead
    // of keeping a copy of that state which could go stale.
    RootTabController::Services root{*m_router,
                                     *m_library,
                                     services.inbox(),
                                     services.appLock(),
                                     services.defaults(),
                                     services.protectDocuments(),
                                     &services.push(),
                                     &services.remoteConfig(),
                                     {},
                                     [routes = m_routes.get()] { return routes->presents(); }};
    m_root = std::make_unique<RootTabController>(std::move(root));
    // Held links come once the closing cover has gone, never inside its close.
    QObject::connect(m_routes.get(), &ToolRoutes::routeChanged, m_root.get(), &RootTabController::presentationChanged,
                     Qt::QueuedConnection);
    m_tools = std::make_unique<ToolsScreenModel>(*m_router);
    // A banner link of the app's own scheme is a deep link; a web link opens
    // in the desktop's browser, never through a shell.
    m_banner = std::make_unique<cloud::RemoteBannerModel>(services.cloudConfig(), [root = m_root.get()](const std::string& url) {
        // The colon is part of the test, so a scheme that merely starts with the same letters is
        // not taken for the app's own. Other links go to the browser as one entry of an argument
        // list, so an ampersand in a query stays part of the link.
        if (url.starts_with("quillo:"))
            root->handleOpenURL(url);
        else
            QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)});
    });
    // The tools model gets a bare pointer; the banner itself stays owned by the shell.
    m_tools->setRemoteBanner(m_banner.get());
    const auto invalidateThumbnail = [](const storage::StoredDocument& document) {
        // Starts the thumbnail store's task and does not wait for it, so the caller goes on at
        // once. The lambda captures nothing, so it can be copied freely into the environment and
        // into the viewers made later.
        concurrency::detach(storage::ThumbnailStore::shared().invalidate(document));
    };
    m_libraryEnvironment = std::make_unique<library::LibraryEnvironment>(library::LibraryEnvironment::Services{
        *m_library, services.appLock(), services.defaults(),
        [router = m_router.get()](const navigation::ToolAction& action) { router->perform(action); },
        {},
        invalidateThumbnail,
        nullptr, nullptr, nullptr, nullptr, m_router.get(),
        [this, invalidateThumbnail](const storage::StoredDocument& document, std::optional<int> openingPage) -> QObject* {
            // Put together anew for each viewer that is opened. The flow services are made just to
            // take their folder callback, so that a viewer shows a file the same way the flows do.
            viewer::DocumentViewerModel::Services viewing{m_services.documentStore(),
                                                          viewer::DocumentViewerModel::engineExtraction(pdf::PDFEngine::shared()),
                                                          *m_library, m_router.get(), invalidateThumbnail,
                                                          toolFlowServices().showInFolder};
            // Editing from a viewer goes through the same makeEditor as the routes, with no tool
            // and no page chosen. The viewer's rename handler becomes the editor's
            // document-changed callback, which is how the viewer hears of a new name.
            viewing.makeEditor = [this](const storage::StoredDocument& shown,
                                        viewer::DocumentViewerModel::Services::RenameHandler renamed) {
                return makeEditor(shown, std::nullopt, std::nullopt, std::move(renamed));
            };
            return new viewer::DocumentViewerModel(document, openingPage, std::move(viewing));
        },
        QUrl(QStringLiteral("qrc:/qt/qml/Quillo/ViewerEditor.qml"))});
    // Tools routed from elsewhere switch to the Tools tab.
    m_router->setOnOpenTools([root = m_root.get()] { root->setSelection(RootTab::tools); });
    // A QObject without a parent that an invokable method returns to QML can be taken over by the
    // engine and deleted by its garbage collector. These models belong to the unique_ptr members,
    // so without this they could be deleted twice.
    for (QObject* model : {static_cast<QObject*>(m_router.get()), static_cast<QObject*>(m_routes.get()),
                           static_cast<QObject*>(m_root.get()), static_cast<QObject*>(m_tools.get()),
                           static_cast<QObject*>(m_library.get()), static_cast<QObject*>(m_libraryEnvironment.get()),
                           static_cast<QObject*>(m_banner.get())})
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    // Push belongs to AppServices, not to the shell, but it reaches QML through pushObject and
    // needs the same protection.
    QQmlEngine::setObjectOwnership(&services.push(), QQmlEngine::CppOwnership);
    // The shell keeps one record model and passes it to both the settings and the record screens,
    // so the two show the same state.
    m_record = std::make_unique<record::AchievementStoreModel>();
    QQmlEngine::setObjectOwnership(m_record.get(), QQmlEngine::CppOwnership);
}

// Defined here, where the types held by the unique_ptr members are complete and can be deleted.
AppShell::~AppShell() = default;

// These accessors lend bare pointers to the views; ownership stays where it was.
QObject* AppShell::routerObject() const { return m_router.get(); }
QObject* AppShell::routesObject() const { return m_routes.get(); }
QObject* AppShell::rootObject() const { return m_root.get(); }
QObject* AppShell::toolsObject() const { return m_tools.get(); }
QObject* AppShell::pushObject() const { return &m_services.push(); }
// This hands out the library's environment, which carries the services around the library, not the
// DocumentLibrary itself.
QObject* AppShell::libraryObject() const { return m_libraryEnvironment.get(); }
QObject* AppShell::recordObject() const { return m_record.get(); }

QObject* AppShell::makeSettingsScreen()
{
    // The lambdas below capture this local reference by reference, which binds them to the service
    // and not to the local name. They therefore still work after the method returns, for as long
    // as AppServices lives.
    PushService& push = m_services.push();
    settings::SettingsScreenModel::Services services{m_services.defaults(),
                                                     telemetry::Telemetry::shared(),
                                                     *m_record,
                                                     storage::FileStore::shared(),
                                                     storage::ThumbnailStore::shared(),
                                                     &push,
                                                     [&push] { return push.statusValue(); },
                                                     [&push] { return push.refreshStatus(); },
                                                     {},
                                                     {},
                                                     {}};
    auto* model = new settings::SettingsScreenModel(std::move(services));
    // The push service outlives the settings screens. With the model as receiver, Qt drops the
    // connection when the engine deletes the model, so a later status change does not reach a
    // deleted screen.
    connect(&push, &PushService::statusChanged, model, &settings::SettingsScreenModel::refreshNotificationRow);
    // The model has no parent and the shell keeps no pointer to it, so the engine has to delete it
    // once no view refers to it. The other screens made here follow the same rule, which is why a
    // new one is built per call.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}

QObject* AppShell::makeRecordScreen()
{
    auto* model = new settings::RecordScreenModel(*m_record, storage::FileStore::shared(), concurrency::Clock::system());
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}

QObject* AppShell::makeSupportSheet()
{
    const cloud::SupportClient::Settings support{cloud::build::kSupportBaseURL, cloud::build::kSupportAppKey,
                                                 cloud::build::kSupportMailbox};
    auto* model = new settings::SupportSheetModel(support, net::HttpClient::shared());
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}

QObject* AppShell::makeEditorPicker()
{
    const auto request = m_routes->pickerRequest();
    // With no picker requested there is no tool to pick for, and the view gets null.
    if (!request)
        return nullptr;
    // Used by both the picker and its step, so a choice made in either reaches the routes the same
    // way. It captures the routes alone and stays usable after this method returns.
    const auto pick = [routes = m_routes.get()](const storage::StoredDocument& document) { routes->pick(document); };
    auto* picker = new EditorDocumentPicker(request->tool, m_services.documentStore(), pick);
    // The flows' own picker step, with the tool's order and a scan that
    // comes back to the tool.
    kit::DocumentPickerStep::Setup setup{title(request->tool),
                                           subtitle(request->tool),
                                           std::string(symbol(request->tool)),
                                           kit::workOrder(request->tool),
                                           kit::ResultPage{},
                                           navigation::ScanReturn::editor(request->tool),
                                           [picker] { picker->setImporting(true); },
                                           pick};
    const auto services = toolFlowServices();
    // The step gets the picker as its parent and so is deleted along with it. That is what lets
    // the callbacks in the setup and the connection below hold bare pointers to the picker.
    auto* step = new kit::DocumentPickerStep(
        std::move(setup), {services.library, services.store, services.lock, services.engine, services.router}, picker);
    // The picker holds the list of documents and the step shows it; each change is copied across
    // whole.
    QObject::connect(picker, &EditorDocumentPicker::documentsChanged, step,
                     [picker, step] { step->setDocuments(picker->documents()); });
    picker->setStep(step);
    // The picker decides when the step goes, so the engine must not collect the step on its own;
    // the picker is the one given to the engine.
    QQmlEngine::setObjectOwnership(step, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(picker, QQmlEngine::JavaScriptOwnership);
    return picker;
}

flows::ToolFlow::Services AppShell::toolFlowServices() const
{
    // A new bundle per call, filled by position, whose pointers and references lead to the shared
    // objects. Callers may change their copy, as makeMergeFlow does with the dismiss callback; the
    // one set here clears the router's flow. The folder callback opens the parent folder: for
    // docs/scan.pdf that is docs.
    return {*m_library,
            m_services.documentStore(),
            m_services.appLock(),
            pdf::PDFEngine::shared(),
            m_router.get(),
            &m_services.mail(),
            nullptr,
            [] { record::ReviewPrompt::shared().requestIfDue([] { review::ReviewRequester::system().requestReview(); }); },
            [](const std::filesystem::path& file) {
                // The folder, in the desktop's file manager; never through a shell.
                QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(file.parent_path().string())});
            },
            [router = m_router.get()] { router->setFlow(std::nullopt); }};
}

// Takes the pictures by value so that they live in the coroutine's frame, whatever the caller does
// with its list meanwhile. The result is the number of pages in the new session, 0 when no picture
// could be read.
concurrency::Task<std::size_t> AppShell::importPhotos(QList<QByteArray> images)
{
    // Photos keep their look: a picked picture is not a scan to clean up.
    auto session = std::make_unique<camera::CaptureSessionModel>();
    // Set before a page is added, so the whole import starts out with the original look.
    session->setPresetFilter(capture::ScanFilter::original);
    std::vector<camera::Bytes> readable;
    for (const QByteArray& data : images) {
        camera::Bytes bytes(data.begin(), data.end());
        // Pictures that cannot be read are left out without an error and the rest keep their
        // order: of five with one unreadable, four go on.
        if (imaging::probe(bytes))  // every picture that can be read becomes a page
            readable.push_back(std::move(bytes));
    }
    // The pointer is taken before the move, which leaves the local unique_ptr empty. Storing the
    // session in the member destroys that of the previous import and lets makePhotoReview find the
    // new one.
    auto* owned = session.get();
    m_photoSession = std::move(session);
    co_await owned->addPages(std::move(readable));
    co_return static_cast<std::size_t>(owned->pageCount());
}

camera::DocumentReviewModel::Environment AppShell::reviewEnvironment() const
{
    // Copied into the arrival callback below, because that runs when a document is finished, long
    // after this local has gone.
    const auto flow = toolFlowServices();
    return {m_services.documentStore(),
            m_router.get(),
            nullptr,
            [flow](storage::StoredDocument document, std::function<void()> onClose, QObject* parent) -> QObject* {
                kit::ArrivalScreen::Services services{flow.store, flow.engine, flow.router, flow.mail, flow.clock,
                                                          flow.requestReviewIfDue, flow.showInFolder};
                return new kit::ArrivalScreen(std::move(document), 0, std::move(onClose), std::move(services),
                                                  parent);
            },
            {},
            flow.showInFolder,
            flow.requestReviewIfDue};
}

QObject* AppShell::makePhotoReview()
{
    // A review needs the session of an earlier importPhotos; before the first import there is none
    // and the view gets null.
    if (!m_photoSession)
        return nullptr;
    // The review is given the session by reference while the shell goes on owning it, so the
    // session has to stay in place as long as the review is in use.
    auto* review = new camera::DocumentReviewModel(*m_photoSession, camera::DocumentReviewModel::PageSource::photos,
                                                   [routes = m_routes.get()] { routes->close(); },
                                                   reviewEnvironment());
    QQmlEngine::setObjectOwnership(review, QQmlEngine::JavaScriptOwnership);
    return review;
}

QObject* AppShell::makeCameraScreen(const QString& mode, bool inScanTab)
{
    // Made when the first camera screen is opened and kept from then on, so later screens work on
    // the same camera object.
    if (!m_camera)
        m_camera = std::make_unique<camera::ControllerCamera>(capture::CameraController::shared());
    std::function<void()> onClose;
    // In the Scan tab there is no cover to close, so closing goes to the root. Elsewhere the
    // function stays empty, and the routes' close in the environment is the way out.
    if (inScanTab)
        onClose = [root = m_root.get()] { root->closeScanTab(); };
    camera::CameraScreenModel::Environment environment{*m_camera,
                                                       camera::CaptureServices::shared(),
                                                       reviewEnvironment(),
                                                       m_services.defaults(),
                                                       concurrency::Clock::system(),
                                                       [routes = m_routes.get()] { routes->close(); },
                                                       {}};
    // A mode text that matches no capture mode falls back to scan, so a wrong string from the view
    // still opens a working screen.
    auto* screen = new camera::CameraScreenModel(
        capture::captureModeFromRawValue(mode.toStdString()).value_or(capture::CaptureMode::scan), std::move(onClose),
        std::move(environment));
    QQmlEngine::setObjectOwnership(screen, QQmlEngine::JavaScriptOwnership);
    return screen;
}

QObject* AppShell::makeNetworkShareScreen()
{
    auto& store = m_services.documentStore();
    share::NetworkShareScreen::Services services{
        share::LocalShareServer::Config{storage::FileStore::shared(), store, pdf::PDFEngine::shared(),
                                        concurrency::Clock::system(),
                                        [] { return share::LocalShareServer::wifiAddress(); }, 8080, {}},
        *m_library,
        [this](const storage::StoredDocument& document, navigation::EditorTool tool) -> QObject* {
            // Documents opened from the share screen go to the common editor with the chosen tool
            // and no particular page.
            return makeEditor(document, tool, std::nullopt);
        }};
    // The router's documents are read once, here; the screen is not connected to later changes of
    // that list.
    auto* screen = new share::NetworkShareScreen(std::move(services), m_router->networkShareDocuments());
    // The screen is the context object, so the connection ends when the engine deletes it. Phases
    // other than background and active are passed over.
    QObject::connect(m_root.get(), &RootTabController::scenePhaseChanged, screen, [screen, root = m_root.get()] {
        if (root->scenePhase() == ScenePhase::background)
            screen->enteredBackground();
        else if (root->scenePhase() == ScenePhase::active)
            screen->becameActive();
    });
    QQmlEngine::setObjectOwnership(screen, QQmlEngine::JavaScriptOwnership);
    return screen;
}

QObject* AppShell::makeEditor(const storage::StoredDocument& document, std::optional<navigation::EditorTool> tool,
                              std::optional<int> page,
                              std::function<void(const storage::StoredDocument&)> onDocumentChanged)
{
    // One detector serves the editors of the whole run: it is built at the first call and lives
    // until the app ends, so it does not go away when this method returns.
    static pdf::FormFieldDetector fields(pdf::PageTextFinder::shared());
    // Of this bundle the editor takes just the folder callback, so files are shown the same way as
    // in the flows.
    const auto flow = toolFlowServices();
    editor::EditorServices editing{storage::FileStore::shared(),
                                   m_services.documentStore(),
                                   pdf::EditStore::shared(),
                                   pdf::PDFEngine::shared(),
                                   pdf::PageTextFinder::shared(),
                                   fields,
                                   [](const record::RecordEvent& event) { record::AchievementStore::post(event); },
                                   [] { return navigation::HapticSettings::isEnabled(); },
                                   {}};  // no haptic engine on this desktop
    // Filled by position like the other bundles. The image limit is the tool routes' own constant,
    // so the two places cannot drift apart.
    editor::DocumentEditorScreen::Services services{
        std::move(editing),
        *m_library,
        m_router.get(),
        nullptr,
        [](const std::filesystem::path& file, const std::string& jobName) {
            return capture::PrintService::print({file}, jobName);
        },
        flow.showInFolder,
        static_cast<std::uintmax_t>(ToolRoutes::kMaxImageBytes),
        // The app's one camera, the shots kept over the app's engines.
        camera::AddPagesCamera::opener(capture::CameraController::shared())};
    auto* screen = new editor::DocumentEditorScreen(document, tool, page, std::move(onDocumentChanged), std::move(services));
    QQmlEngine::setObjectOwnership(screen, QQmlEngine::JavaScriptOwnership);
    return screen;
}

QObject* AppShell::makeEditorScreen()
{
    // On the editor route a tool can be chosen before its document is; until a document is picked
    // this test fails and the method ends with null. A picked document opens with its tool and no
    // page.
    if (m_routes->route() == ToolRoutes::Editor && m_routes->editorPick() && m_routes->editorPick()->document)
        return makeEditor(*m_routes->editorPick()->document, m_routes->editorPick()->tool, std::nullopt);
    // On the document route the router's request names the document and perhaps a page, and no
    // tool is preselected.
    if (m_routes->route() == ToolRoutes::Document && m_router->openRequest())
        return makeEditor(*m_router->openRequest(), std::nullopt, m_router->openPage());
    return nullptr;
}

QObject* AppShell::makeMergeFlow()
{
    auto services = toolFlowServices();
    // Merging is shown by a flag of its own and not by the router's flow, so the default dismiss,
    // which clears the flow, would leave it on screen.
    services.dismiss = [router = m_router.get()] { router->setShowsMerge(false); };
    auto* flow = new flows::MergeFlow(std::move(services));
    QQmlEngine::setObjectOwnership(flow, QQmlEngine::JavaScriptOwnership);
    return flow;
}

QObject* AppShell::makeToolFlowHost()
{
    const auto kind = m_router->flowKind();
    // Without a current flow there is nothing to host. Otherwise the kind selects the flow,
    // including those the constructor registered.
    if (!kind)
        return nullptr;
    auto* host = new flows::ToolFlowHost(*kind, toolFlowServices());
    QQmlEngine::setObjectOwnership(host, QQmlEngine::JavaScriptOwnership);
    return host;
}

}  // namespace quillo::app

namespace quillo::app {

bool AppShell::openDroppedFiles(const QList<QUrl>& urls)
{
    std::vector<std::filesystem::path> files;
    // Links that are not local files are skipped, not refused: two files dropped along with a web
    // link give two files to hand off.
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    // Dropped files take the road of an opened link: they are handed off first, and the link that
    // comes back stands for them. When no link comes back, the drop is reported as not taken.
    const auto link = handOffFiles(files);
    if (!link)
        return false;
    m_root->handleOpenURL(*link);
    // True means that the root was given the link, not that a document is already open.
    return true;
}

}  // namespace quillo::app
