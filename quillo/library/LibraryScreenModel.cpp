/*
 * Keeps the state of one Files screen and derives from it everything the views show. Setters
 * compare, store and signal; contentChanged then rebuilds both row models from visibleDocuments(),
 * which takes either the folder's listing or the search results. Operations are coroutines in the
 * screen's own task scope: they change the store, swallow its failures and list again through
 * reload(). The query drives the page-text search, whose hits come back through setHits(), and the
 * root also feeds the shared indexer, but only while it is shown and after its first listing.
 */
#include "quillo/library/LibraryScreenModel.h"

#include "quillo/library/DocumentLibrary.h"
#include "quillo/kit/DocumentRows.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/kit/LibraryTexts.h"
#include "quillo/library/PageTextSearch.h"
#include "quillo/kit/AppLock.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/library/SearchIndexer.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace quillo::library {

namespace {

using namespace std::chrono_literals;
using storage::Folder;
using storage::StoredDocument;

// How long a folder stays in the Unlocking phase after a successful unlock before it opens, and
// how long a refused one stays in the Refused phase.
constexpr auto kUnlockedPause = 260ms;
constexpr auto kRefusedPause = 520ms;

// Both searchResults() and hit() use this test, so a row listed for its name is also the row that
// shows no page-text hit.
bool nameMatches(const StoredDocument& document, const std::string& query)
{
    return foundation::unicode::contains(document.name, query, foundation::unicode::TextOptions::caseInsensitive);
}

// Waits on the clock; an early end by cancellation counts as the end of the wait.
concurrency::Task<void> pause(concurrency::Clock& clock, concurrency::Clock::Duration delay)
{
    try {
        // Swallowing the cancellation lets the caller run on past the wait, so unlockAndOpen()
        // still clears the phase it had set.
        co_await clock.sleep(delay);
    } catch (const concurrency::CancellationError&) {
    }
}

}  // namespace

LibraryScreenModel::LibraryScreenModel(LibraryEnvironment& environment, std::string currentFolder,
                                       std::string initialQuery, QObject* parent)
    : QObject(parent), m_environment(environment), m_currentFolder(std::move(currentFolder)),
      m_initialQuery(std::move(initialQuery)), m_visibleList(new kit::DocumentListModel(this)),
      m_dayGroupList(new DayGroupListModel(this)), m_selection(new LibrarySelection(*this)),
      m_folderActions(new LibraryFolderActions(*this)), m_newFolder(new NewFolderDraft(*this))
{
    // First of all, so that whoever hears of a change reads the rows as they are.
    connect(this, &LibraryScreenModel::contentChanged, this, &LibraryScreenModel::updateLists);
    // The rows show their marks.
    connect(m_selection, &LibrarySelection::changed, this, &LibraryScreenModel::contentChanged);
    // Both callbacks capture the screen, which owns the search. The documents are fetched through
    // the callback when the search needs them, not handed over here.
    m_search = std::make_unique<PageTextSearch>(
        m_environment.index(), m_environment.clock(), [this] { return m_environment.library().documents(); },
        [this](std::vector<storage::SearchHit> hits) { setHits(std::move(hits)); });
    // The search results follow the library at once.
    connect(&m_environment.library(), &DocumentLibrary::documentsChanged, this, [this] {
        // Without a query the rows come from the folder's own listing, which a change of the
        // library's list does not touch, so there is nothing to rebuild.
        if (!m_query.empty())
            emit contentChanged();
        updateIndexer();
    });
    storage::SearchIndexer& indexer = m_environment.indexer();
    // A new index revision repeats the current query, so pages read since the last search can
    // still turn up as hits.
    connect(&indexer, &storage::SearchIndexer::revisionChanged, this, &LibraryScreenModel::updateSearch);
    for (auto signal : {&storage::SearchIndexer::isWorkingChanged, &storage::SearchIndexer::doneChanged,
                        &storage::SearchIndexer::totalChanged})
        connect(&indexer, signal, this, &LibraryScreenModel::searchStateChanged);
    // The empty message and the reading line depend on the query as well as on the indexer, so a
    // content change has to reach them too.
    connect(this, &LibraryScreenModel::contentChanged, this, &LibraryScreenModel::searchStateChanged);
}

