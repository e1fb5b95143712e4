/*
 * Exercises the library's models against real files in a temporary home: DocumentLibrary, the
 * Files screen with its selection, folder and new-folder sub-models, the move sheet and the
 * locked-folder screens. Tests write PDFs with set modification dates, run the asynchronous
 * operations on the main executor, then look at the disk, the models and the recorded callbacks. A
 * reload is what brings disk changes into a model, so most tests add files first and reload next.
 * Unlocking goes through a fake owner and timed steps through a virtual clock, which moves when a
 * test advances it.
 */
#include "quillo/library/DocumentLibrary.h"
#include "quillo/kit/DocumentRows.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/library/LibraryScreenModel.h"
#include "quillo/kit/LibraryTexts.h"
#include "quillo/library/LockedFoldersModel.h"
#include "quillo/library/MoveToFolderModel.h"
#include "quillo/kit/AppLock.h"

#include "tests/quillo/app/ShellFakes.h"
#include "tests/quillo/kit/RowSignals.h"
#include "tests/quillo/storage/LibraryFixture.h"
#include "tests/support/Tools.h"

#include "platform/concurrency/Clock.h"
#include "quillo/navigation/ScanPreferences.h"

#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <filesystem>
#include <functional>

namespace quillo::library {
namespace {

using namespace std::chrono_literals;
using kit::DocumentListModel;
using storage::StoredDocument;
namespace fs = std::filesystem;

std::vector<std::string> paths(const std::vector<StoredDocument>& documents)
{
    std::vector<std::string> out;
    for (const auto& document : documents)
        out.push_back(document.relativePath);
    return out;
}

// Gives relative paths, so a nested folder would read with its parents and not by its last part
// alone.
std::vector<std::string> names(const std::vector<storage::Folder>& folders)
{
    std::vector<std::string> out;
    for (const auto& folder : folders)
        out.push_back(folder.relativePath);
    return out;
}

// A library over a temporary home, with a store, an app lock whose owner
// answers as told, recorded actions and haptics, and a virtual clock.
class LibraryModelTest : public storage::test::LibraryTest {
protected:
    // The callbacks only record what they are told, so a test can check that something was asked
    // for, how often and in which order.
    LibraryModelTest()
        : library(store, [this](const std::vector<StoredDocument>& documents) { published.push_back(documents); }),
          lock(owner),
          environment(LibraryEnvironment::Services{
              library, lock, defaults,
              [this](const navigation::ToolAction& action) { actions.push_back(action); },
              [this](Haptic haptic) { haptics.push_back(haptic); },
              [this](const StoredDocument& document) { invalidated.push_back(document.relativePath); }, &clock})
    {
    }

    // A PDF at the path, modified `minutesAgo` before the clock's now.
    void addDocument(const std::string& relativePath, int minutesAgo, int pages = 1)
    {
        const fs::path file = addPdf(relativePath, pages);
        const auto when = clock.now() - std::chrono::minutes(minutesAgo);
        // Set after the PDF is written, since writing stamps the real time. Listings are ordered
        // by this date, and with the virtual clock standing still the same minutesAgo gives the
        // same date again, even when the file is rewritten.
        fs::last_write_time(file, fs::file_time_type::clock::from_sys(when));
    }

    // The calendar is fixed to UTC so that the day sections do not depend on the machine's time
    // zone.
    std::unique_ptr<LibraryScreenModel> screen(const std::string& folder = "")
    {
        auto model = std::make_unique<LibraryScreenModel>(environment, folder, "");
        model->setCalendar(foundation::DayCalendar("UTC"));
        return model;
    }

    // Writes the preference into the same defaults that the environment reads, so it takes effect
    // for screens that already exist.
    void setHaptics(bool on) { defaults.set(navigation::HapticSettings::kKey, on); }

