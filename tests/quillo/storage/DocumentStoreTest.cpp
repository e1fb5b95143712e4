/*
 * Runs DocumentStore on a library folder in the test's home and checks imports, listings, locked
 * folders, moves, renames, deletions and refused paths. The fixture supplies two recorders:
 * `pages` counts how often a PDF is opened, which shows whether page counts come from the cache,
 * and `sidecars` logs which sidecars were moved or discarded. snapshot() captures the state of the
 * library, so that a call meant to change nothing can be compared before and after. Records come
 * from a listing or a call first and are then passed back to the store, as they would be in the
 * app.
 */
#include "quillo/storage/DocumentStore.h"

#include "quillo/storage/StorageError.h"

#include "platform/foundation/Files.h"

#include "tests/quillo/storage/LibraryFixture.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillo::storage {
namespace {

namespace fs = std::filesystem;
namespace files = foundation::files;
using test::LibraryTest;
using test::writeFile;

// Keeps the order of the list, so comparing the result checks the sorting too.
std::vector<std::string> pathsOf(const std::vector<StoredDocument>& documents)
{
    std::vector<std::string> paths;
    for (const auto& document : documents)
        paths.push_back(document.relativePath);
    return paths;
}

std::vector<std::string> pathsOf(const std::vector<Folder>& folders)
{
    std::vector<std::string> paths;
    for (const auto& folder : folders)
        paths.push_back(folder.relativePath);
    return paths;
}

// Takes a copy to sort, for results whose order the test does not want to depend on.
std::vector<std::string> sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

// Dates decide the newest-first order and whether a cached page count still holds, so tests set
// them by hand after writing a file.
void touch(const fs::path& path, foundation::Date date) { files::setModificationDate(path, date); }

// Makes a file impossible to remove, even for root, while it lives.
class Immovable {
public:
    explicit Immovable(fs::path path) : m_path(std::move(path))
    {
        // Fails without root or on a file system that lacks the attribute; held() then stays false
        // and the test has to skip.
        m_held = quillo::test::runTool({"chattr", "+i", m_path.string()}).exitCode == 0;
    }
    ~Immovable()
    {
        // The flag has to go before the test's folder is cleaned up, as the file could not be
        // deleted otherwise. It is cleared just where this object managed to set it.
        if (m_held)
            quillo::test::runTool({"chattr", "-i", m_path.string()});
    }
    bool held() const { return m_held; }

private:
    fs::path m_path;
    bool m_held = false;
};

// A fixed date in whole seconds, so the order of listings does not depend on when the test files
// were written.
const foundation::Date kBase = foundation::Date(std::chrono::seconds(1'700'000'000));

class DocumentStoreTest : public LibraryTest {
protected:
    // Three documents an hour apart, the newest "Work/new.PDF" of 2 pages,
    // beside what no listing of the library shows: hidden items, a non-PDF,
    // and links to a PDF and a folder outside it.
    void writeListedAndHiddenItems()
    {
        // Adding a file gives it the current date, so the date is set afterwards.
        touch(addPdf("old.pdf"), kBase);
        touch(addPdf("Work/new.PDF", 2), kBase + std::chrono::hours(2));
        touch(addPdf("Work/Deep/middle.pdf"), kBase + std::chrono::hours(1));
        addPdf(".hidden.pdf");
        addPdf(".edits/sidecar.pdf");
        writeFile(documents() / "notes.txt", "x");
        writeFile(home() / "outside" / "secret.pdf", test::minimalPdf(1));
        fs::create_symlink(home() / "outside" / "secret.pdf", documents() / "alias.pdf");
        fs::create_symlink(home() / "outside", documents() / "Linked folder");
    }
};

// MARK: imports

TEST_F(DocumentStoreTest, ImportsNumberNamesInTheRoot)
{
    // The last argument says whether the import counts as a made document. The third import passes
    // false, which is why two events are expected below, with 3 pages and 1 page.
    const auto first = wait(store.importFile(workspacePdf("a.pdf", 3), "Report", true));
    const auto second = wait(store.importFile(workspacePdf("b.pdf"), "Report", true));
    const auto unnamed = wait(store.importFile(workspacePdf("c.pdf"), "  ", false));
    EXPECT_EQ(first.relativePath, "Report.pdf");
    EXPECT_EQ(first.name, "Report");
    EXPECT_EQ(first.pageCount, 3);
    EXPECT_EQ(first.byteCount, FileStore::fileSize(documents() / "Report.pdf"));
    EXPECT_EQ(first.modified, *files::modificationDate(documents() / "Report.pdf"));
    EXPECT_EQ(second.relativePath, "Report 2.pdf");
    // The record's name follows the file name that was free in the end, not the name that was
    // asked for.
    EXPECT_EQ(second.name, "Report 2");
    // A name of nothing but spaces cleans to nothing and falls back to "Document".
    EXPECT_EQ(unnamed.relativePath, "Document.pdf");
    // `files.` is a member that the fixture supplies, while `files::` is the namespace alias
    // above. Before `::` the language looks for namespaces and types and ignores variables, so one
    // test can use both.
    EXPECT_FALSE(fs::exists(files.workspaceURL() / "a.pdf")) << "the source is moved, not copied";

    const auto events = usageEvents();
    EXPECT_EQ(events, (std::vector<record::RecordEvent>{record::RecordEvent::madeDocument(3, "document"),
                                                record::RecordEvent::madeDocument(1, "document")}))
        << "only imports that record usage send an event";
}

// An imported PDF (a file dropped in the Inbox, say) is opened once: for
// the check it passes and its pages together; the listing that follows
// knows its count already.
TEST_F(DocumentStoreTest, AnImportOpensThePdfOnceAndTheListingAfterItNotAgain)
{
    const auto imported = wait(store.importFile(workspacePdf("a.pdf", 4), "Report", false));
    EXPECT_EQ(imported.pageCount, 4);
    EXPECT_EQ(pages.checks(), 1);
    EXPECT_EQ(pages.totalOpens(), 1);
    const auto listed = wait(store.allDocuments());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].pageCount, 4);
    EXPECT_EQ(pages.totalOpens(), 1) << "the listing reads the count the import measured";

    fs::path damaged = files.preparedWorkspace() / "damaged.pdf";
    writeFile(damaged, "%PDF-1.4 not really");
    // The import fails before the file is moved. A PDF that does not open is a StorageFailure,
    // unlike a missing source, which is a FileError.
    EXPECT_THROW(wait(store.importFile(damaged, "Damaged", false)), StorageFailure);
    EXPECT_EQ(pages.checks(), 2);
    EXPECT_TRUE(fs::exists(damaged)) << "a file that does not open stays where it was";
}

TEST_F(DocumentStoreTest, ImportKeepsTheExtensionOfOtherFiles)
{
    const fs::path photo = files.preparedWorkspace() / "photo.jpg";
    writeFile(photo, "not a pdf");
    // The contents are not checked as a PDF because of the extension; otherwise this text would be
    // refused like the damaged file in the test before.
    const auto imported = wait(store.importFile(photo, "photo", false));
    EXPECT_EQ(imported.relativePath, "photo.jpg");
    EXPECT_EQ(imported.pageCount, 0);
    EXPECT_TRUE(wait(store.allDocuments()).empty()) << "a non-PDF is stored but never listed";

    const fs::path bare = files.preparedWorkspace() / "bare";
    writeFile(bare, test::minimalPdf(2));
    // A source without an extension is taken to be a PDF and gets ".pdf" added.
    EXPECT_EQ(wait(store.importFile(bare, "bare", false)).relativePath, "bare.pdf");
}

TEST_F(DocumentStoreTest, ImportOfAMissingFileFailsWithTheFileError)
{
    EXPECT_THROW(wait(store.importFile(files.preparedWorkspace() / "gone.pdf", "Gone", true)), files::FileError);
    // Usage was asked for, but the event is sent only for an import that succeeded.
    EXPECT_TRUE(usageEvents().empty());
}

TEST_F(DocumentStoreTest, ExternalImportsCopyAndLeaveTheSource)
{
    // Lies outside the library and the workspace, as a file does that the user picks elsewhere.
    // Such a file must be copied, since it still belongs to the user.
    const fs::path outside = home() / "Downloads" / "Tax return.pdf";
    writeFile(outside, test::minimalPdf(4));
    const auto imported = wait(store.importExternalFile(outside));
    EXPECT_EQ(imported.relativePath, "Tax return.pdf");
    EXPECT_EQ(imported.pageCount, 4);
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(files::readFile(documents() / "Tax return.pdf"), files::readFile(outside));
    EXPECT_TRUE(usageEvents().empty()) << "a file the user already had is no made document";

    fs::create_directories(home() / "Downloads" / "folder.pdf");
    // The folder exists and has the right extension, yet it is refused just like a missing file.
    EXPECT_THROW(wait(store.importExternalFile(home() / "Downloads" / "folder.pdf")), files::FileError);
    EXPECT_THROW(wait(store.importExternalFile(home() / "missing.pdf")), files::FileError);
}

// MARK: listings

TEST_F(DocumentStoreTest, AllDocumentsListsVisiblePdfsNewestFirst)
{
    writeListedAndHiddenItems();

    const auto all = wait(store.allDocuments());
    // The files are dated 2 hours, 1 hour and 0 hours after the base date, so this order comes
    // from the dates and not from the names. The extension counts in any case.
    EXPECT_EQ(pathsOf(all), (std::vector<std::string>{"Work/new.PDF", "Work/Deep/middle.pdf", "old.pdf"}));
    EXPECT_EQ(all[0].name, "new");
    EXPECT_EQ(all[0].pageCount, 2);
    EXPECT_EQ(all[0].modified, kBase + std::chrono::hours(2));
}

TEST_F(DocumentStoreTest, DocumentPathsListWhatAllDocumentsDoesAndAreMeasuredOnRequest)
{
    writeListedAndHiddenItems();
    // Adds one locked folder at the root and one below another folder; neither document may show
    // up in the paths.
    addPdf("Private/a.pdf");
    writeFile(documents() / "Private" / ".locked", "");
    addPdf("Work/Inner/b.pdf");
    writeFile(documents() / "Work" / "Inner" / ".locked", "");
    fs::create_directories(documents() / "Folder.pdf");

    const auto paths = wait(store.allDocumentPaths());
    EXPECT_EQ(paths, (std::vector<std::string>{"Work/Deep/middle.pdf", "Work/new.PDF", "old.pdf"}))
        << "folder by folder in name order; no locked, hidden, linked or non-PDF item";
    auto measured = wait(store.documentsAt(paths));
    // The paths came in name order, so the measured records need sorting before they can equal the
    // listing.
    sortNewestFirst(measured);
    EXPECT_EQ(measured, wait(store.allDocuments())) << "the same records as the whole listing";

    // Most of these exist on disk and are still dropped. "Work/../old.pdf" even leads to a listed
    // document, but a path with ".." in it is not accepted. Bad paths are left out without an
    // exception, so one of them does not spoil the rest.
    const auto asked = wait(store.documentsAt({"Gone.pdf", "alias.pdf", "Folder.pdf", ".hidden.pdf", "notes.txt",
                                               "../outside/secret.pdf", "Work/../old.pdf", "old.pdf"}));
    EXPECT_EQ(pathsOf(asked), std::vector<std::string>{"old.pdf"})
        << "gone, linked, folder, hidden, other and outside paths are left out";
}

TEST_F(DocumentStoreTest, LockedFoldersAreListedOnlyAsFolders)
{
    addPdf("Private/a.pdf");
    writeFile(documents() / "Private" / ".locked", "");
    addPdf("Work/Inner/b.pdf");
    writeFile(documents() / "Work" / "Inner" / ".locked", "");
    addPdf("Work/c.pdf");

    EXPECT_EQ(pathsOf(wait(store.allDocuments())), std::vector<std::string>{"Work/c.pdf"});
    // Inner is missing because it is locked, while its unlocked parent stays.
    EXPECT_EQ(pathsOf(wait(store.allFolders())), std::vector<std::string>{"Work"});
    EXPECT_EQ(pathsOf(wait(store.lockedFolders())), std::vector<std::string>{"Private"});
    EXPECT_EQ(pathsOf(wait(store.lockedDocuments())), std::vector<std::string>{"Private/a.pdf"})
        << "a locked folder below the root is reached by no listing";

    // Opening the parent folder is the way to see a nested locked folder: it appears with its lock
    // and a count of its documents, but the documents themselves stay out.
    const auto work = wait(store.contents("Work"));
    ASSERT_EQ(work.folders.size(), 1u);
    EXPECT_EQ(work.folders[0].relativePath, "Work/Inner");
    EXPECT_TRUE(work.folders[0].isLocked);
    EXPECT_EQ(work.folders[0].documentCount, 1);
    EXPECT_EQ(pathsOf(work.documents), std::vector<std::string>{"Work/c.pdf"});
}

TEST_F(DocumentStoreTest, VaultListsEverythingInsideIt)
{
    wait(store.ensureVault());
    // The dates fall from 1 hour after the base to 1 hour before it, which fixes the order
    // expected below.
    touch(addPdf("Locked/Tax.pdf", 2), kBase + std::chrono::hours(1));
    // Inside the vault a hidden file is listed too, unlike in the rest of the library, so nothing
    // put there can go unnoticed.
    touch(addPdf("Locked/Sub/.hidden.pdf"), kBase);
    fs::create_directories(documents() / "Locked" / "Old.pdf");
    touch(documents() / "Locked" / "Old.pdf", kBase - std::chrono::hours(1));

    const auto vault = wait(store.lockedDocuments());
    EXPECT_EQ(pathsOf(vault), (std::vector<std::string>{"Locked/Tax.pdf", "Locked/Sub/.hidden.pdf", "Locked/Old.pdf"}));
    EXPECT_EQ(vault[2].pageCount, 0) << "a folder named like a PDF is a document of no pages";
    EXPECT_TRUE(wait(store.allDocuments()).empty());
}

TEST_F(DocumentStoreTest, VaultWithoutItsMarkerIsAnOrdinaryFolder)
{
    // No marker file is written here: the lock comes from ".locked" inside the folder, and the
    // name "Locked" alone means nothing.
    addPdf("Locked/a.pdf");
    EXPECT_EQ(pathsOf(wait(store.allDocuments())), std::vector<std::string>{"Locked/a.pdf"});
    EXPECT_EQ(pathsOf(wait(store.allFolders())), std::vector<std::string>{"Locked"});
    EXPECT_TRUE(wait(store.lockedFolders()).empty());
}

TEST_F(DocumentStoreTest, ContentsSortsFoldersByFileOrder)
{
    for (const char* name : {"Scan 10", "scan 2", "Archive", "Locked"})
        fs::create_directories(documents() / name);
    writeFile(documents() / "Locked" / ".locked", "");
    addPdf("Archive/x.pdf");
    addPdf("Archive/y.PdF");
    writeFile(documents() / "Archive" / "z.txt", "x");
    touch(addPdf("first.pdf"), kBase);
    touch(addPdf("second.pdf"), kBase + std::chrono::minutes(1));

    const auto root = wait(store.contents(""));
    // Case is ignored and digits compare as numbers, so 2 comes before 10. Plain byte order would
    // put "Scan 10" before "scan 2" twice over, by the capital and by the digit.
    EXPECT_EQ(pathsOf(root.folders), (std::vector<std::string>{"Archive", "Locked", "scan 2", "Scan 10"}));
    // Counts x.pdf and y.PdF, whatever the case of the extension, and passes over z.txt.
    EXPECT_EQ(root.folders[0].documentCount, 2);
    EXPECT_TRUE(root.folders[1].isLocked);
    EXPECT_EQ(root.folders[1].displayName(), "Locked");
    EXPECT_EQ(pathsOf(root.documents), (std::vector<std::string>{"second.pdf", "first.pdf"}));
}

TEST_F(DocumentStoreTest, ContentsReportsWhatItCannotList)
{
    // A missing folder gives a FileError and a path out of the library a StorageFailure, so
    // callers can tell the two apart. documents() swallows the failure and returns an empty list.
    EXPECT_THROW(wait(store.contents("Missing")), files::FileError);
    EXPECT_THROW(wait(store.contents("../")), StorageFailure);
    EXPECT_TRUE(wait(store.documents("../..")).empty()) << "the quiet listing finds nothing outside";
}

TEST_F(DocumentStoreTest, AllFoldersIsDepthFirst)
{
    for (const char* folder : {"B/Inner", "A/Two", "A/One", "C/Locked child"})
        fs::create_directories(documents() / folder);
    writeFile(documents() / "C" / "Locked child" / ".locked", "");
    // A parent comes right before its children, and siblings are in name order whatever order they
    // were created in. The locked child of C is left out, but C itself is not.
    EXPECT_EQ(pathsOf(wait(store.allFolders())), (std::vector<std::string>{"A", "A/One", "A/Two", "B", "B/Inner", "C"}));
}

TEST_F(DocumentStoreTest, WarmListingsOpenNoPdf)
{
    const fs::path a = addPdf("a.pdf", 2);
    const fs::path b = addPdf("Work/b.pdf", 3);
    touch(a, kBase);
    touch(b, kBase);

    EXPECT_EQ(wait(store.allDocuments()).size(), 2u);
    // The first listing has to open both files; the three listings that follow share the counts it
    // cached.
    EXPECT_EQ(pages.totalOpens(), 2);
    wait(store.allDocuments());
    wait(store.contents(""));
    wait(store.contents("Work"));
    EXPECT_EQ(pages.totalOpens(), 2) << "an unchanged file is measured once";

    writeFile(a, test::minimalPdf(5));
    // Rewriting alone might leave a date the cache cannot be tested with, so the date is moved on
    // by exactly one second.
    touch(a, kBase + std::chrono::seconds(1));
    const auto after = wait(store.allDocuments());
    EXPECT_EQ(pages.opens(a), 2) << "a new modification date measures again";
    EXPECT_EQ(pages.opens(b), 1);
    // The new date also makes this the newest document, so it now comes first for certain.
    EXPECT_EQ(after[0].relativePath, "a.pdf");
    EXPECT_EQ(after[0].pageCount, 5);
}

TEST_F(DocumentStoreTest, DamagedAndLockedFilesCountNoPages)
{
    writeFile(documents() / "damaged.pdf", "%PDF-1.4\nthis is not a PDF at all");
    writeFile(documents() / "empty.pdf", "");
    // Files that cannot be opened still appear in the listing, with 0 pages, so the user can see
    // and delete them.
    const auto all = wait(store.allDocuments());
    ASSERT_EQ(all.size(), 2u);
    for (const auto& document : all)
        EXPECT_EQ(document.pageCount, 0) << document.relativePath;
    wait(store.allDocuments());
    EXPECT_EQ(pages.totalOpens(), 2) << "a count of 0 is cached too";
}

// MARK: folders and the vault

TEST_F(DocumentStoreTest, CreateFolderCleansAndNumbers)
{
    EXPECT_EQ(wait(store.createFolder("Work", "")).relativePath, "Work");
    EXPECT_EQ(wait(store.createFolder("Work", "")).relativePath, "Work 2");
    // A zero-width space and a control character are both removed, which leaves nothing and brings
    // in the default name.
    EXPECT_EQ(wait(store.createFolder("\u200B\a", "")).name, "Document");
    // The two arguments are treated differently: the slash in the name becomes a dash, while the
    // slash in the parent separates folders, and the missing parents are created.
    const auto nested = wait(store.createFolder("a/b", "New/Parent"));
    EXPECT_EQ(nested.relativePath, "New/Parent/a-b");
    EXPECT_EQ(nested.documentCount, 0);
    EXPECT_FALSE(nested.isLocked);
    EXPECT_TRUE(fs::is_directory(documents() / "New" / "Parent" / "a-b"));
    EXPECT_EQ(wait(store.createFolder(".locked", "")).name, "locked") << "a name cannot plant a marker";
}

TEST_F(DocumentStoreTest, EnsureVaultIsIdempotent)
{
    const auto vault = wait(store.ensureVault());
    EXPECT_EQ(vault.relativePath, "Locked");
    EXPECT_TRUE(vault.isLocked);
    EXPECT_TRUE(vault.isVault());
    EXPECT_TRUE(fs::is_regular_file(documents() / "Locked" / ".locked"));
    const auto before = snapshot();
    EXPECT_EQ(wait(store.ensureVault()), vault);
    // The second call neither rewrites the marker nor adds a folder "Locked 2".
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DocumentStoreTest, SetLockedTogglesTheMarker)
{
    addPdf("Work/a.pdf");
    // Despite the variable's name this is the folder "Private"; "Work" is there to show that other
    // folders are unaffected.
    const auto work = wait(store.createFolder("Private", ""));
    addPdf("Private/b.pdf");
    wait(store.setLocked(true, work));
    EXPECT_EQ(pathsOf(wait(store.lockedFolders())), std::vector<std::string>{"Private"});
    EXPECT_EQ(pathsOf(wait(store.allDocuments())), std::vector<std::string>{"Work/a.pdf"});

    // The record was made before the folder was locked and still says unlocked. The store goes by
    // the marker on disk, so the old record works.
    wait(store.setLocked(false, work));
    EXPECT_TRUE(wait(store.lockedFolders()).empty());
    EXPECT_NO_THROW(wait(store.setLocked(false, work))) << "a missing marker is no error";

    const auto vault = wait(store.ensureVault());
    // The vault can be unlocked like another folder; it then appears among the ordinary ones.
    wait(store.setLocked(false, vault));
    EXPECT_EQ(pathsOf(wait(store.allFolders())), (std::vector<std::string>{"Locked", "Private", "Work"}));

    wait(store.setLocked(true, Folder{"Gone", "Gone", false, 0}));
    EXPECT_FALSE(fs::exists(documents() / "Gone")) << "locking a missing folder creates nothing";
}

// MARK: moves

TEST_F(DocumentStoreTest, MoveCarriesTheCountAndTheSidecar)
{
    addPdf("Scan.pdf", 2);
    // Listing the library first puts the count of 2 into the cache, which the move must then carry
    // to the new path.
    const auto listed = wait(store.allDocuments()).at(0);
    const auto moved = wait(store.move(listed, "New/Folder"));
    EXPECT_EQ(moved.relativePath, "New/Folder/Scan.pdf");
    EXPECT_EQ(moved.name, listed.name);
    EXPECT_EQ(moved.modified, listed.modified);
    EXPECT_FALSE(fs::exists(documents() / "Scan.pdf"));
    // The sidecar follows under the new path; without this the document's edits would be lost from
    // view.
    ASSERT_EQ(sidecars.moves().size(), 1u);
    EXPECT_EQ(sidecars.moves()[0].from, "Scan.pdf");
    EXPECT_EQ(sidecars.moves()[0].to, "New/Folder/Scan.pdf");

    // The number so far is noted, so the check below measures just what the listing after the move
    // opens.
    const int opens = pages.totalOpens();
    EXPECT_EQ(wait(store.allDocuments()).at(0).pageCount, 2);
    EXPECT_EQ(pages.totalOpens(), opens) << "the cached count moved along";
}

TEST_F(DocumentStoreTest, MoveIntoItsOwnFolderNumbersTheFile)
{
    addPdf("Work/Scan.pdf");
    const auto listed = wait(store.allDocuments()).at(0);
    // The document's own file counts as taking the name, so the move gives it a number instead of
    // doing nothing.
    const auto moved = wait(store.move(listed, "Work"));
    EXPECT_EQ(moved.relativePath, "Work/Scan 2.pdf");
    EXPECT_EQ(moved.name, "Scan") << "the record keeps its name";
    // The target name is built from the record's name "Scan" and not from the file name "Scan
    // 2.pdf", so the number disappears once the name is free.
    EXPECT_EQ(wait(store.moveToRoot(moved)).relativePath, "Scan.pdf");
}

TEST_F(DocumentStoreTest, MoveOfAVanishedFileChangesNothing)
{
    addPdf("Scan.pdf");
    const auto listed = wait(store.allDocuments()).at(0);
    fs::remove(documents() / "Scan.pdf");
    // Taken after the file is gone, so the comparison shows that the failed move itself changed
    // nothing.
    const auto before = snapshot();
    EXPECT_THROW(wait(store.move(listed, "")), files::FileError);
    EXPECT_TRUE(sidecars.moves().empty());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DocumentStoreTest, MoveToVaultReportsWhatFailed)
{
    addPdf("a.pdf");
    addPdf("b.pdf");
    addPdf("c.pdf");
    auto all = wait(store.allDocuments());
    // The three files are written in quick succession, so the newest-first order is not certain;
    // sorting by path puts the vanished file in the middle.
    std::sort(all.begin(), all.end(), [](const auto& x, const auto& y) { return x.relativePath < y.relativePath; });
    fs::remove(documents() / "b.pdf");

    // One failure does not stop the rest: b is missing, and c is still moved after it. The vault
    // was not set up beforehand, so the call creates it.
    const auto report = wait(store.moveToVault(all));
    EXPECT_EQ(pathsOf(report.moved), (std::vector<std::string>{"Locked/a.pdf", "Locked/c.pdf"}));
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].document.relativePath, "b.pdf");
    // The failure is kept as an exception pointer, so it has to be thrown again to see its type.
    EXPECT_THROW(std::rethrow_exception(report.failed[0].error), files::FileError);
    EXPECT_EQ(sorted(pathsOf(wait(store.lockedDocuments()))), (std::vector<std::string>{"Locked/a.pdf", "Locked/c.pdf"}));
    EXPECT_TRUE(wait(store.allDocuments()).empty());
}