// Defined here because the header only declares PageTextSearch, and its unique_ptr needs the whole
// type to delete it. The task scope is the last member and so is destroyed first, while the state
// and sub-models its operations use still exist.
LibraryScreenModel::~LibraryScreenModel() = default;

void LibraryScreenModel::setQuery(std::string query)
{
    if (m_query == query)
        return;
    const bool wasSearching = !m_query.empty();
    m_query = std::move(query);
    emit queryChanged();
    // The folder strip depends only on whether there is a query: going from "" to "a" hides it and
    // signals, going from "a" to "ab" does not.
    if (wasSearching != !m_query.empty())
        emit visibleFoldersChanged();
    // The rows change at once, with name matches for the new query and the hits held so far; the
    // page-text search is asked afterwards and its hits follow through setHits().
    emit contentChanged();
    updateSearch();
}

void LibraryScreenModel::setHits(std::vector<storage::SearchHit> hits)
{
    // A repeated search that finds the same hits ends here and does not rebuild the rows.
    if (m_hits == hits)
        return;
    m_hits = std::move(hits);
    emit contentChanged();
}

void LibraryScreenModel::updateSearch() { m_search->update(m_query, m_environment.indexer().revision()); }

std::uint64_t LibraryScreenModel::indexSearches() const { return m_search->indexSearches(); }

bool LibraryScreenModel::isSearching() const { return m_search->isSearching(); }

void LibraryScreenModel::updateIndexer()
{
    // Until the first listing is done, and on any screen but a shown root, this does nothing, so
    // callers need not check.
    if (!m_shown || !m_listed || !isRoot())
        return;
    const auto& documents = m_environment.library().documents();
    // An empty count differs from every size, even 0, so the first call of a showing always starts
    // the indexer. After a start with 12 documents, a change that leaves 12 starts nothing, and a
    // thirteenth starts it again.
    if (m_indexedCount == documents.size())
        return;
    m_indexedCount = documents.size();
    m_environment.indexer().start(documents);
}

std::int64_t LibraryScreenModel::scansRemaining() const
{
    const storage::SearchIndexer& indexer = m_environment.indexer();
    // With 5 of 12 done this gives 7; should the done count pass the total, it gives 0 and not a
    // negative number.
    return std::max<std::int64_t>(0, indexer.total() - indexer.done());
}

void LibraryScreenModel::setSort(LibrarySort sort)
{
    if (m_sort == sort)
        return;
    m_sort = sort;
    emit sortChanged();
    // The folders are always ordered by name, so a new sort changes the documents alone.
    emit contentChanged();
}

void LibraryScreenModel::setUsesGrid(bool grid)
{
    if (m_usesGrid == grid)
        return;
    m_usesGrid = grid;
    emit usesGridChanged();
}

void LibraryScreenModel::setFolders(std::vector<Folder> folders)
{
    if (m_folders == folders)
        return;
    m_folders = std::move(folders);
    emit visibleFoldersChanged();
    // isEmpty counts folders as well as documents, and it listens to contentChanged.
    emit contentChanged();
}

void LibraryScreenModel::setFolderDocuments(std::vector<StoredDocument> documents)
{
    if (m_folderDocs == documents)
        return;
    m_folderDocs = std::move(documents);
    emit contentChanged();
}

std::vector<StoredDocument> LibraryScreenModel::searchResults() const
{
    std::vector<StoredDocument> results;
    for (const auto& found : nameThenPageTextMatches(m_environment.library().documents(), m_hits,
                                                     [&](const StoredDocument& d) { return nameMatches(d, m_query); }))
        results.push_back(*found.document);
    return results;
}

std::optional<storage::SearchHit> LibraryScreenModel::hit(const StoredDocument& document) const
{
    // A document that matches by both name and page text counts as a name match, so it shows no
    // hit and open() gives it no page.
    if (m_query.empty() || nameMatches(document, m_query))
        return std::nullopt;
    for (const auto& hit : m_hits) {
        if (hit.relativePath == document.relativePath)
            return hit;
    }
    return std::nullopt;
}