    // Members are built in this order and destroyed in reverse. The recorders stand before the
    // library, the lock and the environment, so they exist for as long as a callback could write
    // to them.
    foundation::UserDefaults defaults{home() / "test-defaults.json"};
    app::test::FakeOwner owner;
    concurrency::VirtualClock clock;
    std::vector<std::vector<StoredDocument>> published;
    std::vector<navigation::ToolAction> actions;
    std::vector<Haptic> haptics;
    std::vector<std::string> invalidated;
    DocumentLibrary library;
    kit::AppLock lock;
    LibraryEnvironment environment;
};

TEST_F(LibraryModelTest, AFreshLibraryHoldsNothingUntilItsFirstReload)
{
    addDocument("a.pdf", 1);
    // The file is already on disk, so the empty list shows that building the library reads nothing
    // by itself.
    EXPECT_TRUE(library.documents().empty());
    EXPECT_TRUE(library.recentDocuments().empty());
    EXPECT_FALSE(library.isLoading());
    EXPECT_TRUE(published.empty());
}

TEST_F(LibraryModelTest, ReloadListsNewestFirstAndNotifiesOnlyWhenTheListChanged)
{
    addDocument("old.pdf", 30);
    addDocument("Work/new.pdf", 1);
    addDocument("middle.pdf", 10);
    QSignalSpy changed(&library, &DocumentLibrary::documentsChanged);
    QSignalSpy loading(&library, &DocumentLibrary::isLoadingChanged);

    wait(library.reload());
    EXPECT_EQ(paths(library.documents()), (std::vector<std::string>{"Work/new.pdf", "middle.pdf", "old.pdf"}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(loading.count(), 2);  // on, then off
    EXPECT_FALSE(library.isLoading());

    // Nothing new on disk: no notification, but the widgets are told again.
    wait(library.reload());
    EXPECT_EQ(changed.count(), 1);
    // Both reloads published, while documentsChanged came once: publishing follows each reload,
    // the signal follows a difference.
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1], library.documents());

    // A new modification date on the same path is a change.
    fs::last_write_time(documents() / "old.pdf",
                        fs::file_time_type::clock::from_sys(clock.now() + 1min));
    // The date was set one minute past now, later than the others, so old.pdf also moves to the
    // front.
    wait(library.reload());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(library.documents().front().relativePath, "old.pdf");
}

// The views read the list as row models: a reload inserts, removes or
// updates the rows it changed and leaves the others alone.
TEST_F(LibraryModelTest, TheListModelsFollowAReloadRowByRow)
{
    addDocument("old.pdf", 30);
    addDocument("middle.pdf", 10);
    wait(library.reload());
    DocumentListModel& all = *library.documentList();
    DocumentListModel& recent = *library.recentList();
    ASSERT_EQ(all.count(), 2);
    // Attached after the first reload, so the two rows of the filling are not counted.
    QSignalSpy inserted(&all, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&all, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&all, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&all, &QAbstractItemModel::modelReset);
    QSignalSpy recentInserted(&recent, &QAbstractItemModel::rowsInserted);

    addDocument("new.pdf", 1);
    wait(library.reload());
    ASSERT_EQ(inserted.count(), 1);
    // First and last row are both 0: the newest document goes in on top, as one row.
    EXPECT_EQ(inserted.front().at(1).toInt(), 0);
    EXPECT_EQ(inserted.front().at(2).toInt(), 0);
    // Two recent documents and a new one make three, which still fits the list of recents, so
    // nothing has to leave it.
    EXPECT_EQ(recentInserted.count(), 1);
    EXPECT_EQ(paths(all.documents()), paths(library.documents()));
    EXPECT_EQ(paths(recent.documents()), paths(library.recentDocuments()));

    wait(library.reload());  // nothing new on disk
    // The spies run on from before, so an unchanged 1 means that the second reload inserted
    // nothing.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(reset.count(), 0);
}

// A top-level "Locked" without its marker is listed by the store, but its
// documents are never recent.
std::vector<std::string> listedPaths(const DocumentListModel& model)
{
    return paths(model.documents());
}

// The Files screen's row models show what its listing says: the visible
// documents in order, and the day sections with their documents.
void expectListsMirror(const LibraryScreenModel& screen)
{
    EXPECT_EQ(listedPaths(*screen.visibleDocumentList()), paths(screen.visibleDocuments()));
    const auto groups = screen.dayGroups();
    const DayGroupListModel& sections = *screen.dayGroupList();
    ASSERT_EQ(sections.count(), static_cast<int>(groups.size()));
    for (int i = 0; i < sections.count(); ++i) {
        const auto& group = groups[static_cast<std::size_t>(i)];
        EXPECT_EQ(sections.data(sections.index(i), DayGroupListModel::groupIdRole).toString().toStdString(), group.id);
        // A section without a title reads as empty text through the role, so nullopt is compared
        // as "".
        EXPECT_EQ(sections.data(sections.index(i), DayGroupListModel::titleRole).toString().toStdString(),
                  group.title.value_or(""));
        EXPECT_EQ(listedPaths(*sections.documentsAt(i)), paths(group.documents));
    }
}

// The Files screen's lists change by the rows a change touches: selecting a
// document or a new record of it updates its one row, in the flat list and
// in its day section, and never resets a list.
TEST_F(LibraryModelTest, TheFilesListsFollowAChangeRowByRow)
{
    addDocument("a.pdf", 10);
    addDocument("b.pdf", 20, 2);
    addDocument("c.pdf", 60 * 24 + 5);  // the day before
    auto root = screen();
    wait(root->reload());
    expectListsMirror(*root);
    DocumentListModel& flat = *root->visibleDocumentList();
    DayGroupListModel& sections = *root->dayGroupList();
    ASSERT_EQ(sections.count(), 2);
    DocumentListModel& firstDay = *sections.documentsAt(0);
    ASSERT_EQ(listedPaths(firstDay), (std::vector<std::string>{"a.pdf", "b.pdf"}));
    // Attached once the lists are filled; the counts below add up over the whole test, so later
    // expectations include the earlier changes.
    kit::test::RowSignals flatSignals(&flat), sectionSignals(&sections), daySignals(&firstDay);
    // Sums what must not happen when a row is merely updated: rows in, rows out and whole-list
    // changes. Zero means the view kept its rows; updated rows are checked apart.
    const auto untouched = [](const kit::test::RowSignals& spies) {
        return spies.insertedRows() + spies.removedRows() + spies.wholesale();
    };

    root->toggleSelecting();
    EXPECT_TRUE(flatSignals.changed.isEmpty()) << "selection mode alone marks no row";
    // In selection mode open toggles the document instead of opening it. Row 1 is b.pdf, in the
    // flat list and in its day section alike.
    root->open(root->visibleDocuments()[1]);
    EXPECT_EQ(flatSignals.changedRows(), std::vector<int>{1});
    EXPECT_TRUE(flat.data(flat.index(1), DocumentListModel::isSelectedRole).toBool());
    EXPECT_EQ(daySignals.changedRows(), std::vector<int>{1});
    EXPECT_TRUE(firstDay.data(firstDay.index(1), DocumentListModel::isSelectedRole).toBool());

    // b is written again, bigger, at the same time of day: only its row changes.
    const auto bytesBefore = flat.data(flat.index(1), DocumentListModel::byteCountRole).toLongLong();
    // Same age and a clock that has not moved, so the date and the place in the list stay and only
    // the page count and the size differ.
    addDocument("b.pdf", 20, 5);
    wait(root->reload());
    // The first 1 is the earlier selection, the second is the new record.
    EXPECT_EQ(flatSignals.changedRows(), (std::vector<int>{1, 1}));
    EXPECT_GT(flat.data(flat.index(1), DocumentListModel::byteCountRole).toLongLong(), bytesBefore);
    EXPECT_EQ(daySignals.changedRows(), (std::vector<int>{1, 1}));
    EXPECT_EQ(untouched(flatSignals) + untouched(daySignals), 0);
    // The section's own row stays untouched: the change is told by the nested model alone, so the
    // section as a whole is not redrawn.
    EXPECT_EQ(sectionSignals.changed.count() + untouched(sectionSignals), 0);
    expectListsMirror(*root);

    // A new document of the same day goes in as one row.
    addDocument("n.pdf", 5);
    wait(root->reload());
    // Five minutes old, n.pdf is the newest and belongs to the first day, so it is one row in both
    // lists and the number of sections stays.
    EXPECT_EQ(flatSignals.insertedRows(), 1);
    EXPECT_EQ(daySignals.insertedRows(), 1);
    EXPECT_EQ(flatSignals.wholesale() + daySignals.wholesale() + sectionSignals.wholesale(), 0);
    EXPECT_EQ(untouched(sectionSignals), 0);
    expectListsMirror(*root);
}

// The folder strip is told of the folders only when they change: a
// selection or a new document elsewhere leaves its tabs as they are.
TEST_F(LibraryModelTest, TheFolderStripIsToldOnlyWhenItsFoldersChange)
{
    addDocument("Work/a.pdf", 10);
    addDocument("b.pdf", 20);
    auto root = screen();
    wait(root->reload());
    QSignalSpy told(root.get(), &LibraryScreenModel::visibleFoldersChanged);
    // Counts the rows as the strip shows them, which is not the number of folders while a query is
    // set.
    const auto folders = [&] { return root->visibleFolderRows().size(); };
    ASSERT_EQ(folders(), 2);  // the vault and Work

    root->toggleSelecting();
    root->open(root->visibleDocuments().back());
    root->toggleSelecting();
    addDocument("c.pdf", 5);
    // c.pdf lies outside the vault and Work, so neither tab has anything new to show and the
    // reload must stay silent.
    wait(root->reload());
    EXPECT_EQ(told.count(), 0);

    root->setQuery("b");  // no folders while searching
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(folders(), 0);
    // The strip was already empty under the first query, so a longer query changes nothing and is
    // not told.
    root->setQuery("bc");
    EXPECT_EQ(told.count(), 1);
    root->setQuery("");
    EXPECT_EQ(told.count(), 2);
    EXPECT_EQ(folders(), 2);

    // The same folders in the same order, yet a tab shows how many documents its folder holds, so
    // a new count is a change.
    addDocument("Work/d.pdf", 5);  // Work counts one more
    wait(root->reload());
    EXPECT_EQ(told.count(), 3);
}

// Whatever the sort or the query, the row models show the same rows, order
// and sections as the listing.
TEST_F(LibraryModelTest, TheFilesListsShowTheListingForEverySortAndQuery)
{
    addDocument("Lease.pdf", 10, 3);
    addDocument("Work/Invoice lease.pdf", 30);
    addDocument("b.pdf", 60 * 24 * 3, 2);
    addDocument("a.pdf", 60 * 24 * 40);
    auto root = screen();
    wait(root->reload());
    wait(library.reload());
    // Spied on across all sorts and queries, so the last check covers each switch between them.
    kit::test::RowSignals flatSignals(root->visibleDocumentList()), sectionSignals(root->dayGroupList());
    for (LibrarySort sort : kAllLibrarySorts) {
        SCOPED_TRACE(rawValue(sort).data());
        root->setSort(sort);
        expectListsMirror(*root);
        // Matches Lease.pdf and Work/Invoice lease.pdf whatever their capitals, so the list is
        // never empty here and the single untitled section must exist.
        root->setQuery("lease");
        expectListsMirror(*root);
        EXPECT_EQ(root->dayGroupList()->count(), 1);
        root->setQuery("");
        expectListsMirror(*root);
    }
    // Even a new sort order, which may displace many rows, arrives as row changes and not as a
    // reset.
    EXPECT_EQ(flatSignals.wholesale() + sectionSignals.wholesale(), 0);
}

TEST_F(LibraryModelTest, RecentDocumentsAreTheThreeNewestOutsideTheVaultPath)
{
    addDocument("Locked/secret.pdf", 0);
    for (int i = 1; i <= 5; ++i)
        addDocument("doc" + std::to_string(i) + ".pdf", i);
    wait(library.reload());
    // The vault's document is the newest of all and does stand in the full list, so its absence
    // from the recents comes from its path and not from its age. After it, doc1 to doc3 fill the
    // three places and doc4 and doc5 fall off.
    ASSERT_EQ(library.documents().front().relativePath, "Locked/secret.pdf");
    EXPECT_EQ(paths(library.recentDocuments()), (std::vector<std::string>{"doc1.pdf", "doc2.pdf", "doc3.pdf"}));
}

TEST_F(LibraryModelTest, RecentDocumentsAreEmptyWhenOnlyTheVaultHoldsDocuments)
{
    addDocument("Locked/only.pdf", 0);
    wait(library.reload());
    // Shows that the library did list the document, so the empty recents are due to the rule and
    // not to a reload that found nothing.
    EXPECT_EQ(library.documents().size(), 1u);
    EXPECT_TRUE(library.recentDocuments().empty());
}

TEST_F(LibraryModelTest, OverlappingReloadsBothFinish)
{
    addDocument("a.pdf", 1);
    concurrency::TaskScope scope;
    // Both are started before the executor runs to the end, so the second can begin while the
    // first is under way.
    scope.spawn(library.reload());
    scope.spawn(library.reload());
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return scope.runningCount() == 0; }, 20s));
    // Neither reload is dropped or merged with the other: each publishes its own result.
    EXPECT_EQ(published.size(), 2u);
    // The flag must go off when both are done, whichever ends last.
    EXPECT_FALSE(library.isLoading());
    EXPECT_EQ(paths(library.documents()), std::vector<std::string>{"a.pdf"});
}