// MARK: renames

TEST_F(DocumentStoreTest, RenameKeepsTheDocumentInItsFolder)
{
    wait(store.ensureVault());
    addPdf("Locked/Tax.pdf", 3);
    addPdf("Locked/Taxes.pdf");
    const auto vault = wait(store.lockedDocuments());
    // Searched by path, as the order of the two files depends on their dates.
    const auto tax = *std::find_if(vault.begin(), vault.end(),
                                   [](const auto& document) { return document.relativePath == "Locked/Tax.pdf"; });
    const int opens = pages.totalOpens();

    // "Taxes" is taken in the same folder, so the result is "Taxes 2". Unlike after a move, the
    // record's name follows the numbered file name.
    const auto renamed = wait(store.rename(tax, "Taxes"));
    EXPECT_EQ(renamed.relativePath, "Locked/Taxes 2.pdf") << "a vault document stays in the vault";
    EXPECT_EQ(renamed.name, "Taxes 2");
    EXPECT_EQ(renamed.pageCount, 3);
    ASSERT_EQ(sidecars.moves().size(), 1u);
    EXPECT_EQ(sidecars.moves()[0].to, "Locked/Taxes 2.pdf");

    wait(store.lockedDocuments());
    // A rename does not carry the cached count along as a move does, so the file costs one more
    // open in total.
    EXPECT_EQ(pages.totalOpens(), opens + 1) << "the renamed file is measured once under its new name";
}