std::vector<StoredDocument> LibraryScreenModel::visibleDocuments() const
{
    // Sorting works on a copy; the listing keeps the order it came in, which moveSelected()
    // follows.
    std::vector<StoredDocument> documents = m_query.empty() ? m_folderDocs : searchResults();
    sortDocuments(documents, m_sort);
    return documents;
}

std::vector<Folder> LibraryScreenModel::visibleFolders() const
{
    if (!m_query.empty())
        return {};
    std::vector<Folder> folders = m_folders;
    // The first test decides only when exactly one of the two is the vault. Otherwise names
    // decide, and folders whose names rank equal keep their listed order.
    std::stable_sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
        // The vault is told by its path, not its marker.
        if (a.isVault() != b.isVault())
            return a.isVault();
        return storage::precedesInFileOrder(a.name, b.name);
    });
    return folders;
}

std::vector<DayGroup> LibraryScreenModel::dayGroups() const { return dayGroupsOf(visibleDocuments()); }

std::vector<DayGroup> LibraryScreenModel::dayGroupsOf(const std::vector<StoredDocument>& visible) const
{
    // Without a calendar set, a default one is made at each call. The clock is read here too, so
    // the groups are relative to the moment of the call.
    const foundation::DayCalendar calendar = m_calendar.value_or(foundation::DayCalendar());
    return library::dayGroups(visible, m_query, m_sort, calendar, m_environment.clock().now());
}

void LibraryScreenModel::setCalendar(foundation::DayCalendar calendar)
{
    m_calendar = std::move(calendar);
    // The calendar bears only on the day groups, so the row models are refreshed directly, without
    // contentChanged.
    updateLists();
}

std::optional<std::string> LibraryScreenModel::rowMeta(const StoredDocument& document) const
{
    if (!m_query.empty() || !sortsByDate(m_sort))
        return std::nullopt;
    return kit::timeAndPagesMeta(document);
}

concurrency::Task<void> LibraryScreenModel::reload()
{
    storage::DocumentStore& store = m_environment.store();
    // The vault is ensured before the listing, so that the same reload can already show it.
    // Screens of other folders skip this.
    if (isRoot()) {
        try {
            co_await store.ensureVault();
        } catch (const std::exception&) {
            // The listing still runs; the strip then lacks the vault.
        }
    }
    auto contents = co_await m_environment.library().contents(m_currentFolder);
    // The folder's rows are brought up to date before the whole library is read again, so they do
    // not wait for that longer list.
    setFolders(std::move(contents.folders));
    setFolderDocuments(std::move(contents.documents));
    co_await m_environment.library().reload();
}

void LibraryScreenModel::open(const StoredDocument& document)
{
    // While selecting, a tap marks or unmarks instead of opening. With a and b marked, tapping b
    // leaves a, and tapping c then gives a and c.
    if (m_selection->isSelecting()) {
        auto selection = m_selection->paths();
        if (!selection.erase(document.relativePath))
            selection.insert(document.relativePath);
        m_selection->setPaths(std::move(selection));
        return;
    }
    // A page-text result opens at its first matching page; a name match or
    // a folder's document at the viewer's own first page.
    const auto found = hit(document);
    // Page and document are both set before the single signal, so a view never pairs the new
    // document with the old page. Without a page the views read -1.
    m_editingPage = found ? std::optional<int>(static_cast<int>(found->pageIndex)) : std::nullopt;
    m_editing = document;
    emit editingChanged();
}

void LibraryScreenModel::toggleSelecting()
{
    const bool selecting = !m_selection->isSelecting();
    // Leaving selection mode drops the marks first, so none are left when it is entered again.
    if (!selecting)
        m_selection->setPaths({});
    m_selection->setSelecting(selecting);
    m_environment.play(Haptic::selection);
}

concurrency::Task<void> LibraryScreenModel::moveDropped(std::vector<std::string> relativePaths, std::string toFolder)
{
    // All paths are resolved to copies before the first wait, since the lists may change while the
    // moves run. Paths found neither in the folder nor in the library are left out.
    std::vector<StoredDocument> taken;
    for (const auto& path : relativePaths) {
        if (auto document = documentAt(path))
            taken.push_back(std::move(*document));
    }
    storage::DocumentStore& store = m_environment.store();
    for (const auto& document : taken) {
        try {
            co_await store.move(document, toFolder);
        } catch (const std::exception&) {
            // It stays where it was; the others still move.
        }
    }
    m_environment.play(Haptic::success);
    co_await reload();
}