TEST_F(LibraryModelTest, ContentsOfAMissingFolderAreEmptyAndLeaveTheListAlone)
{
    addDocument("a.pdf", 1);
    wait(library.reload());
    QSignalSpy changed(&library, &DocumentLibrary::documentsChanged);
    // A folder that does not exist is not an error; it reads as an empty one, and the library's
    // own list is not replaced by that result.
    const auto contents = wait(library.contents("Nowhere"));
    EXPECT_TRUE(contents.folders.empty());
    EXPECT_TRUE(contents.documents.empty());
    EXPECT_EQ(library.documents().size(), 1u);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(LibraryModelTest, TheRootCreatesTheVaultAndShowsItFirst)
{
    fs::create_directories(documents() / "Zeta");
    fs::create_directories(documents() / "Alpha");
    auto root = screen();
    wait(root->reload());
    EXPECT_TRUE(fs::exists(documents() / "Locked" / ".locked"));
    // The others are in alphabetical order, but the vault stands first, although Alpha would come
    // before Locked by name.
    EXPECT_EQ(names(root->visibleFolders()), (std::vector<std::string>{"Locked", "Alpha", "Zeta"}));

    // A folder screen never creates it.
    fs::remove_all(documents() / "Locked");
    auto folder = screen("Alpha");
    wait(folder->reload());
    // Only the reload of the root makes the vault, so looking into a folder does not bring back
    // one that was removed.
    EXPECT_FALSE(fs::exists(documents() / "Locked"));
}

TEST_F(LibraryModelTest, TitlesOfTheRootTheVaultAndNestedFolders)
{
    struct Case {
        const char* folder;
        const char* title;
        const char* scope;
    } cases[] = {{"", "Files", "All"}, {"Locked", "Locked", "Locked"}, {"Receipts/2024", "2024", "2024"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        auto model = screen(c.folder);
        EXPECT_EQ(model->titleText().toStdString(), c.title);
        EXPECT_EQ(model->scopeTitle().toStdString(), c.scope);
    }
}

TEST_F(LibraryModelTest, AQueryOnAFolderSearchesTheWholeLibraryOutsideLockedFolders)
{
    addDocument("Work/Invoice March.pdf", 1);
    addDocument("Work/Letter.pdf", 2);
    addDocument("invoice april.pdf", 3);
    addDocument("Locked/Invoice secret.pdf", 4);
    fs::create_directories(documents() / "Work/Sub");
    // Writes the vault's marker. With it the store leaves the vault's documents out of its
    // listing, so "Locked/Invoice secret.pdf" cannot match the query below.
    wait(store.ensureVault());
    auto work = screen("Work");
    wait(work->reload());
    // Work/Sub is shown before the query is set, so its absence afterwards is the effect of the
    // query.
    ASSERT_EQ(work->visibleFolders().size(), 1u);

    QSignalSpy content(work.get(), &LibraryScreenModel::contentChanged);
    work->setQuery("INVOICE");
    EXPECT_GE(content.count(), 1);
    EXPECT_TRUE(work->visibleFolders().empty());
    // "invoice april.pdf" lies outside Work and is found all the same; the capitals of the query
    // and the names do not matter, and the newer document comes first.
    EXPECT_EQ(paths(work->visibleDocuments()),
              (std::vector<std::string>{"Work/Invoice March.pdf", "invoice april.pdf"}));
    EXPECT_EQ(work->countText().toStdString(), "· 2");

    // A query of spaces is set: no folders, and only names holding a space.
    work->setQuery(" ");
    EXPECT_TRUE(work->visibleFolders().empty());
    // The query is not trimmed: "Invoice March" and "invoice april" hold a space and "Letter" does
    // not, which leaves two.
    EXPECT_EQ(work->visibleDocuments().size(), 2u);

    work->setQuery("nothing like it");
    EXPECT_TRUE(work->isEmpty());
    EXPECT_EQ(work->emptyTitle().toStdString(), "Nothing says “nothing like it”");
    // With no document shown there is nothing to select, so the button goes.
    EXPECT_FALSE(work->showsSelectButton());
}

TEST_F(LibraryModelTest, SortsKeepTheListingOrderForTies)
{
    addDocument("Scan 10.pdf", 1);
    addDocument("scan 9.pdf", 2);
    addDocument("big.pdf", 3, 6);
    addDocument("same size.pdf", 4);
    auto root = screen();
    wait(root->reload());
    // Sorting by name ignores capitals and compares numbers by value, so 9 comes before 10 though
    // the character 1 sorts before 9.
    root->setSort(LibrarySort::name);
    EXPECT_EQ(paths(root->visibleDocuments()),
              (std::vector<std::string>{"big.pdf", "same size.pdf", "scan 9.pdf", "Scan 10.pdf"}));
    EXPECT_EQ(root->sortShortTitle().toStdString(), "By name");
    // Six pages make big.pdf the largest file, although two others are newer.
    root->setSort(LibrarySort::size);
    EXPECT_EQ(root->visibleDocuments().front().relativePath, "big.pdf");
    // The three one-page files are equally large: newest first, as listed.
    EXPECT_EQ(paths(root->visibleDocuments())[1], "Scan 10.pdf");
    root->setSort(LibrarySort::oldest);
    EXPECT_EQ(root->sortShortTitle().toStdString(), "By date");
    // Four minutes old, it has the earliest date of the four.
    EXPECT_EQ(root->visibleDocuments().front().relativePath, "same size.pdf");
}

TEST_F(LibraryModelTest, RowMetaOnlyWhileGroupedByDay)
{
    addDocument("a.pdf", 1, 1);
    addDocument("b.pdf", 2, 3);
    auto root = screen();
    wait(root->reload());
    // A copy, so the same documents can be asked about after the sort and the query change.
    const auto documents = root->visibleDocuments();
    EXPECT_NE(root->rowMeta(documents[0])->find("  \u00B7  1 page"), std::string::npos);
    EXPECT_NE(root->rowMeta(documents[1])->find("3 pages"), std::string::npos);
    root->setSort(LibrarySort::size);
    // No value, not an empty text: by size, with no day sections, the row has no such meta to
    // show.
    EXPECT_FALSE(root->rowMeta(documents[0]).has_value());
    root->setSort(LibrarySort::newest);
    root->setQuery("a");
    EXPECT_FALSE(root->rowMeta(documents[0]).has_value());
}

TEST_F(LibraryModelTest, TappingInSelectionModeTogglesAndNeverOpens)
{
    addDocument("a.pdf", 1);
    auto root = screen();
    wait(root->reload());
    // Copied, so the later taps act on the same document whatever the screen does to its list.
    const StoredDocument document = root->visibleDocuments().front();
    root->toggleSelecting();
    root->open(document);
    EXPECT_EQ(root->selection().paths().count("a.pdf"), 1u);
    EXPECT_TRUE(root->selection().showsBar());
    root->open(document);
    EXPECT_TRUE(root->selection().paths().empty());
    // The bar needs at least one selected document, while the mode goes on without any, so taking
    // back the last choice does not leave the mode.
    EXPECT_FALSE(root->selection().showsBar());
    EXPECT_TRUE(root->selection().isSelecting());
    EXPECT_FALSE(root->editing().has_value());

    root->open(document);
    root->toggleSelecting();  // Done empties the selection
    // If the old choice survived Done, the next time the mode is entered would start with
    // documents already picked.
    EXPECT_TRUE(root->selection().paths().empty());
    root->open(document);
    // Outside the mode the same call opens the document for editing, and no particular page is
    // asked for.
    EXPECT_EQ(root->editing(), document);
    EXPECT_FALSE(root->editingPage().has_value());
}

TEST_F(LibraryModelTest, LockMovesOnlyVisibleSelectedDocumentsIntoTheVault)
{
    addDocument("a.pdf", 1);
    addDocument("b.pdf", 2);
    auto root = screen();
    wait(root->reload());
    root->toggleSelecting();
    root->open(root->visibleDocuments()[0]);
    root->open(root->visibleDocuments()[1]);
    // The selection still holds both paths. The action takes only those that the query leaves
    // visible, so a document the user cannot see is not moved.
    root->setQuery("a");  // b is selected but no longer visible
    // Drops what selecting may have played, so the comparison below sees the lock alone.
    haptics.clear();
    wait(root->lockSelected());
    EXPECT_TRUE(fs::exists(documents() / "Locked/a.pdf"));
    EXPECT_TRUE(fs::exists(documents() / "b.pdf"));
    EXPECT_FALSE(root->selection().isSelecting());
    // b is dropped from the selection too, although it was not moved: the action ends the whole
    // selection.
    EXPECT_TRUE(root->selection().paths().empty());
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::success});
    // The vault stays out of the library's list.
    EXPECT_EQ(paths(library.documents()), std::vector<std::string>{"b.pdf"});

    // With nothing selected visible, Lock does nothing and the mode stays.
    root->toggleSelecting();
    // The only document left in the list is b.pdf; it is selected first and then hidden by a query
    // that matches nothing.
    root->open(library.documents().front());
    root->setQuery("zzz");
    wait(root->lockSelected());
    EXPECT_TRUE(root->selection().isSelecting());
    EXPECT_TRUE(fs::exists(documents() / "b.pdf"));
}