TEST_F(DocumentStoreTest, RenameToItsOwnNameChangesNothing)
{
    addPdf("Work/Scan.pdf");
    const auto listed = wait(store.allDocuments()).at(0);
    const auto before = snapshot();
    // The spaces are trimmed before the names are compared. Without that check the document's own
    // file would count as taken and become "Scan 2".
    EXPECT_EQ(wait(store.rename(listed, " Scan ")), listed);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(sidecars.moves().empty());
    EXPECT_EQ(wait(store.rename(listed, "a:b")).relativePath, "Work/a-b.pdf");
}

// MARK: deletions

TEST_F(DocumentStoreTest, DeleteRemovesTheFileBeforeTheSidecar)
{
    addPdf("Work/Scan.pdf");
    const auto listed = wait(store.allDocuments()).at(0);
    wait(store.deleteDocument(listed));
    EXPECT_FALSE(fs::exists(documents() / "Work" / "Scan.pdf"));
    ASSERT_EQ(sidecars.discards().size(), 1u);
    EXPECT_EQ(sidecars.discards()[0].relativePath, "Work/Scan.pdf");
    // The recorder notes whether the document was still there when its sidecar was discarded.
    // False proves the order: if removing the file fails, the sidecar must still be there.
    EXPECT_FALSE(sidecars.discards()[0].fileExisted);

    // Already gone: the sidecar still goes, and a new file there is measured afresh.
    wait(store.deleteDocument(listed));
    EXPECT_EQ(sidecars.discards().size(), 2u);
    addPdf("Work/Scan.pdf", 4);
    // The new file gets the old one's path and date, so a leftover cache entry would pass for
    // current and give the old page count.
    touch(documents() / "Work" / "Scan.pdf", listed.modified);
    EXPECT_EQ(wait(store.allDocuments()).at(0).pageCount, 4) << "the cache entry went with the file";
}