concurrency::Task<void> LibraryScreenModel::createFolder()
{
    const std::string name = foundation::unicode::trimmingWhitespaceAndNewlines(m_newFolder->name());
    // The draft is emptied even when the name turns out blank. "  Taxes " becomes "Taxes", while a
    // name of spaces alone ends here without a reload.
    m_newFolder->setName({});
    if (name.empty())
        co_return;
    try {
        co_await m_environment.store().createFolder(name, m_currentFolder);
    } catch (const std::exception&) {
        // No folder; the reload shows the library as it is.
    }
    co_await reload();
}

concurrency::Task<void> LibraryScreenModel::lockSelected()
{
    // Taken from what is visible, so under a query this can include documents of other folders.
    // With nothing to lock, selection mode stays on.
    auto targets = selectedVisible();
    if (targets.empty())
        co_return;
    try {
        co_await m_environment.store().moveToVault(std::move(targets));
    } catch (const std::exception&) {
        // Without a vault nothing moved; selection mode still ends.
    }
    m_selection->end();
    m_environment.play(Haptic::success);
    co_await reload();
}

concurrency::Task<void> LibraryScreenModel::moveSelected(std::string toFolder)
{
    // Only the folder's own documents: selected search results elsewhere stay.
    std::vector<StoredDocument> targets;
    // The targets are copied before the first wait, because a reload running meanwhile can replace
    // the listing.
    for (const auto& document : m_folderDocs) {
        if (m_selection->contains(document.relativePath))
            targets.push_back(document);
    }
    storage::DocumentStore& store = m_environment.store();
    for (const auto& document : targets) {
        // Each move has its own try, so one failure does not keep the remaining documents from
        // moving.
        try {
            co_await store.move(document, toFolder);
        } catch (const std::exception&) {
        }
    }
    m_selection->end();
    co_await reload();
}

concurrency::Task<void> LibraryScreenModel::deleteSelected()
{
    const auto targets = selectedVisible();
    storage::DocumentStore& store = m_environment.store();
    for (const auto& document : targets) {
        // The store discards the document's edits along with its file.
        try {
            co_await store.deleteDocument(document);
        } catch (const std::exception&) {
        }
        // Placed after the try, so the thumbnail is invalidated whether or not the deletion
        // succeeded.
        m_environment.invalidateThumbnail(document);
    }
    m_selection->end();
    co_await reload();
}

void LibraryScreenModel::combine() { m_environment.perform(navigation::ToolAction::merge()); }

concurrency::Task<void> LibraryScreenModel::toggleLock(Folder folder)
{
    // Locking needs no authentication; unlocking does.
    if (!co_await m_environment.passLockGate(folder))
        co_return;
    try {
        // The new state is the opposite of the one the folder had when the operation was started,
        // since it works on its own copy.
        co_await m_environment.store().setLocked(!folder.isLocked, folder);
    } catch (const std::exception&) {
    }
    co_await reload();
}

concurrency::Task<void> LibraryScreenModel::removeFolder(Folder folder)
{
    // Deleting passes the same gate as unlocking, before anything is removed.
    if (!co_await m_environment.passLockGate(folder))
        co_return;
    try {
        co_await m_environment.store().deleteFolder(folder);
    } catch (const std::exception&) {
    }
    co_await reload();
}