TEST_F(LibraryModelTest, MoveTakesOnlyTheFoldersOwnSelectedDocuments)
{
    addDocument("Work/w.pdf", 1);
    // At the root, so from Work it is reached only by searching. It can be selected there, but it
    // is not one of Work's own documents.
    addDocument("elsewhere w.pdf", 2);
    fs::create_directories(documents() / "Archive");
    auto work = screen("Work");
    wait(work->reload());
    work->setQuery("w");
    work->toggleSelecting();
    for (const auto& document : work->visibleDocuments())
        work->open(document);
    ASSERT_EQ(work->selection().paths().size(), 2u);
    // Unlike lockSelected, which goes by what is visible, a move goes by the folder: both
    // documents are visible and selected, and only Work/w.pdf leaves.
    wait(work->moveSelected("Archive"));
    EXPECT_TRUE(fs::exists(documents() / "Archive/w.pdf"));
    EXPECT_TRUE(fs::exists(documents() / "elsewhere w.pdf"));
    EXPECT_FALSE(work->selection().isSelecting());

    // The sheet is opened for documents that lie in Archive. That folder is listed but disabled,
    // as a move into it would change nothing, while the root stays open as a target.
    MoveToFolderModel sheet(environment, "Archive");
    wait(sheet.load());
    EXPECT_EQ(names(sheet.options()), (std::vector<std::string>{"Archive", "Work"}));  // never the vault
    EXPECT_TRUE(sheet.rootEnabled());
    EXPECT_FALSE(sheet.optionRows()[0].toMap().value("enabled").toBool());
}

