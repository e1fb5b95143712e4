/*
 * Drives SharedInbox::drain over real files and looks at both ends: what stays in the Inbox and
 * what reaches the library. The fixture drops files with chosen modification dates, so the import
 * order is known in advance. The plain cases come first, then refused and damaged files, a library
 * that cannot be written and two drains at once. The last test lets a separate process die in the
 * middle of an import and expects a drain in this process to finish the work.
 */
#include "quillo/storage/SharedInbox.h"

#include "platform/foundation/FaultPoint.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

#include "tests/quillo/storage/LibraryFixture.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include <sys/stat.h>

namespace quillo::storage {
namespace {

namespace fs = std::filesystem;
namespace files = foundation::files;
using test::LibraryTest;
using test::minimalPdf;
using test::writeFile;

// 09:00 UTC. A fixed start keeps the order of the dropped files independent of when the test runs.
const foundation::Date kNine = foundation::Date(std::chrono::seconds(1'718'010'000));

std::vector<std::string> namesOf(const std::vector<StoredDocument>& documents)
{
    std::vector<std::string> names;
    for (const auto& document : documents)
        names.push_back(document.name);
    return names;
}

// Collects the warnings the inbox logs while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The sink holds a bare pointer to this object, so the capture must outlive whatever logs
        // through it and is neither copied nor moved.
        foundation::setLogSink([this](foundation::LogLevel level, std::string_view category, std::string_view message) {
            if (level == foundation::LogLevel::warning && category == "Inbox") {
                // A drain may log from another thread than the one reading the lines, so both
                // sides take the lock.
                std::lock_guard lock(m_mutex);
                m_lines.emplace_back(message);
            }
        });
    }
    // Replaces the sink before the members go, since a later warning would otherwise write into a
    // destroyed vector.
    ~LogCapture() { foundation::setLogSink({}); }
    std::vector<std::string> lines()
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy, made while the lock is still held.
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class SharedInboxTest : public LibraryTest {
protected:
    // Here `files.` is the fixture's file store, while `files::` further down is the namespace
    // alias: a name before `::` is looked up without regard to variables, so the two can stand
    // side by side.
    fs::path inboxFolder() const { return files.appGroupContainerURL() / "Inbox"; }

    // An Inbox file as an extension leaves it, modified `minutes` after nine.
    fs::path drop(const std::string& name, int minutes, const std::string& content = minimalPdf(1))
    {
        const fs::path path = inboxFolder() / name;
        writeFile(path, content);
        // Set after the write, which would otherwise leave the current time as the date.
        files::setModificationDate(path, kNine + std::chrono::minutes(minutes));
        return path;
    }

    std::vector<std::string> inboxNames() const
    {
        std::vector<std::string> names;
        // directory_iterator throws on a missing folder, and some tests ask before one exists.
        if (!fs::exists(inboxFolder()))
            return names;
        for (const auto& entry : fs::directory_iterator(inboxFolder()))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified. The sort goes by bytes, so a leading dot comes before
        // letters and capitals before small letters.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> libraryNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(documents()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    SharedInbox inbox{store};
};

TEST_F(SharedInboxTest, TheInboxIsTheContainersInboxFolder)
{
    EXPECT_EQ(SharedInbox::appGroupIdentifier, "group.com.orvik.quillo");
    ASSERT_TRUE(inbox.inboxURL());
    EXPECT_EQ(*inbox.inboxURL(), inboxFolder());
    EXPECT_EQ(files.appGroupContainerURL().filename(), "group.com.orvik.quillo");
}

TEST_F(SharedInboxTest, NoInboxFolderOrAnEmptyOneGivesNothingAndChangesNothing)
{
    const auto before = snapshot();
    // Nothing has made the Inbox folder yet, so this drain meets a missing folder and must treat
    // it as empty.
    EXPECT_TRUE(wait(inbox.drain()).imported.empty());
    EXPECT_EQ(snapshot(), before) << "the folder is not created by the app";

    fs::create_directories(inboxFolder());
    const auto withFolder = snapshot();
    EXPECT_TRUE(wait(inbox.drain()).imported.empty());
    EXPECT_EQ(snapshot(), withFolder);
}

TEST_F(SharedInboxTest, ImportsOldestFirstUnderTheBaseNamesAndEmptiesTheInbox)
{
    // Dropped out of order on purpose. By date the order is a (0), Report.x (30), b (60), c (120),
    // which is neither the alphabetical order nor the order of creation.
    drop("b.pdf", 60);
    drop("a.PDF", 0);
    drop("c.pdf", 120);
    drop("Report.x.pdf", 30);
    const auto imported = wait(inbox.drain()).imported;
    // Just the last extension is taken off, in either case: "Report.x.pdf" gives "Report.x" and
    // "a.PDF" gives "a".
    EXPECT_EQ(namesOf(imported), (std::vector<std::string>{"a", "Report.x", "b", "c"}));
    EXPECT_EQ(imported.back().relativePath, "c.pdf") << "the last record is the newest Inbox file";
    EXPECT_EQ(imported.front().relativePath, "a.PDF") << "the extension is kept as written";
    EXPECT_EQ(imported.front().pageCount, 1);
    EXPECT_TRUE(inboxNames().empty());
    EXPECT_EQ(libraryNames(), (std::vector<std::string>{"Report.x.pdf", "a.PDF", "b.pdf", "c.pdf"}));
    EXPECT_TRUE(usageEvents().empty()) << "files the user already had record no usage";
}

TEST_F(SharedInboxTest, OtherEntriesAreNeitherImportedNorRemoved)
{
    drop("notes.txt", 0);
    drop(".hidden.pdf", 0);
    // A directory whose name ends in .pdf: the name alone must not get it imported, and the valid
    // PDF inside it must not be found either.
    fs::create_directories(inboxFolder() / "folder.pdf");
    drop("folder.pdf/inner.pdf", 0);
    EXPECT_TRUE(wait(inbox.drain()).imported.empty());
    EXPECT_EQ(inboxNames(), (std::vector<std::string>{".hidden.pdf", "folder.pdf", "notes.txt"}));
    EXPECT_TRUE(libraryNames().empty());
}

TEST_F(SharedInboxTest, OnlyRegularPdfFilesReachTheLibraryAndTheRestIsReported)
{
    // In place before the drain, so that none of its warnings are missed.
    LogCapture log;
    const fs::path secret = home() / "secret.pdf";
    writeFile(secret, minimalPdf(2));
    drop("first.pdf", 0);
    // The right name with the wrong content, so this one can be refused by its content alone.
    drop("fake.pdf", 10, "<html>not a pdf</html>");
    // The target is a valid PDF, so an import that followed the link would succeed and bring a
    // file from outside the Inbox into the library.
    fs::create_symlink(secret, inboxFolder() / "link.pdf");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A drain
    // that tried to read it like a file would hang the test.
    ASSERT_EQ(::mkfifo((inboxFolder() / "pipe.pdf").c_str(), 0600), 0);
    drop("last.pdf", 20);

    const auto imported = wait(inbox.drain()).imported;
    EXPECT_EQ(namesOf(imported), (std::vector<std::string>{"first", "last"})) << "the others go on";
    EXPECT_EQ(inboxNames(), (std::vector<std::string>{"fake.pdf", "link.pdf", "pipe.pdf"}));
    EXPECT_EQ(libraryNames(), (std::vector<std::string>{"first.pdf", "last.pdf"}));
    EXPECT_TRUE(fs::exists(secret)) << "a link's target is never touched";
    const auto lines = log.lines();
    // One warning for each file left out. The two texts below are checked word for word, the
    // pipe's just through this count.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "left out of the library: fake.pdf is not a PDF"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "left out of the library: link.pdf is not a regular file"),
              lines.end());

    // A file left out stays for the next drain, which takes it once it is a PDF.
    writeFile(inboxFolder() / "fake.pdf", minimalPdf(3));
    const auto again = wait(inbox.drain()).imported;
    ASSERT_EQ(namesOf(again), (std::vector<std::string>{"fake"}));
    EXPECT_EQ(again.front().pageCount, 3);
}

TEST_F(SharedInboxTest, AFailedImportLeavesTheFileForTheNextDrain)
{
    drop("a.pdf", 0);
    drop("b.pdf", 10);
    {
        // The library cannot take files while its folder is immutable.
        const auto held = quillo::test::runTool({"chattr", "+i", documents().string()});
        // Setting the flag needs privileges and a file system that knows it. Without them the
        // import would simply succeed and the test would say nothing.
        if (held.exitCode != 0)
            GTEST_SKIP() << "chattr is not available here";
        const auto imported = wait(inbox.drain()).imported;
        // Lifted before the checks, because the second drain needs a writable folder and the
        // folder could not be cleared away while the flag is set.
        quillo::test::runTool({"chattr", "-i", documents().string()});
        EXPECT_TRUE(imported.empty());
        EXPECT_EQ(inboxNames(), (std::vector<std::string>{"a.pdf", "b.pdf"}));
    }
    EXPECT_EQ(namesOf(wait(inbox.drain()).imported), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(inboxNames().empty());
}

TEST_F(SharedInboxTest, OverlappingDrainsShareOnePassAndImportEachFileOnce)
{
    for (int i = 0; i < 6; ++i)
        drop("scan " + std::to_string(i) + ".pdf", i);
    auto& main = concurrency::MainExecutor::shared();
    // Tasks queued on the main executor run on this thread from here on, inside runUntil.
    main.bindToCurrentThread();
    std::optional<std::vector<StoredDocument>> first, second;
    // The inbox and the result are parameters, not captures, so the references live in the
    // coroutine's own frame. What they refer to must outlast it, which the runUntil below sees to.
    auto collect = [](SharedInbox& from, std::optional<std::vector<StoredDocument>>& into) -> concurrency::Task<void> {
        into = (co_await from.drain()).imported;
    };
    concurrency::detach(collect(inbox, first), &main);
    // Queued before the main executor has run anything, so neither drain can be over when the
    // other is asked for.
    concurrency::detach(collect(inbox, second), &main);
    // The time limit turns a drain that never ends into a failure instead of a hang.
    ASSERT_TRUE(main.runUntil([&] { return first && second; }, std::chrono::seconds(30)));
    EXPECT_EQ(first->size(), 6u);
    // A second pass of its own would have found the Inbox already emptied and returned fewer
    // files, so equal lists show that the pass was shared.
    EXPECT_EQ(*first, *second) << "the second caller gets the running drain's result";
    EXPECT_EQ(libraryNames().size(), 6u) << "no file is imported twice";
    EXPECT_TRUE(inboxNames().empty());

    // Once it has ended, a drain starts afresh.
    drop("later.pdf", 30);
    EXPECT_EQ(namesOf(wait(inbox.drain()).imported), (std::vector<std::string>{"later"}));
}

TEST_F(SharedInboxTest, AFileThatDoesNotOpenIsToldOnceAndKeptAside)
{
    drop("good.pdf", 0);
    // Unlike the HTML file above, this one begins as a PDF does, so it gets past a look at the
    // header and fails when it is opened. That is why it is told as a failure and moved, not left
    // in the Inbox.
    drop("cut.pdf", 10, minimalPdf(2).substr(0, 40));  // a PDF header and nothing readable after it
    const auto drained = wait(inbox.drain());
    EXPECT_EQ(namesOf(drained.imported), std::vector<std::string>{"good"});
    ASSERT_EQ(drained.failures.size(), 1u);
    EXPECT_EQ(drained.failures[0].fileName, "cut.pdf");
    EXPECT_EQ(drained.failures[0].message,
              "The document could not be saved. The file does not open as a PDF, so the library was left as it was.");
    EXPECT_TRUE(inboxNames().empty()) << "not in the Inbox, to be tried and told again";
    EXPECT_EQ(libraryNames(), std::vector<std::string>{"good.pdf"});
    // The claims folder holds files while an import is under way, so nothing may remain there
    // after a drain, even one with a failure.
    EXPECT_TRUE(fs::is_empty(*inbox.claimsURL()));
    const auto aside = *inbox.setAsideURL();
    EXPECT_TRUE(fs::exists(aside / "cut.pdf")) << "kept, not deleted";
    // The owner alone may enter the folder: the group and other bits must all be clear.
    EXPECT_EQ(fs::status(aside).permissions() & fs::perms::all, fs::perms::owner_all);

    // The next drain says nothing of it; another damaged file of the same
    // name is told and kept beside the first.
    EXPECT_TRUE(wait(inbox.drain()).failures.empty());
    // Same name, other bytes: the first file must not be overwritten, so the second gets a number.
    drop("cut.pdf", 20, "%PDF-1.7\nnothing more");
    EXPECT_EQ(wait(inbox.drain()).failures.size(), 1u);
    EXPECT_TRUE(fs::exists(aside / "cut.pdf"));
    EXPECT_TRUE(fs::exists(aside / "cut 2.pdf"));
    EXPECT_TRUE(wait(inbox.drain()).failures.empty());
}

// The app killed at each step of an import: after the restart's drain every
// Inbox file is in the library exactly once.
TEST_F(SharedInboxTest, AKillAtAnyStepOfAnImportLeavesEveryFileInTheLibraryOnce)
{
    for (const char* step : {"inbox.claiming", "inbox.claimed", "inbox.imported"}) {
        SCOPED_TRACE(step);
        // The rounds use the same three names, and files left from the round before would make the
        // imports take numbered names.
        for (const auto& entry : fs::directory_iterator(documents()))
            fs::remove_all(entry.path());
        // The page counts differ, so the contents tell the three files apart in the comparison
        // below.
        drop("a.pdf", 0, minimalPdf(1));
        drop("b.pdf", 10, minimalPdf(2));
        drop("c.pdf", 20, minimalPdf(3));

        ::setenv("QUILLO_FAULT_POINT", step, 1);
        // The tool inherits the variable and drains the same Inbox as a process of its own. The
        // variable is removed right after, so that the drain in this process does not stop at the
        // same point.
        const auto killed = quillo::test::runTool({INBOX_DRAIN_TOOL});
        ::unsetenv("QUILLO_FAULT_POINT");
        // Shows that the step was really reached. A tool that ran to its end would also leave
        // three files in the library, and the round would prove nothing.
        EXPECT_EQ(killed.exitCode, foundation::kFaultPointExitCode) << killed.output;

        const auto restarted = wait(inbox.drain());
        EXPECT_TRUE(restarted.failures.empty());
        EXPECT_EQ(libraryNames(), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
        // The first pair is spelled out to fix the element type for the braced ones after it.
        // Comparing whole contents also catches a file that was cut short or stored under
        // another's name.
        for (const auto& [name, pages] : {std::pair{"a.pdf", 1}, {"b.pdf", 2}, {"c.pdf", 3}})
            EXPECT_EQ(files::readFile(documents() / name), minimalPdf(pages)) << name;
        EXPECT_TRUE(inboxNames().empty());
        EXPECT_TRUE(fs::is_empty(*inbox.claimsURL()));
    }
}

}  // namespace
}  // namespace quillo::storage