concurrency::Task<void> LibraryScreenModel::unlockAndOpen(Folder folder)
{
    kit::AppLock& lock = m_environment.appLock();
    if (!folder.isLocked || lock.isUnlocked()) {
        // Nothing to ask: the folder goes straight to the destination, and any unlock phase still
        // showing is cleared.
        m_folderActions->setUnlockingFolder(std::nullopt);
        m_folderActions->setUnlockedDestination(folder);
        co_return;
    }
    // Set before the wait, so the folder shows as Unlocking for as long as the app lock takes to
    // answer.
    m_folderActions->setUnlockingFolder(folder.relativePath);
    const kit::UnlockOutcome outcome = co_await lock.attemptUnlock(kit::unlockReason(folder));
    if (outcome == kit::UnlockOutcome::unlocked) {
        m_environment.play(Haptic::success);
        // The phase stays at Unlocking through this pause and is cleared just before the
        // destination is set, so the folder opens only after its ring has ended.
        co_await pause(m_environment.clock(), kUnlockedPause);
        m_folderActions->setUnlockingFolder(std::nullopt);
        m_folderActions->setUnlockedDestination(folder);
        co_return;
    }
    // Unlocking has to be cleared for the refusal to show, as phase() puts it first. The problem
    // text outlasts the shake: it stays until it is dismissed or a later refusal replaces it.
    m_folderActions->setUnlockingFolder(std::nullopt);
    m_folderActions->setRefusedFolder(folder.relativePath);
    // A password that cannot be checked is said, with the way to mend it.
    m_folderActions->setUnlockProblem(QString::fromStdString(kit::text(outcome)));
    m_environment.play(Haptic::warning);
    co_await pause(m_environment.clock(), kRefusedPause);
    m_folderActions->setRefusedFolder(std::nullopt);
}

void LibraryScreenModel::start(concurrency::Task<void> operation) { m_tasks.spawn(std::move(operation)); }

std::size_t LibraryScreenModel::runningOperations() const { return m_tasks.runningCount(); }

std::vector<StoredDocument> LibraryScreenModel::selectedVisible() const
{
    std::vector<StoredDocument> targets;
    // Marks on documents that the current query hides are passed over, so locking and deleting
    // touch only what is on display.
    for (const auto& document : visibleDocuments()) {
        if (m_selection->contains(document.relativePath))
            targets.push_back(document);
    }
    return targets;
}

std::optional<Folder> LibraryScreenModel::folderAt(const QString& relativePath) const
{
    const std::string path = relativePath.toStdString();
    // This searches the stored listing, not visibleFolders(), so a folder is found even while a
    // query hides the strip.
    for (const auto& folder : m_folders) {
        if (folder.relativePath == path)
            return folder;
    }
    return std::nullopt;
}

std::optional<StoredDocument> LibraryScreenModel::documentAt(const std::string& relativePath) const
{
    // The folder's own listing first, then the whole library.
    for (const auto* pool : {&m_folderDocs, &m_environment.library().documents()}) {
        // Search results and dropped paths can name documents outside this folder, hence the
        // second list. The match is returned as a copy.
        for (const auto& document : *pool) {
            if (document.relativePath == relativePath)
                return document;
        }
    }
    return std::nullopt;
}

void LibraryScreenModel::appear()
{
    // The initial query never replaces one that is already set.
    if (m_query.empty() && !m_initialQuery.empty())
        setQuery(m_initialQuery);
    if (!m_shown) {
        m_shown = true;
        // Forgetting the count makes a return to the screen start the indexer again, even if the
        // library has not changed. Before the first listing the call below does nothing.
        m_indexedCount.reset();
        updateIndexer();
    }
    // The first start waits for the library's listing: started over a list
    // not yet read, the indexer would drop every entry of the index and read
    // every scan again.
    auto appearing = [](LibraryScreenModel* screen) -> concurrency::Task<void> {
        co_await screen->reload();
        // Set before the call, whose guard would otherwise return. If the screen went out of sight
        // during the reload, the guard still stops the start.
        screen->m_listed = true;
        screen->updateIndexer();
    };
    // The screen is passed as an argument and not captured: a coroutine keeps copies of its
    // parameters, but the lambda itself is gone once this function returns, while the task runs
    // on.
    m_tasks.spawn(appearing(this));
}

void LibraryScreenModel::disappear()
{
    // A second call without an appearance in between must not cancel an indexer that another
    // screen has started since.
    if (!m_shown)
        return;
    m_shown = false;
    m_indexedCount.reset();
    m_environment.indexer().cancel();
}

void LibraryScreenModel::refresh() { m_tasks.spawn(reload()); }

void LibraryScreenModel::openDocument(const QString& relativePath)
{
    // A path that is no longer known opens nothing.
    if (auto document = documentAt(relativePath.toStdString()))
        open(*document);
}