TEST_F(LibraryModelTest, DeleteRemovesTheSelectedFilesAndTheirThumbnails)
{
    addDocument("a.pdf", 1);
    addDocument("b.pdf", 2);
    addDocument("c.pdf", 3);
    auto root = screen();
    wait(root->reload());
    root->toggleSelecting();
    for (const auto& document : root->visibleDocuments())
        root->open(document);
    haptics.clear();
    wait(root->deleteSelected());
    EXPECT_FALSE(fs::exists(documents() / "a.pdf"));
    EXPECT_FALSE(fs::exists(documents() / "c.pdf"));
    // Each deleted document is passed on once, in the order of the list, which is newest first, so
    // that its thumbnail can be dropped.
    EXPECT_EQ(invalidated, (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
    EXPECT_TRUE(root->visibleDocuments().empty());
    EXPECT_FALSE(root->selection().isSelecting());
    // Locking and dropping play a success haptic; deleting plays none.
    EXPECT_TRUE(haptics.empty());
}

TEST_F(LibraryModelTest, ADropMovesTheListedDocumentsInOrderAndPlaysOneHaptic)
{
    addDocument("a.pdf", 1);
    addDocument("b.pdf", 2);
    addDocument("c.pdf", 3);
    fs::create_directories(documents() / "Inbox");
    auto root = screen();
    wait(root->reload());
    haptics.clear();
    // Paths the screen does not list are passed over, and the remaining three are still moved.
    wait(root->moveDropped({"c.pdf", "not a document", "a.pdf", "b.pdf"}, "Inbox"));
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        EXPECT_TRUE(fs::exists(documents() / "Inbox" / name)) << name;
    // One haptic for the whole drop, not one for each of the three files.
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::success});
    EXPECT_TRUE(root->visibleDocuments().empty());

    setHaptics(false);
    wait(root->moveDropped({"nothing"}, "Inbox"));
    // Nothing was moved and haptics are off, so the count stays where the first drop left it.
    EXPECT_EQ(haptics.size(), 1u);
}

