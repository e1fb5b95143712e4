/*
 * Checks how FileStore cleans names, finds free ones, moves files into the library and keeps paths
 * inside it. The name tests work on strings alone; the others use a home folder from their fixture
 * and compare real paths, contents and permission bits. Within a test the steps build on each
 * other: a file written earlier takes a name or fills a folder for the checks after it, so their
 * order matters.
 */
#include "quillo/storage/FileStore.h"

#include "quillo/design/ErrorText.h"
#include "quillo/storage/StorageError.h"

#include "platform/foundation/Unicode.h"

#include "tests/quillo/storage/LibraryFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace quillo::storage {
namespace {

namespace fs = std::filesystem;
using test::writeFile;

// Repeats a piece of several bytes, which the fill constructor of std::string cannot do.
std::string repeated(std::string_view piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Gives the permission bits together with setuid, setgid and sticky. lstat reads a link itself, so
// a link is never mistaken for its target.
unsigned modeOf(const fs::path& path)
{
    // Zeroed, so a path that cannot be read gives mode 0, which matches none of the modes expected
    // below.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Forbidden characters turn into one hyphen each, while control and format characters vanish. Dots
// and blanks are stripped from the front in whatever order they come: for ". . hidden", one pass
// over dots and one over blanks would still leave ". hidden". A name with nothing left becomes
// "Document".
TEST(SanitizedFileName, CleansNames)
{
    const struct {
        const char* name;
        // A std::string, because one input holds a NUL byte in the middle, where a C string would
        // end.
        std::string input;
        std::string want;
    } cases[] = {
        {"only blanks become the default", "  ", "Document"},
        {"separators become hyphens", "a/b:c", "a-b-c"},
        {"replacement happens before trimming", " /x", "-x"},
        {"two in a row give two hyphens", "a//b", "a--b"},
        {"all ten characters", std::string("/\\:*?\"<>|") + '\0' + "x", "----------x"},
        {"a bell character goes", "a\ab", "ab"},
        {"format characters go", "a\u200Bb\uFEFF", "ab"},
        {"a leading dot would hide the file", ".x", "x"},
        {"the lock marker name cannot be made", ".locked", "locked"},
        {"dots and blanks in turns", ". . hidden", "hidden"},
        {"only dots become the default", "...", "Document"},
        {"inner and trailing dots stay", "a.b.", "a.b."},
        {"a long name keeps 120 characters", std::string(200, 'a'), std::string(120, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileStore::sanitizedFileName(c.input), c.want);
    }
}

// Two limits apply, 120 characters and 200 bytes, and the tighter one decides. Emoji of 4 bytes
// stop at 200 / 4 = 50 and flags of 8 bytes at 25. The letter with its combining mark takes 3
// bytes, so 66 of them fill 198 bytes and a 67th would need 201.
TEST(SanitizedFileName, CutsToTwoHundredBytesAtCharacterBoundaries)
{
    namespace unicode = foundation::unicode;
    // Two code points of 4 bytes each that show as one character; a cut between them would leave
    // half a flag.
    const std::string flag = "\U0001F1E9\U0001F1EA";  // 8 bytes, 1 character
    const struct {
        const char* name;
        std::string input;
        std::size_t wantCharacters;
    } cases[] = {
        {"120 one-byte characters fit", std::string(120, 'x'), 120},
        {"two-byte letters are cut to 100", repeated("\u00E9", 150), 100},
        {"120 emoji are cut to 50 whole ones", repeated("\U0001F600", 120), 50},
        {"a flag is never split", repeated(flag, 30), 25},
        {"a combining mark stays with its letter", repeated("e\u0301", 70), 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cleaned = FileStore::sanitizedFileName(c.input);
        EXPECT_LE(cleaned.size(), 200u);
        // Counts characters as a reader sees them, not code points, so a split flag or a lost
        // combining mark is noticed.
        EXPECT_EQ(unicode::graphemeCount(cleaned), c.wantCharacters);
        // Cutting may only take away from the end; the part that stays is unchanged.
        EXPECT_TRUE(c.input.starts_with(cleaned));
    }
}

// The base class is constructed first, so the home is in place when files reads the environment.
class FileStoreTest : public quillo::test::HomeTest {
protected:
    FileStore files = FileStore::fromEnvironment();
};

TEST_F(FileStoreTest, FoldersLieBelowTheHome)
{
    EXPECT_EQ(files.documentsURL(), home() / "Documents");
    EXPECT_EQ(files.cachesURL(), home() / "Caches");
    EXPECT_EQ(files.applicationSupportURL(), home() / "Application Support");
    EXPECT_EQ(files.appGroupContainerURL(), home() / "group.com.orvik.quillo");
    EXPECT_EQ(files.workspaceURL().filename(), "workspace");
    // The workspace has to lie outside the documents folder, or temporary files would count as
    // part of the library.
    EXPECT_TRUE(files.relativePath(files.workspaceURL()) == std::nullopt);
    EXPECT_FALSE(fs::exists(files.documentsURL())) << "computing the folders creates nothing";
}

// Each call of fromEnvironment reads the variables afresh, so the test changes them step by step
// and builds a new store each time. QUILLO_HOME has to go first, since it takes precedence over
// the user's folders.
TEST_F(FileStoreTest, WithoutAHomeTheUserFoldersAreUsed)
{
    ::unsetenv("QUILLO_HOME");
    ::setenv("HOME", home().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home() / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home() / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home() / "config").c_str(), 1);
    // The library: the folder Quillo of the user's documents folder, which
    // user-dirs.dirs may name; the rest stays in the data folder.
    const FileStore plain = FileStore::fromEnvironment();
    // No user-dirs.dirs exists yet, so the documents folder falls back to Documents below HOME.
    EXPECT_EQ(plain.documentsURL(), home() / "Documents" / "Quillo");
    EXPECT_EQ(plain.cachesURL(), home() / "cache" / "quillo");
    EXPECT_EQ(plain.applicationSupportURL(), home() / "data" / "quillo" / "Application Support");
    EXPECT_EQ(FileStore::formerDocumentsURL(), home() / "data" / "quillo" / "Documents");
    // The value holds a literal $HOME, which the store has to expand itself.
    writeFile(home() / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    EXPECT_EQ(FileStore::fromEnvironment().documentsURL(), home() / "Papiere" / "Quillo");

    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG path is ignored in favour of .local/share below HOME. Two steps up from
    // share/quillo/Application Support lead to "share".
    EXPECT_EQ(FileStore::fromEnvironment().applicationSupportURL().parent_path().parent_path().filename(), "share");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("QUILLO_HOME", home().c_str(), 1);
    EXPECT_EQ(FileStore::formerDocumentsURL(), std::nullopt) << "a home of its own has no former library";
}

// The library an older version kept elsewhere comes into the documents
// folder with nothing lost: items without namesakes as they are, shared
// folders merged, files with namesakes under the next free name.
TEST_F(FileStoreTest, AFormerLibraryMovesInWithNothingLost)
{
    const fs::path former = home() / "former";
    writeFile(former / "Letter.pdf", "old letter");
    writeFile(former / "Taxes" / "2024.pdf", "old taxes");
    writeFile(former / "Taxes" / "2025.pdf", "old 2025");
    writeFile(former / ".edits" / "Letter.json", "sidecar");
    writeFile(former / "Locked" / ".locked", "");
    writeFile(former / "Report.pdf", "old report");
    // These two files take names that the former library uses as well. They must keep both name
    // and contents, while the old files move in beside them with a number.
    writeFile(files.documentsURL() / "Report.pdf", "new report");
    writeFile(files.documentsURL() / "Taxes" / "2025.pdf", "new 2025");

    // Six moves: Letter.pdf, the two files in Taxes, .edits, Locked and Report.pdf. Taxes exists
    // on both sides and is merged, so it does not count itself.
    EXPECT_EQ(files.adoptLibrary(former), 6u);
    struct Case {
        const char* file;
        const char* holds;
    };
    const Case cases[] = {
        {"Letter.pdf", "old letter"},     {"Taxes/2024.pdf", "old taxes"}, {"Taxes/2025.pdf", "new 2025"},
        {"Taxes/2025 2.pdf", "old 2025"}, {".edits/Letter.json", "sidecar"}, {"Report.pdf", "new report"},
        {"Report 2.pdf", "old report"},   {"Locked/.locked", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Comparing contents shows which of two namesakes got the number; names alone would not
        // reveal a swap.
        EXPECT_EQ(foundation::files::readFile(files.documentsURL() / c.file), c.holds);
    }
    EXPECT_FALSE(fs::exists(former)) << "the emptied former library goes";
    // A former library that does not exist gives 0 and is not an error.
    EXPECT_EQ(files.adoptLibrary(former), 0u) << "a second start finds nothing to move";
}

// The plain name is tried first, then numbers from 2 upwards until nothing on disk has the name.
TEST_F(FileStoreTest, UniqueLocationsCountEveryTakenName)
{
    writeFile(files.documentsURL() / "Report.pdf", "x");
    writeFile(files.documentsURL() / "Report 2.pdf", "x");
    EXPECT_EQ(files.uniqueURL("Report", "pdf"), files.documentsURL() / "Report 3.pdf");

    fs::create_directories(files.documentsURL() / "Scan.pdf");
    EXPECT_EQ(files.uniqueURL("Scan", "pdf"), files.documentsURL() / "Scan 2.pdf") << "a folder takes the name too";

    const fs::path inside = files.documentsURL() / "Work";
    // The folder Work does not exist here, so every name in it is free and only the cleaning of
    // the name shows: the slash becomes a hyphen instead of opening a folder "a".
    EXPECT_EQ(files.uniqueURL("a/b", "pdf", inside), inside / "a-b.pdf");
    EXPECT_EQ(files.uniqueURL("x", "../pdf", inside).parent_path(), inside) << "an extension adds no folder";

    const std::string longName(130, 'n');
    writeFile(files.documentsURL() / (std::string(120, 'n') + ".pdf"), "x");
    // The name is cut to 120 characters before the number is added, so the number survives and the
    // result may be longer than the limit. Cutting afterwards would drop the number and give the
    // taken name again.
    EXPECT_EQ(files.uniqueURL(longName, "pdf").filename(), std::string(120, 'n') + " 2.pdf");
}

// Folders follow the same numbering as files, without an extension.
TEST_F(FileStoreTest, UniqueFolderLocationsAreNumbered)
{
    EXPECT_EQ(files.uniqueFolderURL("Work", files.documentsURL()), files.documentsURL() / "Work");
    fs::create_directories(files.documentsURL() / "Work");
    EXPECT_EQ(files.uniqueFolderURL("Work", files.documentsURL()), files.documentsURL() / "Work 2");
}

// Asking for a temporary location creates the workspace but not the file. A name is therefore
// taken only once the caller has written to it.
TEST_F(FileStoreTest, TemporaryLocationsRecreateAPurgedWorkspace)
{
    const fs::path first = files.temporaryURL("out", "pdf");
    EXPECT_EQ(first, files.workspaceURL() / "out.pdf");
    // Only the owner may enter the workspace, as it holds copies of documents.
    EXPECT_EQ(modeOf(files.workspaceURL()), 0700u);
    EXPECT_FALSE(fs::exists(first)) << "no file is created";
    writeFile(first, "x");
    EXPECT_EQ(files.temporaryURL("out", "pdf"), files.workspaceURL() / "out 2.pdf");

    // Stands for a system that clears temporary folders while the program runs. The next request
    // has to bring the folder back, and counting starts over because the old files are gone.
    fs::remove_all(files.workspaceURL());
    EXPECT_EQ(files.temporaryURL("out", "pdf"), files.workspaceURL() / "out.pdf");
    EXPECT_TRUE(fs::is_directory(files.workspaceURL()));
}

// The source is moved, not copied, and missing folders on the way to the destination are made. The
// file ends up readable and writable by its owner alone.
TEST_F(FileStoreTest, ReplaceItemMovesIntoPlace)
{
    const fs::path source = files.preparedWorkspace() / "new.pdf";
    writeFile(source, "new");
    // Makes sure that replaceItem itself creates the documents folder; otherwise the folder modes
    // checked below would say nothing about it.
    ASSERT_FALSE(fs::exists(files.documentsURL())) << "a first run";
    const fs::path destination = files.documentsURL() / "Not yet" / "a.pdf";
    FileStore::replaceItem(destination, source);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(foundation::files::readFile(destination), "new");
    EXPECT_EQ(modeOf(destination), 0600u);
    EXPECT_EQ(modeOf(files.documentsURL()), 0700u) << "the folders made for it are the owner's from the start";
    EXPECT_EQ(modeOf(destination.parent_path()), 0700u);

    // This time the destination exists and is replaced without a numbered name.
    writeFile(source, "newer");
    FileStore::replaceItem(destination, source);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(foundation::files::readFile(destination), "newer");

    // The second move used up the source, so this call finds none.
    EXPECT_THROW(FileStore::replaceItem(destination, source), foundation::files::FileError)
        << "a missing source is the file manager's error";
}

// An empty result means the documents folder itself, while no result means outside the library;
// callers must keep the two apart. Dot-dot is worked out first, even through a folder "a" that
// does not exist. The sibling Documents2 begins with the same text as Documents, so comparing
// strings instead of components would let it in.
TEST_F(FileStoreTest, RelativePathsCompareWholeComponents)
{
    const fs::path docs = files.documentsURL();
    const struct {
        const char* name;
        fs::path location;
        std::optional<std::string> want;
    } cases[] = {
        {"the documents folder itself", docs, ""},
        {"with a trailing slash", docs / "", ""},
        {"a file at the root", docs / "Scan.pdf", "Scan.pdf"},
        {"one level down", docs / "Folder" / "Scan.pdf", "Folder/Scan.pdf"},
        {"dot-dot resolved inside", docs / "a" / ".." / "b.pdf", "b.pdf"},
        {"dot-dot leading out", docs / ".." / "Caches" / "x", std::nullopt},
        {"a sibling with the same prefix", fs::path(docs.string() + "2") / "x.pdf", std::nullopt},
        {"the workspace", files.workspaceURL(), std::nullopt},
        {"a relative location", fs::path("Documents/x.pdf"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files.relativePath(c.location), c.want);
    }
}

// Stricter than relativePath: a dot-dot is refused even where it would stay inside, as in
// "Work/../x.pdf". Links are refused at the top level, further down and as the last component.
TEST_F(FileStoreTest, ResolveRefusesEveryWayOut)
{
    const fs::path docs = files.documentsURL();
    fs::create_directories(docs / "Work");
    fs::create_directories(home() / "outside");
    fs::create_symlink(home() / "outside", docs / "Link");
    fs::create_symlink(home() / "outside", docs / "Work" / "Deeper");
    // The link targets exist, so a refusal comes from the link and not from a missing file.
    writeFile(home() / "outside" / "secret.pdf", "x");
    fs::create_symlink(home() / "outside" / "secret.pdf", docs / "Alias.pdf");

    const struct {
        const char* name;
        // A std::string with an explicit length of 11 keeps what follows the NUL byte; built from
        // the bare literal, it would end after "x.pdf" and be a valid path.
        std::string path;
    } refused[] = {
        {"parent", "../x.pdf"},
        {"parent later", "Work/../../x.pdf"},
        {"parent inside", "Work/../x.pdf"},
        {"absolute", "/etc/passwd"},
        {"dot", "./x.pdf"},
        {"empty component", "Work//x.pdf"},
        {"trailing slash", "Work/"},
        {"NUL byte", std::string("x.pdf\0/../y", 11)},
        {"a planted folder link", "Link/secret.pdf"},
        {"a link further down", "Work/Deeper/secret.pdf"},
        {"a planted file link", "Alias.pdf"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Caught by hand instead of with EXPECT_THROW, because the code and the texts are checked
        // too.
        try {
            (void)files.resolve(c.path);
            ADD_FAILURE() << "resolved";
        } catch (const StorageFailure& failure) {
            EXPECT_EQ(failure.code(), StorageError::outsideLibrary);
            EXPECT_EQ(failure.description(), "This item is not in the library.");
            // Caught as any exception, a screen still shows the reason.
            const std::exception& caught = failure;
            EXPECT_EQ(design::userMessage(caught), "This item is not in the library. Its location leads outside the "
                                                   "documents folder or through a link.");
        }
    }

    // The empty path is the library itself, the counterpart of the empty result that relativePath
    // gives for the documents folder.
    EXPECT_EQ(files.resolve(""), docs);
    EXPECT_EQ(files.resolve("Work/Scan.pdf"), docs / "Work" / "Scan.pdf");
    EXPECT_EQ(files.resolve("New/Deeper/x.pdf"), docs / "New" / "Deeper" / "x.pdf") << "missing parts are fine";
}

TEST_F(FileStoreTest, SizesAndCapacity)
{
    // A missing file or folder has size 0 and raises no error, so sizes can be asked for before
    // the first document is saved.
    EXPECT_EQ(FileStore::fileSize(files.documentsURL() / "missing.pdf"), 0);
    EXPECT_EQ(files.libraryByteCount(), 0);
    writeFile(files.documentsURL() / "a.pdf", std::string(1000, 'a'));
    writeFile(files.documentsURL() / ".edits" / "a.json", std::string(24, 'j'));
    writeFile(files.documentsURL() / "Work" / "b.pdf", std::string(300, 'b'));
    writeFile(home() / "outside.bin", std::string(5000, 'o'));
    fs::create_symlink(home() / "outside.bin", files.documentsURL() / "link.pdf");
    EXPECT_EQ(FileStore::fileSize(files.documentsURL() / "a.pdf"), 1000);
    // 1000 + 24 + 300 = 1324. Following the link would add the 5000 bytes from outside and give
    // 6324.
    EXPECT_EQ(files.libraryByteCount(), 1324) << "hidden files count, links do not";
    EXPECT_EQ(FileStore::directorySize(home() / "missing"), 0);
    // Folders count as existing too, despite the method's name.
    EXPECT_TRUE(FileStore::fileExists(files.documentsURL() / "Work"));
    const auto capacity = files.availableCapacity();
    ASSERT_TRUE(capacity.has_value());
    EXPECT_GT(*capacity, 0);
}

// Sets folders to 0700 and files to 0600 throughout the library. Changing the mode of a link would
// reach through to its target, so links have to be passed over.
TEST_F(FileStoreTest, ProtectContentsLeavesLinkTargetsAlone)
{
    writeFile(files.documentsURL() / "Work" / "a.pdf", "x");
    writeFile(home() / "outside.txt", "x");
    // Set explicitly, so the result does not depend on the umask and any change to the target
    // shows.
    fs::permissions(home() / "outside.txt", fs::perms(0644));
    fs::create_symlink(home() / "outside.txt", files.documentsURL() / "link.pdf");
    files.protectContents();
    EXPECT_EQ(modeOf(files.documentsURL()), 0700u);
    EXPECT_EQ(modeOf(files.documentsURL() / "Work"), 0700u);
    EXPECT_EQ(modeOf(files.documentsURL() / "Work" / "a.pdf"), 0600u);
    EXPECT_EQ(modeOf(home() / "outside.txt"), 0644u);
}

TEST_F(FileStoreTest, ClearWorkspaceRemovesIt)
{
    writeFile(files.preparedWorkspace() / "x.pdf", "x");
    files.clearWorkspace();
    EXPECT_FALSE(fs::exists(files.workspaceURL()));
    // With the workspace already gone, clearing it again does nothing, so callers need not check
    // first.
    EXPECT_NO_THROW(files.clearWorkspace());
}

}  // namespace
}  // namespace quillo::storage