void LibraryScreenModel::closeViewer()
{
    // Closing an already closed viewer sends no signal.
    if (!m_editing && !m_editingPage)
        return;
    m_editing.reset();
    m_editingPage.reset();
    emit editingChanged();
}

void LibraryScreenModel::toggleGrid()
{
    setUsesGrid(!m_usesGrid);
    m_environment.play(Haptic::selection);
}

QString LibraryScreenModel::titleText() const { return QString::fromStdString(kit::folderTitle(m_currentFolder)); }

// Only a pointer is passed on, so fromUtf8 reads up to a terminating zero, which the raw values
// must have.
QString LibraryScreenModel::sortName() const { return QString::fromUtf8(rawValue(m_sort).data()); }

void LibraryScreenModel::setSortName(const QString& raw)
{
    // A name that matches no sort leaves the current one in place.
    if (const auto sort = librarySortFromRawValue(raw.toStdString()))
        setSort(*sort);
}

QVariantList LibraryScreenModel::sortOptions() const
{
    QVariantList options;
    for (LibrarySort sort : kAllLibrarySorts) {
        // The raw name is what a view writes back through setSortName(); the title is for display.
        options.append(QVariantMap{{QStringLiteral("raw"), QString::fromUtf8(rawValue(sort).data())},
                                   {QStringLiteral("title"), QString::fromStdString(title(sort))}});
    }
    return options;
}

QString LibraryScreenModel::sortShortTitle() const { return QString::fromStdString(shortTitle(m_sort)); }

QVariantList LibraryScreenModel::visibleFolderRows() const { return kit::folderRows(visibleFolders()); }

kit::ListedDocument LibraryScreenModel::listed(const StoredDocument& document) const
{
    // Rows without a time-and-pages line carry an empty string, so the row models need not handle
    // a missing one.
    return kit::ListedDocument{document, m_selection->contains(document.relativePath), rowMeta(document).value_or(""),
                          hit(document)};
}

void LibraryScreenModel::updateLists()
{
    // Computed once for both models, so the list and the day sections show the same documents in
    // one update.
    const std::vector<StoredDocument> visible = visibleDocuments();
    std::vector<kit::ListedDocument> rows;
    rows.reserve(visible.size());
    for (const auto& document : visible)
        rows.push_back(listed(document));
    m_visibleList->setRows(rows);

    std::vector<ListedDayGroup> groups;
    for (auto& group : dayGroupsOf(visible)) {
        std::vector<kit::ListedDocument> documents;
        documents.reserve(group.documents.size());
        // Each grouped document is wrapped again, so a section's rows carry the same mark, line
        // and hit as those of the plain list.
        for (const auto& document : group.documents)
            documents.push_back(listed(document));
        groups.push_back(ListedDayGroup{std::move(group.id), group.title.value_or(""), std::move(documents)});
    }
    m_dayGroupList->setGroups(groups);
}

QString LibraryScreenModel::scopeTitle() const
{
    if (isRoot())
        return QString::fromStdString(foundation::localized("library.scopeAll", "All"));
    return titleText();
}

QString LibraryScreenModel::countText() const
{
    // Counts documents only, not folders: 12 visible documents give "· 12". The cast gives %lld
    // the 64-bit value it expects.
    return QString::fromStdString(
        foundation::localizedFormat("· %lld", "· %lld", static_cast<std::int64_t>(visibleDocuments().size())));
}

QString LibraryScreenModel::emptyTitle() const { return QString::fromStdString(kit::emptyStateTitle(m_query)); }

QString LibraryScreenModel::emptyMessage() const
{
    return QString::fromStdString(
        kit::emptyStateMessage(m_query, m_environment.indexer().isWorking(), scansRemaining()));
}

QString LibraryScreenModel::readingText() const
{
    // Reading progress matters only to someone searching, so without a query the line stays empty
    // even while the indexer works.
    if (m_query.empty() || !m_environment.indexer().isWorking())
        return {};
    return QString::fromStdString(kit::readingProgress(scansRemaining()));
}

QVariantMap LibraryScreenModel::editingRow() const { return m_editing ? kit::documentRow(*m_editing) : QVariantMap(); }

}  // namespace quillo::library
