/*
 * Checks how a list of documents becomes the JSON snapshot that widgets read from the app group
 * container. The tests pass a list, a store and a widget center to WidgetShare::publish, then read
 * the file back and look at the center's reload count. Documents in the vault or below a folder
 * with a lock marker are dropped before counting, and at most four of the rest are listed. A
 * missing container is created on the way; if it can't be had, neither write nor reload happens,
 * while a failed write still reloads.
 */
#include "quillo/storage/WidgetShare.h"

#include "platform/foundation/Files.h"
#include "platform/widgets/WidgetCenter.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace quillo::storage {
namespace {

namespace files = foundation::files;
using foundation::Json;

// The name is the path's stem, so "Work/a.pdf" is called "a". All documents share one date, so the
// order expected in a snapshot is that of the list and can't come from sorting by date.
StoredDocument document(const std::string& relativePath, std::int64_t pageCount = 1)
{
    return {relativePath, Path(relativePath).stem().string(), pageCount, 2048,
            foundation::Date(std::chrono::seconds(1'700'000'000))};
}

class WidgetShareTest : public quillo::test::HomeTest {
protected:
    // Spelled out here instead of asking WidgetShare::snapshotURL, so that the file's place is
    // checked independently.
    Path snapshotFile() const { return store.appGroupContainerURL() / "widget-snapshot.json"; }
    Json writtenJson() const { return foundation::parseJson(files::readFile(snapshotFile())); }
    // Reads with the same class that wrote the file, so a member renamed on both sides would go
    // unnoticed here; the comparisons with writtenJson() catch that.
    WidgetSnapshot written() const { return WidgetSnapshot::fromJson(writtenJson()); }
    void publish(const std::vector<StoredDocument>& documents) { WidgetShare::publish(documents, store, center); }

    FileStore store = FileStore::fromEnvironment();
    widgets::WidgetCenter center;
};

TEST_F(WidgetShareTest, PublishesTheDocumentsOutsideTheVault)
{
    // Page counts run from 1 to 10, so a listed document with its neighbour's count would show up:
    // "Doc 3.pdf" must have 4.
    std::vector<StoredDocument> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(document("Doc " + std::to_string(i) + ".pdf", i + 1));
    // The cases share one container, so each publish after the first replaces an existing file.
    // documentCount covers all documents outside the vault, not just the listed ones: ten
    // documents give a count of 10 with four recents.
    const struct {
        const char* name;
        std::vector<StoredDocument> documents;
        WidgetSnapshot want;
    } cases[] = {
        {"an empty library", {}, WidgetSnapshot::empty},
        {"only the vault", {document("Locked/a.pdf"), document("Locked/Deep/b.pdf")}, WidgetSnapshot::empty},
        {"ten documents give the first four",
         ten,
         {10, {{"Doc 0.pdf", "Doc 0", 1}, {"Doc 1.pdf", "Doc 1", 2}, {"Doc 2.pdf", "Doc 2", 3}, {"Doc 3.pdf", "Doc 3", 4}}}},
        {"three documents give three",
         {document("Work/a.pdf", 3), document("Locked/x.pdf"), document("b.pdf", 7), document("c.pdf", 1)},
         {3, {{"Work/a.pdf", "a", 3}, {"b.pdf", "b", 7}, {"c.pdf", "c", 1}}}},
        // Only "Locked" itself and what is below it is the vault.
        {"names like the vault's are not in it",
         {document("Locked.pdf"), document("Work/Locked/a.pdf"), document("locked/a.pdf"), document("Locked")},
         {3, {{"Locked.pdf", "Locked", 1}, {"Work/Locked/a.pdf", "a", 1}, {"locked/a.pdf", "a", 1}}}},
    };
    // The center lives through the whole loop and its count adds up, so the wanted value grows by
    // exactly one per publish, also when the snapshot stays empty.
    std::uint64_t reloads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publish(c.documents);
        EXPECT_EQ(written(), c.want);
        EXPECT_EQ(center.reloadCount(), ++reloads);
        // It names recent documents: the owner's alone from the first write.
        EXPECT_EQ(std::filesystem::status(snapshotFile()).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // Every member is written, also for an empty library.
    publish({});
    // Compared as raw JSON, which pins the member names and shows that an empty list is written as
    // [] and not left out.
    EXPECT_EQ(writtenJson(), Json::parse(R"({"documentCount":0,"recents":[]})"));
    publish({document("Work/Report.pdf", 5)});
    EXPECT_EQ(writtenJson(),
              Json::parse(R"({"documentCount":1,"recents":[{"id":"Work/Report.pdf","name":"Report","pageCount":5}]})"));
}

TEST_F(WidgetShareTest, LeavesOutTheDocumentsOfEveryLockedFolder)
{
    // Locked folders at the root and deeper down, besides the vault; a folder
    // whose name only resembles one is not locked.
    for (const char* folder : {"Private", "Work/Deep", "Work/Other"})
        std::filesystem::create_directories(store.documentsURL() / folder);
    // The marker is an empty file: its presence alone locks the folder. Work/Other gets none and
    // must stay visible.
    for (const char* marker : {"Private/.locked", "Work/Deep/.locked"})
        files::writeFileAtomically(store.documentsURL() / marker, {}, files::FileProtection::none);
    // The documents exist only in this list, while the folders and markers are on disk. Four of
    // the seven go: one in Private, one in Work/Deep, one in Work/Deep/Inner, which inherits the
    // lock from its parent, and one in the vault. That leaves a count of 3.
    publish({document("Private/a.pdf"), document("Work/Deep/b.pdf"), document("Work/Deep/Inner/c.pdf"),
             document("Work/d.pdf", 2), document("Work/Other/e.pdf", 3), document("Locked/f.pdf"),
             document("g.pdf", 4)});
    EXPECT_EQ(written(), (WidgetSnapshot{3, {{"Work/d.pdf", "d", 2}, {"Work/Other/e.pdf", "e", 3}, {"g.pdf", "g", 4}}}));
}

TEST_F(WidgetShareTest, WithoutAContainerNothingIsWrittenOrReloaded)
{
    // Something that is not a folder where the container belongs.
    files::createFolder(home());
    // A plain file at the container's path keeps the folder from being created, so there is no
    // place for a snapshot.
    files::writeFileAtomically(store.appGroupContainerURL(), "in the way");
    EXPECT_FALSE(WidgetShare::snapshotURL(store));
    publish({document("a.pdf")});
    EXPECT_EQ(center.reloadCount(), 0u);

    // A store whose container is not the app's group has none either.
    FileStore::Roots roots{store.documentsURL(), store.workspaceURL(), store.cachesURL(),
                           store.applicationSupportURL(), home() / "group.other.app"};
    // Differs from the fixture's store in the group container alone, so a refusal can only come
    // from that root.
    const FileStore other(roots);
    EXPECT_FALSE(WidgetShare::snapshotURL(other));
    WidgetShare::publish({document("a.pdf")}, other, center);
    // The refusal must come before any folder is made, or a stray container would be left behind.
    EXPECT_FALSE(files::exists(home() / "group.other.app"));
    EXPECT_EQ(center.reloadCount(), 0u);
}

TEST_F(WidgetShareTest, AMissingContainerIsMadeAndAFailedWriteStillReloads)
{
    // Without this precondition the next lines would not show who made the folder.
    ASSERT_FALSE(files::exists(store.appGroupContainerURL()));
    // Asking for the URL is not a plain getter: it also creates the container.
    EXPECT_EQ(WidgetShare::snapshotURL(store), snapshotFile());
    EXPECT_TRUE(files::isFolder(store.appGroupContainerURL()));

    publish({document("a.pdf")});
    ASSERT_EQ(written().documentCount, 1);
    // A folder in the file's place makes the write fail; the widgets are
    // still asked to reload.
    files::remove(snapshotFile());
    files::createFolder(snapshotFile());
    publish({document("a.pdf"), document("b.pdf")});
    // The folder still stands, so the write really failed and the second reload was not earned by
    // a success.
    EXPECT_TRUE(files::isFolder(snapshotFile()));
    EXPECT_EQ(center.reloadCount(), 2u);
}

TEST_F(WidgetShareTest, ObserversHearEachReloadAndAWatcherSeesTheFileReplaced)
{
    int heard = 0;
    auto observation = center.observe([&] { ++heard; });
    // The folder has to exist before the watch is added, since inotify can't watch a missing path.
    FileStore::ensureDirectory(store.appGroupContainerURL());
    // A widget host in another process watches the container for the file.
    const int watcher = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(::inotify_add_watch(watcher, store.appGroupContainerURL().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);

    publish({document("a.pdf")});
    publish({document("a.pdf")});  // rewritten also when nothing changed
    // Read right after publishing with nothing run in between: observers are called before publish
    // returns.
    EXPECT_EQ(heard, 2);

    int replaced = 0;
    pollfd ready{watcher, POLLIN, 0};
    // read() fills the buffer with inotify_event records that are accessed through a cast, so it
    // needs their alignment.
    alignas(inotify_event) char buffer[4096];
    // The timeout of 1000 ms ends the loop when an expected event doesn't come, so the test fails
    // instead of hanging.
    while (::poll(&ready, 1, 1000) > 0) {
        const ssize_t length = ::read(watcher, buffer, sizeof buffer);
        if (length <= 0)
            break;
        // Records vary in length: a fixed header, then len bytes of null-padded name. One read may
        // return several, so the step is the header size plus len.
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Only a rename into the folder counts. Writing the file in place would raise
            // IN_CLOSE_WRITE alone and leave the count at 0, and readers could then meet a
            // half-written snapshot.
            if ((event->mask & IN_MOVED_TO) && event->len && std::string(event->name) == "widget-snapshot.json")
                ++replaced;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (replaced == 2)
            break;
    }
    ::close(watcher);
    EXPECT_EQ(replaced, 2);

    // Resetting the handle ends the subscription, so the publish after it must leave the count at
    // 2.
    observation.reset();
    publish({});
    EXPECT_EQ(heard, 2);
}

TEST(WidgetSnapshotJson, EveryMemberIsRequiredAndUnknownOnesAreSkipped)
{
    const WidgetSnapshot want{2, {{"Work/a.pdf", "a", 3}}};
    // Escaped slashes, as other writers emit them, and an extra member.
    EXPECT_EQ(WidgetSnapshot::fromJson(Json::parse(
                  R"({"documentCount":2,"extra":true,"recents":[{"id":"Work\/a.pdf","name":"a","pageCount":3}]})")),
              want);
    EXPECT_EQ(WidgetSnapshot::fromJson(want.toJson()), want);
    // All of these are valid JSON, so the error comes from decoding: a missing count, a count
    // given as text, missing recents, a recent without its page count, and a number as a name.
    const char* const broken[] = {
        R"({"recents":[]})",
        R"({"documentCount":"2","recents":[]})",
        R"({"documentCount":2})",
        R"({"documentCount":2,"recents":[{"id":"a.pdf","name":"a"}]})",
        R"({"documentCount":2,"recents":[{"id":"a.pdf","name":7,"pageCount":1}]})",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        EXPECT_THROW(WidgetSnapshot::fromJson(Json::parse(text)), foundation::DecodingError);
    }
}

}  // namespace
}  // namespace quillo::storage