TEST_F(DocumentStoreTest, DeleteFolderTakesEverythingBelowIt)
{
    addPdf("Work/a.pdf");
    addPdf("Work/Private/b.pdf");
    writeFile(documents() / "Work" / "Private" / ".locked", "");
    addPdf("Other/c.pdf");
    wait(store.allDocuments());
    // The folders come in name order, "Other" before "Work", hence index 1.
    const auto work = wait(store.contents("")).folders.at(1);
    ASSERT_EQ(work.relativePath, "Work");

    wait(store.deleteFolder(work));
    EXPECT_FALSE(fs::exists(documents() / "Work"));
    std::vector<std::string> discarded;
    for (const auto& discard : sidecars.discards()) {
        discarded.push_back(discard.relativePath);
        EXPECT_FALSE(discard.fileExisted);
    }
    // The document in the locked subfolder is included, although no listing of the library would
    // have named it. Sorted by bytes, the capital "P" comes before "a".
    EXPECT_EQ(sorted(discarded), (std::vector<std::string>{"Work/Private/b.pdf", "Work/a.pdf"}));
    EXPECT_EQ(pathsOf(wait(store.allDocuments())), std::vector<std::string>{"Other/c.pdf"});
}

TEST_F(DocumentStoreTest, AFailedRemovalIsReportedAndKeepsTheSidecar)
{
    addPdf("Work/kept.pdf");
    addPdf("Work/Inner/gone.pdf");
    // Lives until the end of the test, so the file stays immovable through both deletions, and the
    // flag is cleared before the fixture cleans up.
    const Immovable immovable(documents() / "Work" / "kept.pdf");
    if (!immovable.held())
        GTEST_SKIP() << "cannot make a file immovable here (needs chattr and root)";

    const auto all = wait(store.allDocuments());
    const auto kept = *std::find_if(all.begin(), all.end(),
                                    [](const auto& document) { return document.relativePath == "Work/kept.pdf"; });
    EXPECT_THROW(wait(store.deleteDocument(kept)), files::FileError);
    EXPECT_TRUE(fs::exists(documents() / "Work" / "kept.pdf"));
    // The document is still there, so its edits must be too.
    EXPECT_TRUE(sidecars.discards().empty());

    const auto work = wait(store.contents("")).folders.at(0);
    EXPECT_THROW(wait(store.deleteFolder(work)), files::FileError);
    // The removal stops wherever it meets the immovable file; whichever
    // documents went by then lose their sidecars, and only those.
    std::vector<std::string> gone;
    // Asks the disk what is gone instead of assuming it, since the order in which a folder's items
    // are removed is not fixed.
    for (const char* path : {"Work/Inner/gone.pdf", "Work/kept.pdf"}) {
        if (!fs::exists(documents() / path))
            gone.push_back(path);
    }
    std::vector<std::string> discarded;
    for (const auto& discard : sidecars.discards())
        discarded.push_back(discard.relativePath);
    EXPECT_EQ(discarded, gone);
    EXPECT_TRUE(fs::exists(documents() / "Work" / "kept.pdf"));
}