// The views call the verbs on the screen's sub-models: each starts the
// screen's own operation, and the sub-model reads as the screen then is.
TEST_F(LibraryModelTest, TheSubModelsVerbsStartTheScreensOperations)
{
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        addDocument(name, 1);
    auto root = screen();
    wait(root->reload());
    LibrarySelection& selection = root->selection();
    LibraryFolderActions& folders = root->folderActions();
    NewFolderDraft& draft = root->newFolder();
    // Enters selection mode and picks one document. toggle flips the mode, so this works only if
    // the mode was off before.
    const auto select = [&](const std::string& path) {
        selection.toggle();
        root->openDocument(QString::fromStdString(path));
        ASSERT_TRUE(selection.showsBar());
    };
    // Looks the folder up anew at each call, because an operation reloads the screen and an
    // earlier copy would keep the old lock state.
    const auto listedFolder = [&](const std::string& name) -> std::optional<storage::Folder> {
        for (const auto& folder : root->folders())
            if (folder.name == name)
                return folder;
        return std::nullopt;
    };

    // act only starts an operation and returns. done is asked after the running operations have
    // come down to zero.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
    };
    // The cases run on one screen and build on each other: the first makes Taxes, later ones move
    // a.pdf and d.pdf into it, and only then is it locked. Changing their order breaks them.
    const Case cases[] = {
        {"a new folder typed and confirmed",
         [&] {
             draft.request();
             EXPECT_TRUE(draft.isShown());
             draft.setNameText(QStringLiteral("Taxes"));
             draft.confirm();
         },
         [&] { return listedFolder("Taxes").has_value(); }},
        {"a new folder cancelled",
         [&] {
             draft.request();
             draft.setNameText(QStringLiteral("Never"));
             draft.cancel();
         },
         [&] { return !fs::exists(documents() / "Never"); }},
        {"a move from the selection bar",
         [&] {
             select("a.pdf");
             selection.setMoving(true);
             selection.moveTo(QStringLiteral("Taxes"));
             // The sheet closes as soon as a target is chosen, before the move itself has
             // finished.
             EXPECT_FALSE(selection.isMoving());
         },
         [&] { return fs::exists(documents() / "Taxes/a.pdf"); }},
        {"a lock from the selection bar", [&] { select("b.pdf"); selection.lock(); },
         [&] { return fs::exists(documents() / "Locked/b.pdf"); }},
        {"a delete from the selection bar", [&] { select("c.pdf"); selection.remove(); },
         [&] { return !fs::exists(documents() / "c.pdf"); }},
        {"a drop on a folder", [&] { folders.drop({QStringLiteral("d.pdf")}, QStringLiteral("Taxes")); },
         [&] { return fs::exists(documents() / "Taxes/d.pdf"); }},
        {"a lock from a folder's menu", [&] { folders.toggleLock(QStringLiteral("Taxes")); },
         [&] { return listedFolder("Taxes") && listedFolder("Taxes")->isLocked; }},
        {"the vault's menu changes nothing", [&] { folders.remove(QStringLiteral("Locked")); },
         [&] { return fs::is_directory(documents() / "Locked"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // The verbs hand back nothing to wait for, so the executor is run until the screen counts
        // no operation in progress.
        EXPECT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return root->runningOperations() == 0; }, 10s));
        EXPECT_TRUE(c.done());
        EXPECT_FALSE(draft.isShown());
        EXPECT_TRUE(draft.name().empty());
        // Also what the next case rests on: with the mode still on, its select would switch it off
        // instead.
        EXPECT_FALSE(selection.isSelecting()) << "each operation ends the selection";
        EXPECT_TRUE(selection.paths().empty());
    }
    // The menu case locked Taxes and nothing has opened the app lock since, so entering it has to
    // ask.
    EXPECT_TRUE(folders.needsUnlock(QStringLiteral("Taxes")));
}

TEST_F(LibraryModelTest, CreatingAFolderTrimsItsNameAndIgnoresBlankNames)
{
    auto root = screen();
    root->newFolder().setName("   ");
    // The draft is emptied even though no folder was made, so blank text does not linger for the
    // next time.
    wait(root->createFolder());
    EXPECT_TRUE(root->newFolder().name().empty());
    EXPECT_TRUE(root->folders().empty());  // no reload either: the vault is not made

    root->newFolder().setName("  Taxes \n");
    // Spaces and the line break around the name are cut off. This time the screen reloads, which
    // is also why the vault appears in the list.
    wait(root->createFolder());
    EXPECT_TRUE(fs::is_directory(documents() / "Taxes"));
    EXPECT_TRUE(root->newFolder().name().empty());
    EXPECT_EQ(names(root->visibleFolders()), (std::vector<std::string>{"Locked", "Taxes"}));
}

TEST_F(LibraryModelTest, FolderActionsAskTheAppLockOnlyForLockedFolders)
{
    fs::create_directories(documents() / "Private");
    auto root = screen();
    wait(root->reload());
    // Reads the folder from the screen each time, since the lock state decides what an action does
    // and a copy from before the last action would carry the old one. An unknown path gives an
    // empty Folder, which then fails the checks.
    auto folderNamed = [&](const std::string& path) {
        for (const auto& folder : root->folders())
            if (folder.relativePath == path)
                return folder;
        return storage::Folder{};
    };

    wait(root->toggleLock(folderNamed("Private")));  // locking asks nobody
    EXPECT_TRUE(owner.reasons.empty());
    EXPECT_TRUE(folderNamed("Private").isLocked);
    EXPECT_TRUE(root->folderActions().needsUnlock(QStringLiteral("Private")));

    // A refused owner stops the removal before the disk is touched, and the reason shown to the
    // owner names the folder.
    owner.answer = auth::AuthenticationResult::failed;
    wait(root->removeFolder(folderNamed("Private")));
    EXPECT_EQ(owner.reasons, std::vector<std::string>{"Unlock Private"});
    EXPECT_TRUE(fs::exists(documents() / "Private"));

    owner.answer = auth::AuthenticationResult::success;
    // Taking a lock away asks the owner, whereas setting it above did not.
    wait(root->toggleLock(folderNamed("Private")));
    EXPECT_FALSE(folderNamed("Private").isLocked);
    wait(root->removeFolder(folderNamed("Private")));
    EXPECT_FALSE(fs::exists(documents() / "Private"));
}

