#pragma once

#include "quillo/navigation/ToolAction.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quillo::concurrency {
class Clock;
}
namespace quillo::foundation {
class UserDefaults;
}
namespace quillo::navigation {
class ToolRouter;
}
namespace quillo::storage {
class DocumentIndex;
class DocumentStore;
class RecentSearches;
class SearchIndexer;
}
namespace quillo::kit {
class AppLock;
}

namespace quillo::library {

class DocumentLibrary;

// The feedback the library screens play.
enum class Haptic { success, warning, selection };

// What the library screens share in a window: the one DocumentLibrary, the
// process's kit::AppLock, the full-text index with its indexer and the recent
// searches, the router, haptics and time. It makes the
// model of each screen the views show, so a folder screen pushed from QML
// gets the same collaborators as the root. Main thread only.
class LibraryEnvironment final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* library READ libraryObject CONSTANT)
    Q_PROPERTY(QObject* appLock READ appLockObject CONSTANT)
    Q_PROPERTY(QUrl editorScreen READ editorScreen CONSTANT)

public:
    struct Services {
        DocumentLibrary& library;
        kit::AppLock& appLock;
        foundation::UserDefaults& defaults;
        // The router's perform(); none drops the actions.
        std::function<void(const navigation::ToolAction&)> perform;
        // Plays feedback; none plays nothing (this desktop has no haptic engine).
        std::function<void(Haptic)> haptics;
        // Drops a deleted document's cached thumbnails; none when nothing caches them.
        std::function<void(const storage::StoredDocument&)> invalidateThumbnail;
        concurrency::Clock* clock = nullptr;  // the system clock when null
        // The shared ones when null.
        storage::DocumentIndex* index = nullptr;
        storage::SearchIndexer* indexer = nullptr;
        storage::RecentSearches* recents = nullptr;
        // Where a search result opens; none drops the request.
        navigation::ToolRouter* router = nullptr;
        // The model of the viewer of one document, opening at a zero-based
        // page (none: the first); the composition root makes it, as the
        // viewer lies above this library. None: documents do not open.
        std::function<QObject*(const storage::StoredDocument&, std::optional<int>)> makeDocumentViewer = {};
        // The editor's screen for the viewer to push; empty: a placeholder.
        QUrl editorScreen = {};
    };

    // How long a screen's dismissal plays before its choice is routed.
    static constexpr auto dismissalPause = std::chrono::milliseconds(220);

    explicit LibraryEnvironment(Services services, QObject* parent = nullptr);
    ~LibraryEnvironment() override;

    DocumentLibrary& library() const { return m_services.library; }
    storage::DocumentStore& store() const;
    kit::AppLock& appLock() const { return m_services.appLock; }
    concurrency::Clock& clock() const;
    storage::DocumentIndex& index() const;
    storage::SearchIndexer& indexer() const;
    storage::RecentSearches& recents() const;
    navigation::ToolRouter* router() const { return m_services.router; }
    QObject* libraryObject() const;
    QObject* appLockObject() const;
    QUrl editorScreen() const { return m_services.editorScreen; }

    void perform(const navigation::ToolAction& action) const;
    // Success and selection feedback follow the "haptics.enabled" setting;
    // a refused unlock's warning always plays.
    void play(Haptic haptic) const;
    void invalidateThumbnail(const storage::StoredDocument& document) const;
    // Runs `change` once the dismissal has played, also when the wait is cut
    // short. The window holds the task, so the screen that asked may be gone.
    void routeAfterDismissal(std::function<void()> change);
    // Whether the folder may be opened or changed: at once for a folder
    // without a lock or while the app lock is open, else after the owner
    // authenticated with the folder's reason.
    concurrency::Task<bool> passLockGate(storage::Folder folder) const;

    // The models of the screens; each belongs to the caller (the view).
    Q_INVOKABLE QObject* makeHomeScreen();
    Q_INVOKABLE QObject* makeLibraryScreen(const QString& currentFolder, const QString& initialQuery);
    Q_INVOKABLE QObject* makeMoveToFolder(const QString& currentFolder);
    Q_INVOKABLE QObject* makeLockedFolders();
    Q_INVOKABLE QObject* makeLockedFolderContents(const QVariantMap& folder);
    Q_INVOKABLE QObject* makeSearchScreen(const QString& initialQuery);
    // A document row as the screens list it; a negative page opens at the first.
    Q_INVOKABLE QObject* makeDocumentViewer(const QVariantMap& document, int openingPage);

private:
    Services m_services;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::library