TEST_F(DocumentStoreTest, DeleteFolderKeepsTheVaultAndTheLibrary)
{
    const auto vault = wait(store.ensureVault());
    addPdf("Locked/a.pdf");
    addPdf("b.pdf");
    const auto before = snapshot();
    // For the vault the call returns quietly and does nothing, whereas for the library itself it
    // throws.
    wait(store.deleteFolder(vault));
    try {
        // An empty relative path stands for the library root, so deleting this folder would take
        // the whole library.
        wait(store.deleteFolder(Folder{"", "Documents", false, 1}));
        ADD_FAILURE() << "the library root was deleted";
    } catch (const StorageFailure& failure) {
        EXPECT_EQ(failure.code(), StorageError::libraryNotDeletable);
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(sidecars.discards().empty());
}

// MARK: untrusted paths

TEST_F(DocumentStoreTest, PathEscapesAreRefusedAndChangeNothing)
{
    writeFile(home() / "outside" / "victim.pdf", test::minimalPdf(1));
    fs::create_directories(documents() / "Work");
    fs::create_symlink(home() / "outside", documents() / "Work" / "Planted");
    fs::create_symlink(home() / "outside" / "victim.pdf", documents() / "alias.pdf");
    addPdf("mine.pdf");
    // The links are not listed, so the first record is the one real document.
    const auto mine = wait(store.allDocuments()).at(0);

    // Changes just the path of a genuine record, so that a refusal can have no other cause.
    const auto recordAt = [&](std::string path) {
        StoredDocument document = mine;
        document.relativePath = std::move(path);
        return document;
    };
    const auto folderAt = [](std::string path) { return Folder{path, "x", false, 0}; };

    // Each attempt is a function, so it runs inside the try block of the loop and not while the
    // list is built. Three kinds of path are covered: "..", absolute paths, and links inside the
    // library that lead out of it. "Work/../../outside/victim.pdf" starts in a real folder and
    // still ends outside.
    const std::vector<std::pair<std::string, std::function<void()>>> attempts = {
        {"delete ../", [&] { wait(store.deleteDocument(recordAt("../outside/victim.pdf"))); }},
        {"delete absolute", [&] { wait(store.deleteDocument(recordAt((home() / "outside/victim.pdf").string()))); }},
        {"delete through a link", [&] { wait(store.deleteDocument(recordAt("Work/Planted/victim.pdf"))); }},
        {"delete a link", [&] { wait(store.deleteDocument(recordAt("alias.pdf"))); }},
        {"rename from outside", [&] { wait(store.rename(recordAt("../outside/victim.pdf"), "stolen")); }},
        {"move from outside", [&] { wait(store.move(recordAt("Work/../../outside/victim.pdf"), "")); }},
        {"move into ../", [&] { wait(store.move(mine, "../outside")); }},
        {"move into a link", [&] { wait(store.move(mine, "Work/Planted")); }},
        {"move into an absolute folder", [&] { wait(store.move(mine, (home() / "outside").string())); }},
        {"delete folder ../", [&] { wait(store.deleteFolder(folderAt(".."))); }},
        {"delete folder link", [&] { wait(store.deleteFolder(folderAt("Work/Planted"))); }},
        {"lock outside", [&] { wait(store.setLocked(true, folderAt("../outside"))); }},
        {"lock a link", [&] { wait(store.setLocked(true, folderAt("Work/Planted"))); }},
        {"create folder outside", [&] { wait(store.createFolder("x", "../outside")); }},
        {"create folder in a link", [&] { wait(store.createFolder("x", "Work/Planted")); }},
        {"list outside", [&] { wait(store.contents("/etc")); }},
    };
    const auto before = snapshot();
    for (const auto& [name, attempt] : attempts) {
        SCOPED_TRACE(name);
        try {
            attempt();
            ADD_FAILURE() << "accepted";
        } catch (const StorageFailure& failure) {
            // Links give the same code as "..". An exception of another type is not caught here
            // and fails the test, so a plain file error does not pass for a refusal.
            EXPECT_EQ(failure.code(), StorageError::outsideLibrary);
        }
        // Compared after each attempt, so the trace names the first one that changed something.
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_TRUE(sidecars.discards().empty());
    EXPECT_TRUE(sidecars.moves().empty());
}

TEST_F(DocumentStoreTest, RecordsThatNameNoDocumentAreRefused)
{
    addPdf("Work/a.pdf");
    const auto before = snapshot();
    // One record points to a folder and the other has an empty path, which is the library itself.
    // Deleting either as if it were a document could take a whole folder along.
    StoredDocument folderRecord;
    folderRecord.relativePath = "Work";
    folderRecord.name = "Work";
    for (const auto& record : {folderRecord, StoredDocument{}}) {
        SCOPED_TRACE(record.relativePath);
        try {
            wait(store.deleteDocument(record));
            ADD_FAILURE() << "deleted";
        } catch (const StorageFailure& failure) {
            EXPECT_EQ(failure.code(), StorageError::notADocument);
        }
        // Moving and renaming must refuse the same records, and the snapshot below shows that no
        // folder "Other" was created on the way.
        EXPECT_THROW(wait(store.move(record, "Other")), StorageFailure);
        EXPECT_THROW(wait(store.rename(record, "Other")), StorageFailure);
    }
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace quillo::storage
