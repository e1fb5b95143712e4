/*
 * Exercises the file layer on a real file system: functions that create, move, copy, replace, list
 * and protect items, writers that put a file in place whole, and the descriptor reads and writes
 * below them. Most tests work in the fixture's home() folder and prepare their items with
 * writeText, which itself goes through writeFileAtomically, so a change there reaches many tests
 * at once. Expected failures pass through errorOf, which hands back the FileError so that its
 * operation, code and paths can be checked. scratchFilesIn then tells whether an operation left a
 * temporary file beside its target.
 */
#include "platform/foundation/Files.h"
#include "platform/foundation/FileDescriptors.h"
#include "platform/foundation/ReplacingWriter.h"
#include "platform/foundation/SpoolFile.h"

#include "tests/support/SmallVolume.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillo::foundation;
using namespace quillo::foundation::files;
using quillo::test::HomeTest;

namespace {

// Asks for FileProtection::none instead of the owner-only default, and replaces a file that is
// already at the path.
void writeText(const Path& path, std::string_view text)
{
    writeFileAtomically(path, text, FileProtection::none);
}

unsigned modeOf(const Path& path)
{
    // lstat() describes a link itself, not its target. The mask 07777 drops the file type and
    // keeps the permission, set-ID and sticky bits, so the result compares directly with a mode
    // such as 0600.
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Runs `action` and returns the FileError it throws; fails the test when it throws none.
FileError errorOf(const std::function<void()>& action)
{
    // Just FileError is caught here; an exception of another type passes through and fails the
    // test on its own.
    try {
        action();
    } catch (const FileError& error) {
        return error;
    }
    // ADD_FAILURE records the failure without ending the test, so an error with an empty code and
    // path is returned for the caller's checks to compare with.
    ADD_FAILURE() << "no FileError thrown";
    return FileError(FileOperation::read, {}, {});
}

std::vector<std::string> relativeNames(const std::vector<ItemInfo>& items, const Path& root)
{
    // Keeps the order of the listing, which the enumeration test needs to see parents before
    // children. lexically_relative works on the text of the paths alone, so a link is not
    // resolved.
    std::vector<std::string> names;
    for (const ItemInfo& item : items)
        names.push_back(item.path.lexically_relative(root).string());
    return names;
}

// Recognises a scratch file by ".tmp-" in its name and looks in this one folder, not below it. The
// marker has to stay in step with the names the writers use, or the checks for an empty result
// would hold without proving anything.
std::vector<std::string> scratchFilesIn(const Path& folder)
{
    std::vector<std::string> found;
    for (const ItemInfo& item : contents(folder)) {
        if (item.path.filename().string().find(".tmp-") != std::string::npos)
            found.push_back(item.path.filename().string());
    }
    return found;
}

}  // namespace

using Files = HomeTest;

TEST_F(Files, CreateFolderMakesIntermediatesAcceptsAnExistingFolderAndRefusesAFileInTheWay)
{
    const Path deep = home() / "a" / "b" / "c";
    createFolder(deep);
    EXPECT_TRUE(isFolder(deep));
    createFolder(deep);  // already there: success

    writeText(home() / "plain", "x");
    const FileError blocked = errorOf([&] { createFolder(home() / "plain"); });
    EXPECT_EQ(blocked.operation(), FileOperation::createFolder);
    EXPECT_TRUE(isRegularFile(home() / "plain"));
    // Here the file stands where a parent folder is needed, so the code is not_a_directory.
    const FileError below = errorOf([&] { createFolder(home() / "plain" / "sub"); });
    EXPECT_EQ(below.code(), std::errc::not_a_directory);
}

// A detached file has no name left, yet its bytes can be written out again,
// as often as asked, but never over a file that is there.
TEST_F(Files, ADetachedFileLeavesNoNameAndCopiesItsBytesOutWhole)
{
    std::string bytes(3 << 20, '\0');  // more than one buffer's worth
    // The values repeat every 251 bytes. As 251 is a prime, no power-of-two buffer size is a
    // multiple of it, so two neighbouring buffers swapped or one written twice would change the
    // content.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 % 251);
    writeText(home() / "made.pdf", bytes);
    auto detached = DetachedFile::detach(home() / "made.pdf");
    ASSERT_TRUE(detached);
    EXPECT_FALSE(isRegularFile(home() / "made.pdf"));
    ASSERT_TRUE(detached->copyTo(home() / "one.pdf"));
    // A second copy shows that the first did not use the detached file up: each copy has to begin
    // at the first byte again.
    ASSERT_TRUE(detached->copyTo(home() / "two.pdf"));
    EXPECT_EQ(readFile(home() / "one.pdf"), bytes);
    EXPECT_EQ(readFile(home() / "two.pdf"), bytes);
    writeText(home() / "there.pdf", "mine");
    EXPECT_FALSE(detached->copyTo(home() / "there.pdf"));
    EXPECT_EQ(readFile(home() / "there.pdf"), "mine");
    // A missing target folder makes the copy fail; it must not be created on the way.
    EXPECT_FALSE(detached->copyTo(home() / "missing" / "x.pdf"));
    EXPECT_FALSE(isFolder(home() / "missing"));
    EXPECT_FALSE(DetachedFile::detach(home() / "never.pdf"));
}

TEST_F(Files, ExistenceAndKindTestsDoNotFollowLinks)
{
    writeText(home() / "file", "abc");
    createFolder(home() / "folder");
    std::filesystem::create_symlink(home() / "missing", home() / "dangling");
    std::filesystem::create_symlink(home() / "folder", home() / "folderLink");

    struct Case {
        const char* name;
        bool exists, folder, regular;
        std::optional<std::uint64_t> size;
    };
    // The size is given for a regular file alone. A link counts as existing but is neither folder
    // nor regular file, even when it points to a folder, because the link itself is examined.
    const Case cases[] = {
        {"file", true, false, true, 3},
        {"folder", true, true, false, std::nullopt},
        {"dangling", true, false, false, std::nullopt},  // occupies the name although its target is gone
        {"folderLink", true, false, false, std::nullopt},
        {"nothing", false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files::exists(home() / c.name), c.exists);
        EXPECT_EQ(isFolder(home() / c.name), c.folder);
        EXPECT_EQ(isRegularFile(home() / c.name), c.regular);
        EXPECT_EQ(fileSize(home() / c.name), c.size);
    }
}

TEST_F(Files, ModificationDateCanBeSetAndIsReadBackWithSubsecondPrecision)
{
    writeText(home() / "doc.pdf", "%PDF");
    // The quarter second would be lost if either the setting or the reading worked in whole
    // seconds.
    const Date when = Date(std::chrono::seconds(1'700'000'000)) + std::chrono::milliseconds(250);
    setModificationDate(home() / "doc.pdf", when);
    EXPECT_EQ(modificationDate(home() / "doc.pdf"), when);
    const auto item = info(home() / "doc.pdf");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->modified, when);
    EXPECT_EQ(item->kind, ItemKind::file);
    EXPECT_EQ(item->size, 4u);
    EXPECT_TRUE(accessDate(home() / "doc.pdf").has_value());
    EXPECT_FALSE(modificationDate(home() / "none").has_value());
    EXPECT_EQ(errorOf([&] { setModificationDate(home() / "none", when); }).code(), std::errc::no_such_file_or_directory);
}

TEST_F(Files, MoveNeverReplacesAndReportsTheFailure)
{
    writeText(home() / "a.pdf", "A");
    writeText(home() / "b.pdf", "B");

    move(home() / "a.pdf", home() / "c.pdf");
    EXPECT_FALSE(files::exists(home() / "a.pdf"));
    EXPECT_EQ(readFile(home() / "c.pdf"), "A");

    // Both names exist at this point. A plain rename() would silently replace b.pdf, so move has
    // to refuse a taken name. The error carries both ends, the source as path() and the
    // destination as otherPath().
    const FileError taken = errorOf([&] { move(home() / "c.pdf", home() / "b.pdf"); });
    EXPECT_EQ(taken.code(), std::errc::file_exists);
    EXPECT_EQ(taken.operation(), FileOperation::move);
    EXPECT_EQ(taken.path(), home() / "c.pdf");
    EXPECT_EQ(taken.otherPath(), home() / "b.pdf");
    EXPECT_EQ(readFile(home() / "b.pdf"), "B");  // untouched
    EXPECT_EQ(readFile(home() / "c.pdf"), "A");

    EXPECT_EQ(errorOf([&] { move(home() / "gone.pdf", home() / "d.pdf"); }).code(),
              std::errc::no_such_file_or_directory);
    // A missing destination folder gives the same code as a missing source, so the code alone does
    // not tell a caller which end was absent.
    EXPECT_EQ(errorOf([&] { move(home() / "c.pdf", home() / "no" / "d.pdf"); }).code(),
              std::errc::no_such_file_or_directory);
}

TEST_F(Files, MoveAndReplaceAcrossVolumesCopyKeepTheDateAndConsumeTheSource)
{
    // /dev/shm is a separate tmpfs on most systems; without one there is nothing to test.
    const Path other = "/dev/shm";
    // rename() cannot cross file systems, so a move between them has to copy the bytes and then
    // delete the source. Different st_dev values show that the two folders really lie on separate
    // volumes; with equal ones the test would pass without taking that path.
    struct stat homeStat, otherStat;
    if (::stat(other.c_str(), &otherStat) != 0 || ::stat(home().c_str(), &homeStat) != 0
        || homeStat.st_dev == otherStat.st_dev || ::access(other.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second writable volume";
    // The folder is shared by the whole system, so the process id keeps two test runs at the same
    // time from using one name.
    const Path source = other / ("quillo-move-" + std::to_string(::getpid()));
    writeText(source, "across");
    const Date when = Date(std::chrono::seconds(1'600'000'000));
    setModificationDate(source, when);

    move(source, home() / "arrived.pdf");
    EXPECT_FALSE(files::exists(source));
    EXPECT_EQ(readFile(home() / "arrived.pdf"), "across");
    EXPECT_EQ(modificationDate(home() / "arrived.pdf"), when);

    // The move consumed the source, so it is written anew. replaceItem has to bring it across the
    // volumes too, this time onto a name that is taken.
    writeText(source, "replacement");
    replaceItem(home() / "arrived.pdf", source);
    EXPECT_FALSE(files::exists(source));
    EXPECT_EQ(readFile(home() / "arrived.pdf"), "replacement");
    EXPECT_EQ(contents(home()).size(), 1u);  // no scratch copy and no old item left beside
}

TEST_F(Files, ReplaceItemPutsTheReplacementInPlaceWhateverTheKinds)
{
    struct Case {
        const char* name;
        bool originalIsFolder;
        bool replacementIsFolder;
    };
    const Case cases[] = {
        {"file over file", false, false},
        {"folder over non-empty folder", true, true},
        {"file over folder", true, false},
        {"folder over file", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Path original = home() / "original";
        const Path replacement = home() / "replacement";
        // The result of the previous round is still here, a file or a folder depending on the
        // case. removeIfPresent takes both, and accepts that the first round finds nothing.
        removeIfPresent(original);
        if (c.originalIsFolder) {
            // The original gets contents because rename() refuses a folder that is not empty as
            // its target, so a replacement resting on a plain rename() would fail here.
            createFolder(original / "sub");
            writeText(original / "sub" / "old.txt", "old");
        } else {
            writeText(original, "old");
        }
        if (c.replacementIsFolder) {
            createFolder(replacement);
            writeText(replacement / "new.txt", "new");
        } else {
            writeText(replacement, "new");
        }

        replaceItem(original, replacement);

        EXPECT_FALSE(files::exists(replacement));
        // A folder is swapped as a whole and not merged: new.txt is there, and the old sub folder
        // must not show up beside it.
        if (c.replacementIsFolder) {
            EXPECT_EQ(readFile(original / "new.txt"), "new");
            EXPECT_FALSE(files::exists(original / "sub"));
        } else {
            EXPECT_EQ(readFile(original), "new");
        }
        EXPECT_EQ(contents(home()).size(), 1u) << "the old item must be gone, not left beside";
    }
}

TEST_F(Files, ReplaceItemFailsWithoutAnOriginalAndKeepsTheReplacement)
{
    writeText(home() / "new.pdf", "new");
    // Replacing needs an original: with none there it fails, and does not turn into a move that
    // would consume new.pdf.
    const FileError error = errorOf([&] { replaceItem(home() / "absent.pdf", home() / "new.pdf"); });
    EXPECT_EQ(error.operation(), FileOperation::replace);
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(readFile(home() / "new.pdf"), "new");
    EXPECT_FALSE(files::exists(home() / "absent.pdf"));

    // The same item under two names must not be swapped with itself and removed.
    EXPECT_EQ(errorOf([&] { replaceItem(home() / "new.pdf", home() / "." / "new.pdf"); }).code(),
              std::errc::invalid_argument);
    EXPECT_EQ(readFile(home() / "new.pdf"), "new");
}

TEST_F(Files, CopyDuplicatesFilesAndFoldersButNeverOverwrites)
{
    createFolder(home() / "src" / "inner");
    writeText(home() / "src" / "inner" / ".hidden", "h");
    writeText(home() / "src" / "a.pdf", "a");
    // The copy has to take nested folders and names with a leading dot along, and leave the source
    // as it was.
    files::copy(home() / "src", home() / "dst");
    EXPECT_EQ(readFile(home() / "dst" / "inner" / ".hidden"), "h");
    EXPECT_EQ(readFile(home() / "src" / "a.pdf"), "a");

    files::copy(home() / "src" / "a.pdf", home() / "b.pdf");
    EXPECT_EQ(readFile(home() / "b.pdf"), "a");
    EXPECT_EQ(errorOf([&] { files::copy(home() / "src" / "a.pdf", home() / "b.pdf"); }).code(), std::errc::file_exists);
    // A copy into the folder's own inside could go on meeting its own output, so it is refused,
    // and nothing may be left at the new name.
    EXPECT_EQ(errorOf([&] { files::copy(home() / "src", home() / "src" / "inner" / "again"); }).code(),
              std::errc::invalid_argument);
    EXPECT_FALSE(files::exists(home() / "src" / "inner" / "again"));
    EXPECT_TRUE(scratchFilesIn(home()).empty());
}

TEST_F(Files, RemoveTakesFoldersWholeButNeverFollowsALinkOut)
{
    const Path outside = home() / "outside";
    createFolder(outside);
    writeText(outside / "keep.pdf", "keep");
    createFolder(home() / "library" / "deep");
    writeText(home() / "library" / "deep" / "x.pdf", "x");
    std::filesystem::create_symlink(outside, home() / "library" / "link");

    // Following the link inside library would delete keep.pdf. The link itself has to go, while
    // the folder it points to keeps its contents.
    files::remove(home() / "library");
    EXPECT_FALSE(files::exists(home() / "library"));
    EXPECT_EQ(readFile(outside / "keep.pdf"), "keep");

    // remove reports a missing item, so a caller that does not mind the absence uses
    // removeIfPresent, as the line below does.
    EXPECT_EQ(errorOf([&] { files::remove(home() / "library"); }).code(), std::errc::no_such_file_or_directory);
    removeIfPresent(home() / "library");  // a missing item is fine here
}

TEST_F(Files, ListingsIncludeHiddenItemsStayInsideTheFolderAndEnumerationIsDeep)
{
    const Path root = home() / "Documents";
    createFolder(root / ".edits" / "originals");
    createFolder(root / "Work");
    writeText(root / "Scan.pdf", "12345");
    writeText(root / ".edits" / "originals" / "Scan.pdf", "1");
    writeText(root / "Work" / ".locked", "");
    createFolder(home() / "elsewhere");
    writeText(home() / "elsewhere" / "secret.pdf", "s");
    std::filesystem::create_symlink(home() / "elsewhere", root / "Work" / "link");

    const auto items = enumerate(root);
    auto names = relativeNames(items, root);
    // The system lists a folder's items in no fixed order, so a sorted copy is compared for
    // content, while names keeps the listed order for the parent check that follows.
    auto sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // Work/link is listed, yet nothing below it: a name such as Work/link/secret.pdf would show
    // that the walk had followed the link out of the folder.
    EXPECT_EQ(sorted, (std::vector<std::string>{".edits", ".edits/originals", ".edits/originals/Scan.pdf", "Scan.pdf",
                                                "Work", "Work/.locked", "Work/link"}));
    // Every folder comes before what it holds.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // For ".edits/originals" the parent is ".edits", which must stand at a smaller index. An
        // item directly in root has an empty parent and is passed over, as root itself is not
        // listed.
        const Path parent = Path(names[i]).parent_path();
        if (parent.empty())
            continue;
        const auto at = std::find(names.begin(), names.end(), parent.string());
        ASSERT_NE(at, names.end());
        EXPECT_LT(static_cast<std::size_t>(at - names.begin()), i) << names[i];
    }
    const auto scan = std::find_if(items.begin(), items.end(), [&](const ItemInfo& i) { return i.path == root / "Scan.pdf"; });
    ASSERT_NE(scan, items.end());
    EXPECT_EQ(scan->size, 5u);
    const auto link = std::find_if(items.begin(), items.end(), [&](const ItemInfo& i) { return i.path.filename() == "link"; });
    ASSERT_NE(link, items.end());
    EXPECT_EQ(link->kind, ItemKind::symbolicLink);

    // contents stops at the first level, where enumerate gave seven items for the same folder.
    EXPECT_EQ(relativeNames(contents(root), root).size(), 3u);  // .edits, Scan.pdf, Work
    EXPECT_EQ(errorOf([&] { enumerate(home() / "absent"); }).operation(), FileOperation::enumerate);
    EXPECT_EQ(errorOf([&] { contents(root / "Scan.pdf"); }).code(), std::errc::not_a_directory);

    // The names alone, with the kinds the folder records, agree with the full listing.
    std::vector<std::pair<std::string, ItemKind>> entryKinds;
    for (const FolderEntry& entry : entries(root / "Work"))
        entryKinds.emplace_back(entry.name, entry.kind);
    std::sort(entryKinds.begin(), entryKinds.end());
    EXPECT_EQ(entryKinds, (std::vector<std::pair<std::string, ItemKind>>{{".locked", ItemKind::file},
                                                                         {"link", ItemKind::symbolicLink}}));
    EXPECT_EQ(entries(root).size(), 3u);
    EXPECT_EQ(errorOf([&] { entries(home() / "absent"); }).operation(), FileOperation::enumerate);
    EXPECT_EQ(errorOf([&] { entries(root / "Scan.pdf"); }).code(), std::errc::not_a_directory);
}

TEST_F(Files, ProtectionSetsOwnerOnlyModesAndLeavesLinkTargetsAlone)
{
    createFolder(home() / "folder");
    writeText(home() / "file", "x");
    writeText(home() / "target", "t");
    // Sets the mode outright, so that the later check of 0644 does not depend on how writeText
    // created the file.
    std::filesystem::permissions(home() / "target", std::filesystem::perms(0644));
    std::filesystem::create_symlink(home() / "target", home() / "link");

    setProtection(home() / "folder", FileProtection::complete);
    setProtection(home() / "file", FileProtection::complete);
    // chmod() follows links, so a direct call would turn the target's 0644 into 0600. The call on
    // the link must also succeed without an error.
    setProtection(home() / "link", FileProtection::complete);
    // A folder needs the execute bit to be entered, hence 0700 and 0755 for folders against 0600
    // and 0644 for files.
    EXPECT_EQ(modeOf(home() / "folder"), 0700u);
    EXPECT_EQ(modeOf(home() / "file"), 0600u);
    EXPECT_EQ(modeOf(home() / "target"), 0644u);

    setProtection(home() / "folder", FileProtection::none);
    setProtection(home() / "file", FileProtection::none);
    EXPECT_EQ(modeOf(home() / "folder"), 0755u);
    EXPECT_EQ(modeOf(home() / "file"), 0644u);
    EXPECT_EQ(errorOf([&] { setProtection(home() / "absent", FileProtection::complete); }).operation(),
              FileOperation::setAttributes);
}

TEST_F(Files, AvailableCapacityIsReadForAnExistingPathOnly)
{
    const auto capacity = availableCapacity(home());
    ASSERT_TRUE(capacity.has_value());
    // Zero is a valid answer, as a volume may be full; the path that does not exist gives no value
    // at all.
    EXPECT_GE(*capacity, 0);
    EXPECT_FALSE(availableCapacity(home() / "absent").has_value());
}

TEST_F(Files, ReadFileReturnsEveryByteAndHonoursTheLimit)
{
    // The length is passed because the text holds a zero byte; built from the literal alone, the
    // string would end after "a".
    const std::string bytes("a\0b\xff\n", 5);
    writeText(home() / "bin", bytes);
    EXPECT_EQ(readFile(home() / "bin"), bytes);
    // The limit is inclusive: five bytes pass a limit of 5, while a limit of 4 is an error and
    // does not give a shortened result.
    EXPECT_EQ(readFile(home() / "bin", 5), bytes);
    EXPECT_EQ(errorOf([&] { readFile(home() / "bin", 4); }).code(), std::errc::file_too_large);
    // Linux lets a folder be opened for reading and fails the read itself with EISDIR, so checking
    // the open alone would not be enough.
    EXPECT_EQ(errorOf([&] { readFile(home()); }).code(), std::errc::is_a_directory);
    const FileError missing = errorOf([&] { readFile(home() / "none.json"); });
    EXPECT_EQ(missing.code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(missing.operation(), FileOperation::read);
}

TEST_F(Files, AtomicWriteReplacesWholeLeavesNoScratchAndKeepsTheOldFileOnFailure)
{
    const Path file = home() / "index.json";
    writeFileAtomically(file, "old");
    // Without a protection argument the file is readable and writable by its owner alone.
    EXPECT_EQ(modeOf(file), 0600u);
    writeFileAtomically(file, "new contents");
    EXPECT_EQ(readFile(file), "new contents");
    EXPECT_TRUE(scratchFilesIn(home()).empty());

    // A folder in the way: the rename fails, the folder stays, no scratch is left.
    createFolder(home() / "busy" / "child");
    const FileError error = errorOf([&] { writeFileAtomically(home() / "busy", "data"); });
    EXPECT_EQ(error.operation(), FileOperation::write);
    EXPECT_TRUE(isFolder(home() / "busy" / "child"));
    EXPECT_TRUE(scratchFilesIn(home()).empty());

    EXPECT_EQ(errorOf([&] { writeFileAtomically(home() / "no" / "such" / "f", "x"); }).code(),
              std::errc::no_such_file_or_directory);
}

TEST_F(Files, ReplacingWriterPutsItsPiecesInPlaceOnlyOnCommit)
{
    const Path file = home() / "index.json";
    writeFileAtomically(file, "old");
    // Pieces on both sides of the writer's buffer size, and one far past it.
    const std::string small(100, 's');
    // This is 65,486 bytes. It is below 64 KiB by itself, but after the 100 bytes of small it
    // makes 65,586, which is 50 too many, so the buffered bytes have to go out first to keep the
    // order.
    const std::string nearBuffer(64 * 1024 - 50, 'n');
    const std::string large(300 * 1024, 'L');
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        bool commit;
        std::string want;
    } cases[] = {
        {"dropped before any write leaves the old file", {}, false, "old"},
        {"dropped after writes leaves the old file", {small, large}, false, "old"},
        {"committed with nothing written gives an empty file", {}, true, ""},
        {"small pieces are joined in order", {"{", "\"a\":1", "}"}, true, "{\"a\":1}"},
        {"a piece that overflows the buffer follows the buffered ones", {small, nearBuffer, small},
         true, small + nearBuffer + small},
        {"a piece larger than the buffer is written whole", {small, large, small}, true, small + large + small},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileAtomically(file, "old");
        {
            // The block ends the writer's life before the checks below, so its destructor has had
            // to clear away the scratch file of a case that never commits.
            ReplacingWriter writer(file);
            for (const auto& piece : c.pieces)
                writer.write(piece);
            EXPECT_EQ(readFile(file), "old");  // nothing is seen before the commit
            if (c.commit)
                writer.commit();
        }
        EXPECT_EQ(readFile(file), c.want);
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_TRUE(scratchFilesIn(home()).empty());
    }

    ReplacingWriter committed(file, FileProtection::none);
    committed.write("done");
    committed.commit();
    EXPECT_EQ(modeOf(file), 0644u);
    // A commit ends the writer's use. Both a later write and a second commit are errors, and
    // neither may touch the file already in place.
    EXPECT_EQ(errorOf([&] { committed.write("late"); }).operation(), FileOperation::write);
    EXPECT_EQ(errorOf([&] { committed.commit(); }).operation(), FileOperation::write);
    EXPECT_EQ(readFile(file), "done");

    // A folder in the way: the commit fails, the folder stays, no scratch is left.
    createFolder(home() / "busy" / "child");
    // Making the writer and writing 300 KiB succeed although a folder holds the name, since the
    // target is not touched until the commit.
    ReplacingWriter blocked(home() / "busy");
    blocked.write(large);
    const FileError error = errorOf([&] { blocked.commit(); });
    EXPECT_EQ(error.operation(), FileOperation::write);
    EXPECT_EQ(error.path(), home() / "busy");
    EXPECT_TRUE(isFolder(home() / "busy" / "child"));
    EXPECT_TRUE(scratchFilesIn(home()).empty());
    // The scratch file is made beside the target, so a missing folder is noticed when the writer
    // is constructed and not at the commit.
    EXPECT_EQ(errorOf([&] { ReplacingWriter writer(home() / "no" / "such" / "f"); }).code(),
              std::errc::no_such_file_or_directory);
}

// A writer of many files defers the syncs: the file is checked and in place
// at the commit, and the caller's syncs report what the system reports.
TEST_F(Files, ReplacingWriterLeavesADeferredSyncToItsCaller)
{
    const Path file = home() / "part.pdf";
    writeFileAtomically(file, "old");
    Path checked;
    {
        ReplacingWriter writer(file, FileProtection::complete, Durability::deferred);
        writer.write("new");
        writer.commit([&](const Path& written) {
            checked = written;
            EXPECT_EQ(readFile(written), "new");
        });
    }
    // The check is handed the scratch file's path and not the final one, so it can read the
    // complete bytes while the old file still holds the name.
    EXPECT_NE(checked, file);
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_TRUE(scratchFilesIn(home()).empty());
    EXPECT_NO_THROW(synchronizeFile(file));
    EXPECT_NO_THROW(synchronizeFolder(home()));

    // A refused file is never put in place, deferred or not.
    {
        ReplacingWriter refused(file, FileProtection::complete, Durability::deferred);
        refused.write("bad");
        // The check's own exception has to reach the caller with its type unchanged, not wrapped
        // in a FileError.
        EXPECT_THROW(refused.commit([](const Path&) { throw std::runtime_error("refused"); }), std::runtime_error);
    }
    EXPECT_EQ(readFile(file), "new");
    EXPECT_TRUE(scratchFilesIn(home()).empty());

    // What cannot be synced is an error naming it, never a quiet success.
    const FileError missing = errorOf([&] { synchronizeFile(home() / "missing.pdf"); });
    EXPECT_EQ(missing.operation(), FileOperation::write);
    EXPECT_EQ(missing.path(), home() / "missing.pdf");
    EXPECT_EQ(missing.code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(errorOf([&] { synchronizeFolder(home() / "no-such-folder"); }).path(), home() / "no-such-folder");
}

TEST_F(Files, ReplacingWriterLetsACheckRefuseTheFileBeforeItTakesItsPlace)
{
    const Path file = home() / "report.pdf";
    writeFileAtomically(file, "old");
    Path seen;
    {
        ReplacingWriter writer(file);
        writer.write("new");
        EXPECT_THROW(writer.commit([&](const Path& written) {
            seen = written;
            EXPECT_EQ(readFile(written), "new") << "the check reads the complete file";
            throw std::runtime_error("refused");
        }),
                     std::runtime_error);
    }
    // The scratch file shares the target's folder and thus its volume, which the final rename
    // needs to put it in place in one step.
    EXPECT_EQ(seen.parent_path(), home());
    EXPECT_EQ(readFile(file), "old");
    EXPECT_TRUE(scratchFilesIn(home()).empty());

    ReplacingWriter accepted(file);
    accepted.write("new");
    accepted.commit([&](const Path& written) { EXPECT_TRUE(isRegularFile(written)); });
    EXPECT_EQ(readFile(file), "new");
}

// A full disk fails the write, the sync or the close; whichever it is, the
// writer reports it and the old file stays whole.
TEST(FilesOnAFullDisk, EveryWriterReportsTheFullDiskAndKeepsTheOldFile)
{
    quillo::test::SmallVolume volume(4u << 20);
    // Mounting may be refused on the machine that runs the tests; the test is then skipped and
    // gives the reason.
    if (!volume.mounted())
        GTEST_SKIP() << volume.refusal();
    const Path file = volume.path() / "index.json";
    const std::string old(100 * 1024, 'o');
    writeFileAtomically(file, old);
    // At 300 KiB the new contents exceed each free amount below, the largest being 200 KiB. All
    // four levels must therefore fail, each after a different share of the bytes has been written.
    const std::string larger(300 * 1024, 'n');
    const struct {
        const char* name;
        std::uint64_t free;
    } levels[] = {
        {"no room at all", 0}, {"less than a buffer", 32 * 1024}, {"one buffer", 64 * 1024},
        {"most of the file", 200 * 1024},
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.name);
        volume.leaveFree(level.free);
        const FileError error = errorOf([&] { writeFileAtomically(file, larger); });
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
        EXPECT_EQ(error.failureReason(), "The volume is out of space.");
        EXPECT_EQ(readFile(file), old);
        EXPECT_TRUE(scratchFilesIn(volume.path()).empty());
        // The copy needs room for the old file's 100 KiB, so it fails with 0, 32 and 64 KiB free,
        // but would fit in 200 KiB, where it is not tried.
        if (level.free < old.size()) {
            const FileError copyError = errorOf([&] { files::copy(file, volume.path() / "copy.json"); });
            EXPECT_EQ(copyError.code(), std::errc::no_space_on_device);
            EXPECT_FALSE(files::exists(volume.path() / "copy.json"));
        }
    }
    // With 2 MiB free the same write succeeds, which shows that the failures above came from the
    // lack of space and left the volume usable.
    volume.leaveFree(2u << 20);
    writeFileAtomically(file, larger);
    EXPECT_EQ(readFile(file), larger);
}

TEST_F(Files, AppendHandleAddsToTheEndAndRefusesALink)
{
    const Path log = home() / "events.log";
    {
        AppendHandle handle(log);
        handle.append("one\n");
        handle.synchronize();
    }
    {
        // A second handle on the same path must carry on after "one" and not cut the file back to
        // nothing.
        AppendHandle handle(log);
        handle.append("two\n");
        // Both objects are destroyed at the end of the block, so the move has to take the
        // descriptor away from handle, or it would be closed twice.
        AppendHandle moved = std::move(handle);
        moved.append("three\n");
        moved.close();
        EXPECT_EQ(errorOf([&] { moved.append("late"); }).operation(), FileOperation::write);
    }
    EXPECT_EQ(readFile(log), "one\ntwo\nthree\n");
    EXPECT_EQ(modeOf(log), 0600u);

    std::filesystem::create_symlink(log, home() / "link.log");
    // ELOOP is what open() reports when O_NOFOLLOW meets a link in the last place. Were the link
    // followed, the bytes would end up in whatever file it points to.
    EXPECT_EQ(errorOf([&] { AppendHandle handle(home() / "link.log"); }).code().value(), ELOOP);
}

TEST_F(Files, ErrorTextsNameTheItemAndTheReason)
{
    struct Case {
        const char* name;
        FileOperation operation;
        std::errc code;
        const char* description;
        const char* reason;
    };
    const Case cases[] = {
        {"move onto a taken name", FileOperation::move, std::errc::file_exists, "“Scan.pdf” couldn’t be moved.",
         "An item with the same name already exists."},
        {"full disk on save", FileOperation::write, std::errc::no_space_on_device,
         "The file “Scan.pdf” couldn’t be saved.", "The volume is out of space."},
        {"missing on read", FileOperation::read, std::errc::no_such_file_or_directory,
         "The file “Scan.pdf” couldn’t be opened.", "No such file or folder exists."},
        {"permission on remove", FileOperation::remove, std::errc::permission_denied, "“Scan.pdf” couldn’t be removed.",
         "You don’t have permission to access it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The error is built directly and no file is touched. The description shows the last part
        // of the path to the user, while what() has to contain the full path.
        const FileError error(c.operation, std::make_error_code(c.code), "/library/Scan.pdf");
        EXPECT_EQ(error.description(), c.description);
        EXPECT_EQ(error.failureReason(), c.reason);
        EXPECT_NE(std::string(error.what()).find("/library/Scan.pdf"), std::string::npos);
    }
    // The path ends in a slash, for which std::filesystem gives an empty filename(), so the name
    // "Work" has to be taken from the part before it.
    const FileError folder(FileOperation::createFolder, std::make_error_code(std::errc::read_only_file_system),
                           "/library/Work/");
    EXPECT_EQ(folder.description(), "The folder “Work” couldn’t be created.");
    EXPECT_EQ(folder.failureReason(), "The volume is read only.");
}

// A pipe takes a write of more than its buffer in parts while the reader
// drains it; writeAll must hand over every byte in order. A write that fails
// must be reported with its errno.
TEST(WriteAll, WritesEveryByteThroughShortWritesAndReportsTheFailingWrite)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    std::string received;
    // The reader needs a thread of its own: a pipe normally holds far less than this 1 MiB, so
    // writeAll would block for good if reading began after it returned.
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
    });
    // A failed ASSERT would leave the function with the thread still joinable, and the destructor
    // of std::thread then ends the program; EXPECT lets the test go on to the join.
    EXPECT_TRUE(writeAll(ends[1], bytes));
    ::close(ends[1]);
    // The write end has to be closed before this join. While it is open, read() waits for more
    // bytes and does not return 0, so the reader's loop would not end.
    reader.join();
    ::close(ends[0]);
    // The strings are compared inside EXPECT_TRUE so that a failure prints two sizes and not two
    // texts of 1 MiB.
    EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";

    EXPECT_TRUE(writeAll(-1, ""));  // nothing to write asks nothing of the descriptor
    // A successful call need not reset errno, so it is cleared to make sure that the value checked
    // comes from the write below.
    errno = 0;
    EXPECT_FALSE(writeAll(-1, "x"));
    EXPECT_EQ(errno, EBADF);
}

// Writes and reads at an offset leave the descriptor's position alone (an
// archive patches a header behind what it streams); a read that meets the
// file's end returns what is there, and one that fails says so.
TEST(WriteAll, WritesAndReadsAtAnOffsetWithoutMovingTheDescriptor)
{
    // mkstemp() writes the chosen name into this array, so it has to be modifiable. The name is
    // unlinked right after the open, and the file then lives on through fd until that is closed.
    char name[] = "/tmp/quillo-at-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    ASSERT_TRUE(writeAll(fd, "0123456789"));
    // Overwrites the digits 4, 5 and 6. The position stays at 10, so the XY written next follows
    // the 9 and the file becomes the 12 bytes 0123abc789XY.
    ASSERT_TRUE(writeAllAt(fd, "abc", 4));
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10) << "the position stays after the streamed bytes";
    ASSERT_TRUE(writeAll(fd, "XY"));

    char buffer[32] = {};
    EXPECT_EQ(readAt(fd, buffer, 12, 0), std::optional<std::size_t>(12));
    EXPECT_EQ(std::string(buffer, 12), "0123abc789XY");
    // Of the 32 bytes asked for from offset 9, three are left before the end: 9, X and Y.
    EXPECT_EQ(readAt(fd, buffer, sizeof buffer, 9), std::optional<std::size_t>(3)) << "short only at the end";
    EXPECT_EQ(std::string(buffer, 3), "9XY");
    // Starting past the end is no failure: the result is a count of 0, and nullopt is kept for a
    // read that goes wrong.
    EXPECT_EQ(readAt(fd, buffer, 4, 100), std::optional<std::size_t>(0));
    ::close(fd);

    int ends[2];
    // A pipe has no offsets, so a positioned write or read on it fails with ESPIPE, which gives a
    // failing call on a descriptor that is open.
    ASSERT_EQ(::pipe(ends), 0);
    errno = 0;
    EXPECT_FALSE(writeAllAt(ends[1], "x", 0));
    EXPECT_EQ(errno, ESPIPE);
    errno = 0;
    EXPECT_EQ(readAt(ends[0], buffer, 1, 0), std::nullopt);
    EXPECT_EQ(errno, ESPIPE);
    ::close(ends[0]);
    ::close(ends[1]);
}

// A spool gives back each part it took from where it started, across the
// copy's own part size, and leaves no file in its folder; a copy past its
// end reports that it could not give every byte.
class SpoolFileTest : public HomeTest { };

TEST_F(SpoolFileTest, GivesBackEachPartAndLeavesNoFile)
{
    auto spool = SpoolFile::in(home());
    if (!spool)
        GTEST_SKIP() << "this file system has no unnamed files";
    // At 200 KiB this needs at least four parts of up to 64 KiB, as three hold just 192 KiB.
    std::vector<std::uint8_t> large(200 * 1024);
    // The i * 7 term alone repeats every 256 bytes, so bytes taken 64 KiB too early or too late
    // would look the same. Adding i / 251 shifts the values by 5 or 6 over that distance and makes
    // such a slip visible.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const std::vector<std::uint8_t> small{1, 2, 3};
    const auto first = spool->append(small);
    const auto second = spool->append(large);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, 0u);
    // append returns the offset at which its part begins: 0 for the first, 3 for the second, and
    // the total is 204,803 bytes.
    EXPECT_EQ(*second, small.size());
    EXPECT_EQ(spool->size(), small.size() + large.size());

    // Joins the parts handed to the callback. A copy that reports failure gives nullopt even if
    // some parts had already arrived, so incomplete bytes are not mistaken for a result.
    auto copied = [&](std::uint64_t at, std::uint64_t length) {
        std::vector<std::uint8_t> out;
        std::size_t largestPart = 0;
        const bool whole = spool->copy(at, length, [&](std::span<const std::uint8_t> part) {
            largestPart = std::max(largestPart, part.size());
            out.insert(out.end(), part.begin(), part.end());
        });
        EXPECT_LE(largestPart, 64u * 1024);
        return whole ? std::optional(out) : std::nullopt;
    };
    // The later part is copied first, so a copy must go by the offset it is given and not by where
    // the last one stopped.
    EXPECT_EQ(copied(*second, large.size()), large);
    EXPECT_EQ(copied(*first, small.size()), small);
    // The second part runs to the end of the spool, so one byte more than its length reaches past
    // it.
    EXPECT_EQ(copied(*second, large.size() + 1), std::nullopt);
    // The spool is still open here, so its file has no name in the folder even while it is in use.
    EXPECT_TRUE(std::filesystem::is_empty(home()));
}