TEST_F(LibraryModelTest, ARefusedUnlockShakesAndWarnsEvenWithHapticsOff)
{
    auto root = screen();
    wait(root->reload());
    const storage::Folder vault = root->visibleFolders().front();
    ASSERT_TRUE(vault.isVault());
    // Turned off to show that the warning ignores the setting.
    setHaptics(false);
    owner.answer = auth::AuthenticationResult::cancelled;

    concurrency::TaskScope scope;
    // Started and not waited for: after a refusal the operation sleeps on the virtual clock, which
    // moves only when the test advances it, so waiting here would not return.
    scope.spawn(root->unlockAndOpen(vault));
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return root->folderActions().refusedFolder().has_value(); }, 10s));
    EXPECT_EQ(owner.reasons, std::vector<std::string>{"Unlock Locked"});
    EXPECT_EQ(root->folderActions().phase(QStringLiteral("Locked")), LibraryFolderActions::Refused);
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::warning});
    // Ends the shake. Until then the folder stays in the Refused phase, and afterwards it has to
    // be ready for another try.
    clock.advance(520ms);
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return scope.runningCount() == 0; }, 10s));
    EXPECT_EQ(root->folderActions().phase(QStringLiteral("Locked")), LibraryFolderActions::Idle);
    // A refusal must not leave a destination behind, or the folder would open in spite of it.
    EXPECT_FALSE(root->folderActions().unlockedDestination().has_value());
}

TEST_F(LibraryModelTest, AVaultWhosePasswordCannotBeCheckedSaysWhyAndHowToMendIt)
{
    auto root = screen();
    wait(root->reload());
    const storage::Folder vault = root->visibleFolders().front();
    ASSERT_TRUE(vault.isVault());
    // Counts over both cases, so the first, which has nothing to explain, must not add a signal.
    QSignalSpy told(&root->folderActions(), &LibraryFolderActions::unlockProblemChanged);

    struct Case {
        const char* name;
        auth::AuthenticationResult answer;
        bool says;
    } cases[] = {
        {"a wrong password only shakes", auth::AuthenticationResult::failed, false},
        {"a password the system cannot check is explained", auth::AuthenticationResult::unavailable, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner.answer = c.answer;
        concurrency::TaskScope scope;
        scope.spawn(root->unlockAndOpen(vault));
        // The refusal is cleared when the shake ends, so each round waits for its own and not for
        // the one before.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return root->folderActions().refusedFolder().has_value(); }, 10s));
        EXPECT_EQ(root->folderActions().phase(QStringLiteral("Locked")), LibraryFolderActions::Refused) << "the folder shakes all the same";
        EXPECT_EQ(!root->folderActions().unlockProblem().isEmpty(), c.says);
        if (c.says) {
            // The text has to name what the user can act on, so these two words are checked rather
            // than the full wording.
            EXPECT_TRUE(root->folderActions().unlockProblem().contains(QStringLiteral("passwd")));
            EXPECT_TRUE(root->folderActions().unlockProblem().contains(QStringLiteral("PAM")));
        }
        clock.advance(520ms);
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return scope.runningCount() == 0; }, 10s));
        // Called in both rounds. In the first there is no problem to dismiss, and the total of two
        // signals shows that this is silent.
        root->folderActions().dismissUnlockProblem();
        EXPECT_TRUE(root->folderActions().unlockProblem().isEmpty());
        EXPECT_FALSE(root->folderActions().unlockedDestination().has_value());
    }
    EXPECT_EQ(told.count(), 2) << "told once, and once taken away";
}

TEST_F(LibraryModelTest, AGrantedUnlockOpensTheFolderAfterAPauseAndThenNeedsNoMore)
{
    auto root = screen();
    wait(root->reload());
    const storage::Folder vault = root->visibleFolders().front();

    concurrency::TaskScope scope;
    scope.spawn(root->unlockAndOpen(vault));
    // A sleeper on the virtual clock means that the owner has answered and the pause before
    // opening has begun.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return clock.pendingCount() > 0; }, 10s));
    EXPECT_EQ(root->folderActions().phase(QStringLiteral("Locked")), LibraryFolderActions::Unlocking);
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::success});
    // The haptic has already played, but the destination comes only after the pause, so the view
    // does not open the folder early.
    EXPECT_FALSE(root->folderActions().unlockedDestination().has_value());
    clock.advance(260ms);
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return scope.runningCount() == 0; }, 10s));
    EXPECT_EQ(root->folderActions().unlockedDestination(), vault);
    EXPECT_EQ(root->folderActions().phase(QStringLiteral("Locked")), LibraryFolderActions::Idle);

    // Open until the app goes to the background: the next tap asks nobody.
    root->folderActions().clearUnlockedDestination();
    EXPECT_FALSE(root->folderActions().needsUnlock(QStringLiteral("Locked")));
    // A plain wait is enough here: with the lock open there is no pause to sleep through. If there
    // were one, nobody would advance the clock.
    wait(root->unlockAndOpen(vault));
    // Still the single question of the first unlock.
    EXPECT_EQ(owner.reasons.size(), 1u);
    EXPECT_EQ(root->folderActions().unlockedDestination(), vault);
}

TEST_F(LibraryModelTest, LockedFolderScreensListUnlockAndMoveOut)
{
    addDocument("Locked/report.pdf", 1);
    // The same file name outside the vault, so that moving the vault's copy out meets a name
    // already taken.
    addDocument("report.pdf", 2);
    wait(store.ensureVault());

    LockedFoldersModel folders(environment);
    wait(folders.reload());
    ASSERT_EQ(names(folders.folders()), std::vector<std::string>{"Locked"});

    lock.setUnlocked(true);  // as opening the folder leaves it
    LockedFolderContentsModel contents(environment, folders.folders().front());
    wait(contents.reload());
    ASSERT_EQ(paths(contents.documents()), std::vector<std::string>{"Locked/report.pdf"});
    EXPECT_EQ(listedPaths(*contents.documentList()), paths(contents.documents()));
    kit::test::RowSignals rows(contents.documentList());
    wait(contents.moveOut(contents.documents().front()));
    EXPECT_TRUE(contents.documents().empty());
    EXPECT_EQ(rows.removedRows(), 1) << "the row model loses the one row";
    EXPECT_EQ(rows.insertedRows() + rows.wholesale(), 0);
    // The moved document gets a number instead of replacing the report.pdf that is already there.
    EXPECT_TRUE(fs::exists(documents() / "report 2.pdf"));
    // Closed again so that the unlocking below has to ask the owner; an open lock would let the
    // refusal go untested.
    lock.lock();

    owner.answer = auth::AuthenticationResult::failed;
    wait(folders.unlock(folders.folders().front()));
    EXPECT_EQ(folders.folders().size(), 1u);
    owner.answer = auth::AuthenticationResult::success;
    wait(folders.unlock(folders.folders().front()));
    // Unlocking takes the lock off the folder, so it leaves the list of locked folders; the
    // refused try before left it in.
    EXPECT_TRUE(folders.folders().empty());
}

