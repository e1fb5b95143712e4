#pragma once

#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/flows/ToolFlow.h"
#include "quillo/navigation/EditorTool.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Task.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillo::kit {
class MailHandoff;
}
namespace quillo::foundation {
class UserDefaults;
}
namespace quillo::storage {
class DocumentStore;
}
namespace quillo::kit {
class AppLock;
}
namespace quillo::library {
class DocumentLibrary;
class LibraryEnvironment;
}

namespace quillo::navigation {
class ToolRouter;
}
namespace quillo::record {
class AchievementStoreModel;
}
namespace quillo::camera {
class CaptureSessionModel;
class ControllerCamera;
}

namespace quillo::app {

class PushService;
class RemoteConfigRefreshing;
}
namespace quillo::cloud {
class RemoteBannerModel;
class RemoteConfig;
}
namespace quillo::app {
class RootTabController;
class SharedInboxDraining;
class ToolRoutes;
class ToolsScreenModel;

// Gives the library's shared thumbnail store and search index the app's PDF
// engine to render and recognise pages with. Called at start-up, before
// either draws or indexes; AppServices calls it too.
void connectLibraryToEngine();

// Lets the work still under way on the PDF engine, the search index, the
// thumbnail store and the live scanner end (work whose owners are gone stops
// at its next page), running the main executor's jobs meanwhile, so that
// nothing runs while the process's statics are destroyed. Called from the
// main thread once the window, its models and the main loop's driver are
// gone: by the app and by the screenshot tool.
void finishBackgroundWork();

// The process-wide services the shell works with, built once (by main or by
// a screenshot fixture) over the library home of the environment.
class AppServices {
public:
    AppServices();
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    foundation::UserDefaults& defaults();
    storage::DocumentStore& documentStore();
    kit::AppLock& appLock();
    SharedInboxDraining& inbox();
    PushService& push();
    RemoteConfigRefreshing& remoteConfig();
    cloud::RemoteConfig& cloudConfig();
    kit::MailHandoff& mail();
    // Complete file protection of the documents folder.
    std::function<void()> protectDocuments();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The window's models, as the root view binds to them: one router, the tool
// routes over it, the root's logic and the Tools tab. Created once per
// window.
class AppShell final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* router READ routerObject CONSTANT)
    Q_PROPERTY(QObject* routes READ routesObject CONSTANT)
    Q_PROPERTY(QObject* root READ rootObject CONSTANT)
    Q_PROPERTY(QObject* tools READ toolsObject CONSTANT)
    Q_PROPERTY(QObject* push READ pushObject CONSTANT)
    // The Home and Files screens' collaborators, the window's DocumentLibrary among them.
    Q_PROPERTY(QObject* library READ libraryObject CONSTANT)
    // The usage record, which the stamp banner announces from.
    Q_PROPERTY(QObject* record READ recordObject CONSTANT)

public:
    explicit AppShell(AppServices& services, QObject* parent = nullptr);
    ~AppShell() override;

    navigation::ToolRouter& router() const { return *m_router; }
    ToolRoutes& routes() const { return *m_routes; }
    RootTabController& root() const { return *m_root; }
    library::DocumentLibrary& library() const { return *m_library; }

    QObject* routerObject() const;
    QObject* routesObject() const;
    QObject* rootObject() const;
    QObject* toolsObject() const;
    QObject* pushObject() const;
    QObject* libraryObject() const;
    QObject* recordObject() const;
    // The Me tab's models, fresh for each presentation; owned by the caller.
    Q_INVOKABLE QObject* makeSettingsScreen();
    Q_INVOKABLE QObject* makeRecordScreen();
    Q_INVOKABLE QObject* makeSupportSheet();

    // The document picker of the editor request now showing; its owner is
    // the caller (the cover that shows it).
    Q_INVOKABLE QObject* makeEditorPicker();
    // The flow of the router's kind, fresh for each presentation; its owner
    // is the caller (the cover that shows it).
    Q_INVOKABLE QObject* makeToolFlowHost();
    // The page review of the images the shell imported last; its owner is
    // the caller (the cover that shows it).
    Q_INVOKABLE QObject* makePhotoReview();
    // A camera screen opening in `mode` (a capture mode's raw value; scan when
    // unknown) on the shared camera. In the Scan tab its close goes back to
    // the tab that was left; on the camera route it closes the route. Its
    // owner is the caller.
    Q_INVOKABLE QObject* makeCameraScreen(const QString& mode, bool inScanTab);
    // The Wi-Fi share screen over the router's chosen documents, with a
    // server of its own, fresh for each presentation; it follows the
    // window's phase. Its owner is the caller (the cover that shows it).
    Q_INVOKABLE QObject* makeNetworkShareScreen();
    // The document editor over the route's document (an editor request with
    // its tool, or an open request with its page), fresh for each
    // presentation. Its owner is the caller (the cover that shows it).
    Q_INVOKABLE QObject* makeEditorScreen();
    // The merge flow, fresh for each presentation; closing it clears the
    // router's merge request. Its owner is the caller.
    Q_INVOKABLE QObject* makeMergeFlow();
    // Files dropped on the window (file: URLs), opened as `quillo FILE…` opens
    // them: through the Inbox into the library and the viewer. False when
    // none of them could be taken.
    Q_INVOKABLE bool openDroppedFiles(const QList<QUrl>& urls);
    // What every flow of this window works with.
    flows::ToolFlow::Services toolFlowServices() const;

private:
    // The one way the window makes an editor: over a document, with a tool
    // to open and a page to show first, telling `onDocumentChanged` the
    // document's new record when it renames it.
    QObject* makeEditor(const storage::StoredDocument& document, std::optional<navigation::EditorTool> tool,
                        std::optional<int> page,
                        std::function<void(const storage::StoredDocument&)> onDocumentChanged = {});
    concurrency::Task<std::size_t> importPhotos(QList<QByteArray> images);
    // What the capture review screens of this window work with.
    camera::DocumentReviewModel::Environment reviewEnvironment() const;

    AppServices& m_services;
    std::unique_ptr<library::DocumentLibrary> m_library;
    std::unique_ptr<navigation::ToolRouter> m_router;
    std::unique_ptr<library::LibraryEnvironment> m_libraryEnvironment;
    std::unique_ptr<ToolRoutes> m_routes;
    std::unique_ptr<RootTabController> m_root;
    std::unique_ptr<ToolsScreenModel> m_tools;
    std::unique_ptr<cloud::RemoteBannerModel> m_banner;
    std::unique_ptr<record::AchievementStoreModel> m_record;
    // The session of the last image import, kept while its review shows.
    std::unique_ptr<camera::CaptureSessionModel> m_photoSession;
    // The camera screens' view of the shared camera, made on first use.
    std::unique_ptr<camera::ControllerCamera> m_camera;
};

}  // namespace quillo::app
