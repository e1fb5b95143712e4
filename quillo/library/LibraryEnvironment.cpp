/*
 * Gives the library screens their shared collaborators and makes the model behind each screen. The
 * services passed in at construction are kept as they are; getters for the clock, index, indexer
 * and recent searches fall back to the shared instance when the pointer is null, and an empty
 * callback turns its request into nothing. The make methods hand each new model a reference to
 * this environment, through which it reaches the rest.
 */
#include "quillo/library/LibraryEnvironment.h"

#include "quillo/navigation/ScanPreferences.h"
#include "quillo/library/DocumentLibrary.h"
#include "quillo/kit/DocumentRows.h"
#include "quillo/library/HomeScreenModel.h"
#include "quillo/kit/LibraryTexts.h"
#include "quillo/library/LibraryScreenModel.h"
#include "quillo/library/LockedFoldersModel.h"
#include "quillo/library/MoveToFolderModel.h"
#include "quillo/library/SearchScreenModel.h"
#include "quillo/kit/AppLock.h"
#include "quillo/storage/DocumentIndex.h"
#include "quillo/library/RecentSearches.h"
#include "quillo/library/SearchIndexer.h"

#include "platform/concurrency/Clock.h"

namespace quillo::library {

namespace {

// A parentless object returned to QML from an invokable belongs to the
// JavaScript engine, which destroys it with the view that holds it.
QObject* handedToQml(QObject* model) { return model; }

}  // namespace

LibraryEnvironment::LibraryEnvironment(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

LibraryEnvironment::~LibraryEnvironment() = default;

// Taken from the library, so screens and library work on the same store.
storage::DocumentStore& LibraryEnvironment::store() const { return m_services.library.store(); }

concurrency::Clock& LibraryEnvironment::clock() const
{
    // Chosen anew on each call; a clock passed in is not owned here and has to outlive this
    // object.
    return m_services.clock ? *m_services.clock : concurrency::Clock::system();
}

storage::DocumentIndex& LibraryEnvironment::index() const
{
    return m_services.index ? *m_services.index : storage::DocumentIndex::shared();
}

storage::SearchIndexer& LibraryEnvironment::indexer() const
{
    return m_services.indexer ? *m_services.indexer : storage::SearchIndexer::shared();
}

storage::RecentSearches& LibraryEnvironment::recents() const
{
    return m_services.recents ? *m_services.recents : storage::RecentSearches::shared();
}

QObject* LibraryEnvironment::libraryObject() const { return &m_services.library; }
QObject* LibraryEnvironment::appLockObject() const { return &m_services.appLock; }

void LibraryEnvironment::perform(const navigation::ToolAction& action) const
{
    // Calling an empty std::function would throw, hence the test before each optional callback.
    if (m_services.perform)
        m_services.perform(action);
}

void LibraryEnvironment::play(Haptic haptic) const
{
    // With the setting off, success and selection stop here while a warning goes on. The setting
    // is read at each call, so a change counts from the next feedback.
    if (haptic != Haptic::warning && !navigation::HapticSettings::isEnabled(m_services.defaults))
        return;
    if (m_services.haptics)
        m_services.haptics(haptic);
}

void LibraryEnvironment::invalidateThumbnail(const storage::StoredDocument& document) const
{
    if (m_services.invalidateThumbnail)
        m_services.invalidateThumbnail(document);
}

void LibraryEnvironment::routeAfterDismissal(std::function<void()> change)
{
    // The lambda captures nothing on purpose: the coroutine outlives this function, and captures
    // would die with the lambda object. Parameters are held in the coroutine's own frame, so `act`
    // is still there after the pause.
    auto later = [](concurrency::Clock& clock, std::function<void()> act) -> concurrency::Task<void> {
        // Cancellation only shortens the pause, as control then falls through to act(). Since
        // act() stands outside the try block, an exception of its own is not swallowed here.
        try {
            auto waiting = clock.sleep(dismissalPause);
            co_await waiting;
        } catch (const concurrency::CancellationError&) {
        }
        act();
    };
    m_tasks.spawn(later(clock(), std::move(change)));
}

// The folder is taken by value because the coroutine may be suspended during the unlock, when a
// caller's reference could already be gone.
concurrency::Task<bool> LibraryEnvironment::passLockGate(storage::Folder folder) const
{
    kit::AppLock& lock = m_services.appLock;
    // Either condition is enough: a locked folder passes without a prompt while the app lock is
    // open. Otherwise the result of unlock() is the answer.
    if (!folder.isLocked || lock.isUnlocked())
        co_return true;
    co_return co_await lock.unlock(kit::unlockReason(folder));
}

// HomeScreenModel keeps the reference it is given, so this environment must outlive it.
QObject* LibraryEnvironment::makeHomeScreen() { return handedToQml(new HomeScreenModel(*this)); }

QObject* LibraryEnvironment::makeLibraryScreen(const QString& currentFolder, const QString& initialQuery)
{
    return handedToQml(new LibraryScreenModel(*this, currentFolder.toStdString(), initialQuery.toStdString()));
}

QObject* LibraryEnvironment::makeMoveToFolder(const QString& currentFolder)
{
    return handedToQml(new MoveToFolderModel(*this, currentFolder.toStdString()));
}

QObject* LibraryEnvironment::makeLockedFolders() { return handedToQml(new LockedFoldersModel(*this)); }

QObject* LibraryEnvironment::makeLockedFolderContents(const QVariantMap& folder)
{
    // The folder is rebuilt from the row's map, not looked up in the store. A missing key gives an
    // empty string, false or 0 instead of an error, and fields not set here keep their defaults.
    storage::Folder value;
    value.relativePath = folder.value(QStringLiteral("relativePath")).toString().toStdString();
    value.name = folder.value(QStringLiteral("name")).toString().toStdString();
    value.isLocked = folder.value(QStringLiteral("isLocked")).toBool();
    value.documentCount = folder.value(QStringLiteral("documentCount")).toLongLong();
    return handedToQml(new LockedFolderContentsModel(*this, std::move(value)));
}

QObject* LibraryEnvironment::makeSearchScreen(const QString& initialQuery)
{
    return handedToQml(new SearchScreenModel(*this, initialQuery.toStdString()));
}

QObject* LibraryEnvironment::makeDocumentViewer(const QVariantMap& document, int openingPage)
{
    // Without a factory the view receives null and has to cope with it.
    if (!m_services.makeDocumentViewer)
        return nullptr;
    // Pages count from zero: 4 asks for the fifth page, 0 for the first, and -1 becomes no page at
    // all, leaving the start to the viewer.
    const auto page = openingPage >= 0 ? std::optional<int>(openingPage) : std::nullopt;
    return handedToQml(m_services.makeDocumentViewer(kit::documentFromRow(document), page));
}

}  // namespace quillo::library