TEST_F(LibraryModelTest, TheVaultsListEmptiesAndClosesWhenTheAppLockComesBack)
{
    addDocument("Locked/report.pdf", 1);
    addDocument("Locked/contract.pdf", 2);
    wait(store.ensureVault());
    LockedFoldersModel folders(environment);
    wait(folders.reload());
    ASSERT_EQ(folders.folders().size(), 1u);
    // Opening asks the owner and, once granted, leaves the app lock open, which the contents model
    // needs to list anything.
    wait(folders.open(folders.folders().front()));
    ASSERT_TRUE(lock.isUnlocked());
    ASSERT_TRUE(folders.opened());

    LockedFolderContentsModel contents(environment, *folders.opened());
    wait(contents.reload());
    ASSERT_EQ(contents.documents().size(), 2u);
    contents.openDocument(QString::fromStdString(contents.documents().front().relativePath));
    ASSERT_FALSE(contents.editingRow().isEmpty());

    // The view closes on this signal, so it has to come exactly once for one locking.
    QSignalSpy closes(&contents, &LockedFolderContentsModel::lockEngaged);
    lock.lock();  // the app went to the background
    // Checked straight after lock() without running the executor: the rows must be gone at once,
    // not after a later reload.
    EXPECT_TRUE(contents.documents().empty());
    EXPECT_EQ(contents.documentList()->count(), 0);
    EXPECT_TRUE(contents.editingRow().isEmpty()) << "the open viewer closes too";
    EXPECT_EQ(closes.count(), 1);

    // Listing again while locked shows nothing, and neither does a tap on a row it showed.
    wait(contents.reload());
    EXPECT_TRUE(contents.documents().empty());
    // A view may still hold the path of a row it showed, so opening by path is refused too while
    // the lock is closed.
    contents.openDocument("Locked/report.pdf");
    EXPECT_TRUE(contents.editingRow().isEmpty());
}

TEST_F(LibraryModelTest, ListRowsOfUncountableDocumentsNameNoPageCount)
{
    // A document locked with a password and a damaged one: neither has a page
    // count the reader can find.
    if (!quillo::test::haveTool("qpdf"))
        GTEST_SKIP() << "qpdf makes the encrypted fixture";
    const fs::path plain = addPdf("plain.pdf", 2);
    // The arguments are the user password, the owner password and the key length in bits, and "--"
    // ends the encryption options. Without the user password the page count cannot be read.
    const auto encrypted = quillo::test::runTool({"qpdf", "--encrypt", "user-secret", "owner-secret", "256", "--",
                                                  plain.string(), (documents() / "sealed.pdf").string()});
    ASSERT_EQ(encrypted.exitCode, 0) << encrypted.output;
    // Only the first 24 bytes of a three-page PDF, so the file exists and is listed but has no
    // page structure left to count.
    storage::test::writeFile(documents() / "cut short.pdf", storage::test::minimalPdf(3).substr(0, 24));
    wait(library.reload());
    // A file that cannot be counted is still listed; it is not skipped.
    ASSERT_EQ(library.documents().size(), 3u);
    for (const auto& document : library.documents()) {
        SCOPED_TRACE(document.relativePath);
        const QVariantMap shown = kit::documentRow(document);
        for (const char* field : {"subtitle", "pageCountText", "continueMeta"}) {
            const QString text = shown.value(QString::fromUtf8(field)).toString();
            if (document.relativePath == "plain.pdf")
                EXPECT_TRUE(text.contains(QStringLiteral("2 pages"))) << field << ": " << text.toStdString();
            else
                EXPECT_FALSE(text.contains(QStringLiteral("page"))) << field << ": " << text.toStdString();
        }
        // Both sides are yes or no: the word is missing exactly when the document is not
        // plain.pdf.
        EXPECT_EQ(kit::timeAndPagesMeta(document).find("page") == std::string::npos, document.relativePath != "plain.pdf");
    }
}

TEST_F(LibraryModelTest, CombineAsksTheRouterForTheMergeFlowAndKeepsTheSelection)
{
    addDocument("a.pdf", 1);
    auto root = screen();
    wait(root->reload());
    root->toggleSelecting();
    root->open(root->visibleDocuments().front());
    root->combine();
    ASSERT_EQ(actions.size(), 1u);
    // The screen only asks for the merge flow through the environment's callback and changes no
    // file itself. The selection stays, unlike after a lock, a move or a delete.
    EXPECT_EQ(actions.front(), navigation::ToolAction::merge());
    EXPECT_TRUE(root->selection().isSelecting());
    EXPECT_EQ(root->selection().paths().size(), 1u);
}

// A folder's counts read in the singular for one document, on the tab as
// in the row.
TEST(LibraryTexts, AFolderOfOneDocumentSaysItem)
{
    // The first entry spells out the pair type so that the list's type can be deduced; the others
    // may then be written in bare braces.
    for (const auto& [count, says] : {std::pair<std::int64_t, const char*>{0, "0 items"}, {1, "1 item"}, {2, "2 items"}}) {
        SCOPED_TRACE(count);
        storage::Folder folder;
        folder.relativePath = folder.name = "Receipts";
        folder.documentCount = count;
        // Two separate functions word the same count, so both are checked against one expectation.
        // Zero takes the plural.
        EXPECT_EQ(kit::folderTabSubtitle(folder), says);
        EXPECT_EQ(kit::folderRowCount(count), says);
    }
}

}  // namespace
}  // namespace quillo::library
