#pragma once

#include "quillo/library/DayGroupListModel.h"
#include "quillo/library/DayGroups.h"
#include "quillo/library/LibraryFolderActions.h"
#include "quillo/library/LibrarySelection.h"
#include "quillo/library/NewFolderDraft.h"
#include "quillo/kit/DocumentListModel.h"
#include "quillo/library/LibrarySort.h"
#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Formatters.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillo::library {

class LibraryEnvironment;
class PageTextSearch;

// The logic of one Files screen: the root or one folder. It lists one level
// of the library (sub-folders and the documents directly inside), searches
// the whole library by name and page text while a query is set, orders, groups by day,
// selects, moves, locks and deletes, and gates locked folders behind the
// app lock. Every action that changes the library ends with reload(), which
// lists the folder again and reloads the window's DocumentLibrary. While
// shown, the root keeps the shared indexer running over the library; any
// screen that goes out of sight stops it. Its selection, its folders' actions
// with the unlock they start, and its new-folder prompt are sub-models of
// their own, which carry the verbs the views call on them.
// No action reports a store failure: the next listing shows what is there.
// Main thread only.
class LibraryScreenModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentFolder READ currentFolderText CONSTANT)
    Q_PROPERTY(bool isRoot READ isRoot CONSTANT)
    Q_PROPERTY(QString title READ titleText CONSTANT)
    Q_PROPERTY(QString query READ queryText WRITE setQueryText NOTIFY queryChanged)
    Q_PROPERTY(QString sort READ sortName WRITE setSortName NOTIFY sortChanged)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(QString sortShortTitle READ sortShortTitle NOTIFY sortChanged)
    Q_PROPERTY(bool usesGrid READ usesGrid WRITE setUsesGrid NOTIFY usesGridChanged)
    Q_PROPERTY(LibrarySelection* selection READ selectionModel CONSTANT)
    Q_PROPERTY(LibraryFolderActions* folderActions READ folderActionsModel CONSTANT)
    Q_PROPERTY(NewFolderDraft* newFolder READ newFolderModel CONSTANT)
    // Told apart from the documents: a selection or a new document leaves the strip's tabs alone.
    Q_PROPERTY(QVariantList visibleFolders READ visibleFolderRows NOTIFY visibleFoldersChanged)
    // The visible documents and their day sections as row models, which
    // follow every change of the content row by row.
    Q_PROPERTY(kit::DocumentListModel* visibleDocuments READ visibleDocumentList CONSTANT)
    Q_PROPERTY(DayGroupListModel* dayGroups READ dayGroupList CONSTANT)
    Q_PROPERTY(QString scopeTitle READ scopeTitle CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY contentChanged)
    Q_PROPERTY(bool showsSelectButton READ showsSelectButton NOTIFY contentChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY contentChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY contentChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY searchStateChanged)
    // The line under the search field while scans are read; empty otherwise.
    Q_PROPERTY(QString readingText READ readingText NOTIFY searchStateChanged)
    Q_PROPERTY(QVariantMap editing READ editingRow NOTIFY editingChanged)
    Q_PROPERTY(int editingPage READ editingPageValue NOTIFY editingChanged)

