/*
 * Tests how a file gets into the Inbox: the cleaning of suggested names, the choice of a free
 * name, and the step from a hidden, growing file to a finished one. A PendingInboxFile is opened
 * on the Inbox folder, filled with append and given its name by commit, which refuses anything
 * that is no PDF. The app reads the folder while others write to it, so the tests look for names
 * shared by two writers, leftovers and dates out of order.
 */
#include "extensions/InboxWriter.h"

#include "platform/foundation/Files.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <thread>

namespace quillo::extensions {
namespace {

namespace fs = std::filesystem;
namespace files = foundation::files;

// Repeats the piece as a whole, so a character of several bytes stays intact.
std::string repeated(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Hidden files are included, so comparing with an exact set also shows that no temporary file
// remains. The folder must exist, or the iterator throws.
std::set<std::string> namesIn(const Path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(InboxWriterTest, SafeFileNames)
{
    const std::string emoji = "\U0001F4C4";  // 4 bytes, one character
    const std::string accented = "e\u0301";  // 3 bytes, one character
    // Space around the name is trimmed before the extension comes off, which is why "Report\n.pdf"
    // keeps its line break. Two limits apply to the length, 120 characters and a number of bytes:
    // 120 letters of 2 bytes are 240 bytes and fit, 61 emoji are 244 where 62 would be 248, and 82
    // accented letters are 246 where 83 would be 249. The cut falls between whole characters, so
    // the result may stay a little under the byte limit.
    const struct {
        const char* name;
        std::optional<std::string> suggested;
        std::string want;
    } cases[] = {
        {"no name", std::nullopt, "Shared Document"},
        {"empty", "", "Shared Document"},
        {"only spaces and line breaks", " \n\t \u2028", "Shared Document"},
        {"only the extension", ".pdf", "Shared Document"},
        {"trimmed around, extension off", "  Invoice.pdf \n", "Invoice"},
        {"an upper-case extension stays", "Invoice.PDF", "Invoice.PDF"},
        {"one extension only", "a.pdf.pdf", "a.pdf"},
        {"separators become hyphens", "a/b:c", "a-b-c"},
        {"neighbouring separators", "a//b", "a--b"},
        {"a lone separator is no empty name", " / ", "-"},
        {"trailing separator after a space", "x |", "x -"},
        {"every separator", "\\*?\"<>|", "-------"},
        {"NUL", std::string("a\0b", 3), "a-b"},
        {"a break before the extension stays", "Report\n.pdf", "Report\n"},
        {"tabs and breaks inside stay", "a\tb\nc", "a\tb\nc"},
        {"other characters stay", "50% #1 Отчёт", "50% #1 Отчёт"},
        // Hidden names would never leave the Inbox: the drain skips them.
        {"a leading full stop goes", ".notes", "notes"},
        {"every leading full stop goes", "...notes.pdf", "notes"},
        {"only full stops", "...", "Shared Document"},
        {"inner full stops stay", "v1.2 notes", "v1.2 notes"},
        {"130 letters keep 120", repeated("a", 130), repeated("a", 120)},
        {"a cut after a space keeps it", repeated("a", 119) + " bcd", repeated("a", 119) + " "},
        {"120 two-byte letters fit", repeated("é", 120), repeated("é", 120)},
        // 120 characters of 4 bytes would pass 255 bytes with " 2.pdf".
        {"emoji are cut to the byte limit", repeated(emoji, 120), repeated(emoji, 61)},
        {"a cut never splits a character", repeated(accented, 100), repeated(accented, 82)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = InboxWriter::safeFileName(c.suggested);
        EXPECT_EQ(got, c.want);
        EXPECT_LE(got.size(), InboxWriter::maxNameBytes);
    }
}

class InboxFileTest : public test::HomeTest {
protected:
    Path inbox() const { return InboxWriter::inboxDirectory(store); }
    // Takes the name without its extension and returns the path really used, which differs from
    // the name asked for when that was taken.
    Path write(std::string_view name, std::string_view bytes)
    {
        PendingInboxFile pending(inbox());
        pending.append(bytes);
        return pending.commit(name);
    }

    storage::FileStore store = storage::FileStore::fromEnvironment();
};

TEST_F(InboxFileTest, TakesTheNextFreeNameAndReplacesNothing)
{
    const Path folder = inbox();
    // These names are occupied directly, without the writer, by two files, a folder and a link
    // that leads nowhere. The link matters because a check that follows links would report its
    // name as free.
    files::writeFileAtomically(folder / "Report.pdf", "%PDF-first");
    files::writeFileAtomically(folder / "Report 2.pdf", "%PDF-second");
    files::createFolder(folder / "Folder.pdf");
    fs::create_symlink(home() / "nowhere", folder / "Link.pdf");
    const struct {
        const char* name;
        const char* safeName;
        const char* want;
    } cases[] = {
        {"two names taken", "Report", "Report 3.pdf"},
        {"a folder takes the name", "Folder", "Folder 2.pdf"},
        {"a dangling link takes the name", "Link", "Link 2.pdf"},
        {"a free name", "Fresh", "Fresh.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path written = write(c.safeName, std::string("%PDF-") + c.name);
        EXPECT_EQ(written, folder / c.want);
        EXPECT_EQ(files::readFile(written), std::string("%PDF-") + c.name);
        struct stat st {};
        // lstat looks at the entry itself, so a link would not be mistaken for the file it leads
        // to. The mode 0600 leaves the file readable by its owner alone.
        ASSERT_EQ(::lstat(written.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(files::readFile(folder / "Report.pdf"), "%PDF-first");
    EXPECT_EQ(files::readFile(folder / "Report 2.pdf"), "%PDF-second");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"Report.pdf", "Report 2.pdf", "Report 3.pdf", "Folder.pdf",
                                                      "Folder 2.pdf", "Link.pdf", "Link 2.pdf", "Fresh.pdf"}))
        << "no hidden file is left behind";
}

TEST_F(InboxFileTest, OnlyPDFsAreWrittenAndAHiddenFileStandsForOneUntilItIsWhole)
{
    {
        // The inner scope ends the life of the pending file, and its hidden file must be gone with
        // it when the folder is checked at the end.
        PendingInboxFile pending(inbox());
        pending.append(std::string_view("%PDF"));
        const auto hidden = namesIn(inbox());
        ASSERT_EQ(hidden.size(), 1u);
        EXPECT_TRUE(hidden.begin()->starts_with('.')) << "the drain skips it while it is written";
        // Caught by hand because EXPECT_THROW would show the type of the error but not which
        // failure it carries.
        try {
            pending.commit("Cut short");
            FAIL() << "four bytes are no PDF";
        } catch (const InboxError& error) {
            EXPECT_EQ(error.failure, InboxFailure::notPDF);
        }
    }
    {
        PendingInboxFile pending(inbox());
        pending.append(std::string_view("<html>not a PDF</html>"));
        EXPECT_THROW(pending.commit("Page"), InboxError);
    }
    EXPECT_TRUE(namesIn(inbox()).empty());
}

// The app routes the newest Inbox file. A file system's clock ticks in
// milliseconds, so files written one after another often share a date; a
// commit dates its file after every file already there.
TEST_F(InboxFileTest, EachCommitIsNewerThanEveryFileBeforeIt)
{
    const Path folder = inbox();
    const Path ahead = folder / "Dated ahead.pdf";
    files::writeFileAtomically(ahead, "%PDF-ahead");
    // Five seconds ahead of the file's own date, so the clock alone cannot give the next commit a
    // later one; it has to go by the newest date in the folder.
    const auto later = fs::last_write_time(ahead) + std::chrono::seconds(5);
    fs::last_write_time(ahead, later);

    const Path first = write("First", "%PDF-first");
    const Path second = write("Second", "%PDF-second");
    EXPECT_GT(fs::last_write_time(first), later) << "a commit in the same tick as an older file";
    EXPECT_GT(fs::last_write_time(second), fs::last_write_time(first));
    EXPECT_EQ(fs::last_write_time(ahead), later) << "files already there keep their dates";
}

TEST_F(InboxFileTest, WritersAtOnceNeverShareAName)
{
    constexpr int kWriters = 8;
    std::vector<std::thread> writers;
    // Sized before the threads start: each one assigns its own element, so no lock is needed and
    // nothing moves. The elements are read after the joins.
    std::vector<Path> written(kWriters);
    const Path folder = inbox();
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            PendingInboxFile pending(folder);
            // The number at the front and the 64 KiB behind it would reveal a file that mixes the
            // bytes of two writers or was cut short.
            pending.append("%PDF-" + std::to_string(i) + std::string(64 * 1024, 'x'));
            written[i] = pending.commit("Same");
        });
    for (auto& writer : writers)
        writer.join();
    std::set<std::string> names;
    for (int i = 0; i < kWriters; ++i) {
        names.insert(written[i].filename().string());
        EXPECT_EQ(files::readFile(written[i]), "%PDF-" + std::to_string(i) + std::string(64 * 1024, 'x'));
    }
    std::set<std::string> want{"Same.pdf"};
    for (int i = 2; i <= kWriters; ++i)
        want.insert("Same " + std::to_string(i) + ".pdf");
    // Which writer gets which name is open, so sets are compared: eight writers must end up with
    // "Same.pdf" and "Same 2.pdf" to "Same 8.pdf", without a gap or a double.
    EXPECT_EQ(names, want);
    EXPECT_EQ(namesIn(folder), want);
}

TEST_F(InboxFileTest, TheInboxIsARealFolderOfTheContainer)
{
    // Asking for the folder also creates it, as the stat below relies on.
    const Path folder = inbox();
    EXPECT_EQ(folder, store.appGroupContainerURL() / "Inbox");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // This works because the folder is still empty; remove throws on one with files in it.
    fs::remove(folder);
    fs::create_directory(home() / "elsewhere");
    // The link leads to a real, usable folder and is refused all the same, so files cannot be led
    // out of the container.
    fs::create_symlink(home() / "elsewhere", folder);
    try {
        inbox();
        FAIL() << "a link in the Inbox's place";
    } catch (const InboxError& error) {
        EXPECT_EQ(error.failure, InboxFailure::folder);
    }
    // The last path, the container, is left empty. That is reported as a failure of its own,
    // distinct from a folder that cannot be used.
    const storage::FileStore none({home() / "Documents", home() / "tmp", home() / "Caches", home() / "Support", {}});
    try {
        InboxWriter::inboxDirectory(none);
        FAIL() << "no container";
    } catch (const InboxError& error) {
        EXPECT_EQ(error.failure, InboxFailure::noContainer);
    }
}

}  // namespace
}  // namespace quillo::extensions