public:
    LibraryScreenModel(LibraryEnvironment& environment, std::string currentFolder, std::string initialQuery,
                       QObject* parent = nullptr);
    ~LibraryScreenModel() override;

    const std::string& currentFolder() const { return m_currentFolder; }
    bool isRoot() const { return m_currentFolder.empty(); }
    const std::string& query() const { return m_query; }
    void setQuery(std::string query);
    LibrarySort sort() const { return m_sort; }
    void setSort(LibrarySort sort);
    bool usesGrid() const { return m_usesGrid; }
    void setUsesGrid(bool grid);
    LibraryEnvironment& environment() const { return m_environment; }
    LibrarySelection& selection() const { return *m_selection; }
    LibraryFolderActions& folderActions() const { return *m_folderActions; }
    NewFolderDraft& newFolder() const { return *m_newFolder; }
    const std::vector<storage::Folder>& folders() const { return m_folders; }
    const std::vector<storage::StoredDocument>& folderDocuments() const { return m_folderDocs; }
    const std::optional<storage::StoredDocument>& editing() const { return m_editing; }
    const std::optional<int>& editingPage() const { return m_editingPage; }

    // The page-text hits of the last finished index search.
    const std::vector<storage::SearchHit>& hits() const { return m_hits; }
    // How many times this screen's search asked the index.
    std::uint64_t indexSearches() const;
    // Whether its newest search is still waiting or searching.
    bool isSearching() const;

    // Derived from the state at every call.
    // While a query is set: the library's documents whose names contain it
    // (as typed, case-insensitively), in the library's order, then those of
    // the other hits, in the hits' order.
    std::vector<storage::StoredDocument> searchResults() const;
    // The hit a row shows: none without a query or for a name match.
    std::optional<storage::SearchHit> hit(const storage::StoredDocument& document) const;
    // The folder's documents, or the search results while a query is set,
    // ordered by the sort.
    std::vector<storage::StoredDocument> visibleDocuments() const;
    // None while searching; else the vault first, the others by name.
    std::vector<storage::Folder> visibleFolders() const;
    std::vector<DayGroup> dayGroups() const;
    // The time-and-pages line of a row while the list is grouped by day.
    std::optional<std::string> rowMeta(const storage::StoredDocument& document) const;
    // Stands in for the user's calendar (tests).
    void setCalendar(foundation::DayCalendar calendar);

    // Operations; each changes the library only through the store.
    concurrency::Task<void> reload();
    void open(const storage::StoredDocument& document);
    void toggleSelecting();
    concurrency::Task<void> moveDropped(std::vector<std::string> relativePaths, std::string toFolder);
    concurrency::Task<void> createFolder();
    concurrency::Task<void> lockSelected();
    concurrency::Task<void> moveSelected(std::string toFolder);
    concurrency::Task<void> deleteSelected();
    void combine();
    concurrency::Task<void> toggleLock(storage::Folder folder);
    concurrency::Task<void> removeFolder(storage::Folder folder);
    concurrency::Task<void> unlockAndOpen(storage::Folder folder);
    // Runs an operation as a task of the screen's own, ended with the screen:
    // what the sub-models' verbs start.
    void start(concurrency::Task<void> operation);
    // How many of the operations it started are still running (tests).
    std::size_t runningOperations() const;
    // The listed folder at the path, if it is listed.
    std::optional<storage::Folder> folderAt(const QString& relativePath) const;

    // What the view calls; each starts the operation above as a task of its own.
    // The screen came into sight: lists the folder, and the root starts the
    // indexer once the library is listed and whenever its count changes.
    Q_INVOKABLE void appear();
    // The screen went out of sight (covered in its stack, or its tab left):
    // the indexer stops, whoever started it.
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openDocument(const QString& relativePath);
    Q_INVOKABLE void closeViewer();
    Q_INVOKABLE void toggleGrid();

    QString currentFolderText() const { return QString::fromStdString(m_currentFolder); }
    QString titleText() const;
    QString queryText() const { return QString::fromStdString(m_query); }
    void setQueryText(const QString& query) { setQuery(query.toStdString()); }
    QString sortName() const;
    void setSortName(const QString& raw);
    QVariantList sortOptions() const;
    QString sortShortTitle() const;
    LibrarySelection* selectionModel() const { return m_selection; }
    LibraryFolderActions* folderActionsModel() const { return m_folderActions; }
    NewFolderDraft* newFolderModel() const { return m_newFolder; }
    QVariantList visibleFolderRows() const;
    kit::DocumentListModel* visibleDocumentList() const { return m_visibleList; }
    DayGroupListModel* dayGroupList() const { return m_dayGroupList; }
    QString scopeTitle() const;
    QString countText() const;
    bool showsSelectButton() const { return !visibleDocuments().empty(); }
    bool isEmpty() const { return visibleDocuments().empty() && visibleFolders().empty(); }
    QString emptyTitle() const;
    QString emptyMessage() const;
    QString readingText() const;
    QVariantMap editingRow() const;
    int editingPageValue() const { return m_editingPage.value_or(-1); }

signals:
    void queryChanged();
    void sortChanged();
    void usesGridChanged();
    void contentChanged();
    void visibleFoldersChanged();
    void editingChanged();
    void searchStateChanged();

private:
    void setHits(std::vector<storage::SearchHit> hits);
    void updateSearch();
    // Starts the indexer when the root is shown and the library's count is
    // not the one it was last started with in this showing.
    void updateIndexer();
    std::int64_t scansRemaining() const;
    void setFolders(std::vector<storage::Folder> folders);
    void setFolderDocuments(std::vector<storage::StoredDocument> documents);
    // The visible documents whose paths are selected, in displayed order.
    std::vector<storage::StoredDocument> selectedVisible() const;
    std::optional<storage::StoredDocument> documentAt(const std::string& relativePath) const;
    std::vector<DayGroup> dayGroupsOf(const std::vector<storage::StoredDocument>& visible) const;
    kit::ListedDocument listed(const storage::StoredDocument& document) const;
    // Brings the row models to the content as it is now.
    void updateLists();

    LibraryEnvironment& m_environment;
    const std::string m_currentFolder;
    const std::string m_initialQuery;
    std::string m_query;
    LibrarySort m_sort = LibrarySort::newest;
    bool m_usesGrid = false;
    std::optional<storage::StoredDocument> m_editing;
    std::optional<int> m_editingPage;
    std::vector<storage::Folder> m_folders;
    std::vector<storage::StoredDocument> m_folderDocs;
    std::optional<foundation::DayCalendar> m_calendar;
    std::vector<storage::SearchHit> m_hits;
    bool m_shown = false;
    bool m_listed = false;  // the appearing reload has finished
    std::optional<std::size_t> m_indexedCount;
    std::unique_ptr<PageTextSearch> m_search;
    kit::DocumentListModel* m_visibleList;  // children of the screen
    DayGroupListModel* m_dayGroupList;
    LibrarySelection* m_selection;  // children of the screen, as the lists
    LibraryFolderActions* m_folderActions;
    NewFolderDraft* m_newFolder;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::library
