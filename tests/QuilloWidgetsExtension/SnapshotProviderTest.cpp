/*
 * Checks that SnapshotProvider turns the JSON file in the app group container into a
 * WidgetSnapshot, or into the empty one when the file is absent or doesn't fit. The fixture builds
 * the store, a hand-driven clock and the provider; a test sets up the file, asks the provider and
 * compares whole snapshots. Entries come back through callbacks that must run before the request
 * returns, since the results are checked straight after it. The clock moves at each reading, so
 * entry dates show which request came later.
 */
#include "QuilloWidgetsExtension/SnapshotProvider.h"

#include "platform/foundation/Files.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace quillo::widgets {
namespace {

namespace files = foundation::files;
using namespace std::chrono_literals;

// Members are built in the order they are declared, so the store must stay above the provider that
// takes it. The provider's clock reaches back into the fixture through `this`.
class SnapshotProviderTest : public test::HomeTest {
protected:
    storage::Path container() const { return store.appGroupContainerURL(); }
    void writeSnapshot(std::string_view json)
    {
        // The folder has to exist before the file can be written into it.
        files::createFolder(container());
        files::writeFileAtomically(container() / "widget-snapshot.json", json, files::FileProtection::none);
    }
    // Steps before returning, so the first reading is 1'700'000'001 and two readings are never
    // equal.
    foundation::Date tick() { return now += 1s; }

    storage::FileStore store = storage::FileStore::fromEnvironment();
    foundation::Date now{std::chrono::seconds(1'700'000'000)};
    SnapshotProvider provider{store, [this] { return tick(); }};
};

TEST_F(SnapshotProviderTest, ReadsAWholeSnapshotOrNothing)
{
    const WidgetSnapshot two{2, {{"Work/a.pdf", "a", 3}, {"b.pdf", "b", 1}}};
    const struct {
        const char* name;
        const char* json;  // nullptr: no file
        WidgetSnapshot want;
    } cases[] = {
        {"no file", nullptr, WidgetSnapshot::empty},
        {"a whole snapshot",
         R"({"documentCount":2,"recents":[{"id":"Work/a.pdf","name":"a","pageCount":3},{"id":"b.pdf","name":"b","pageCount":1}]})",
         two},
        {"keys in any order, unknown ones skipped",
         R"({"version":3,"recents":[{"pageCount":3,"extra":[1],"name":"a","id":"Work/a.pdf"},{"id":"b.pdf","name":"b","pageCount":1}],"documentCount":2})",
         two},
        {"a count without recents", R"({"documentCount":5})", WidgetSnapshot::empty},
        {"one item without a page count",
         R"({"documentCount":2,"recents":[{"id":"a","name":"a","pageCount":1},{"id":"b","name":"b"}]})",
         WidgetSnapshot::empty},
        {"a page count written as text", R"({"documentCount":1,"recents":[{"id":"a","name":"a","pageCount":"1"}]})",
         WidgetSnapshot::empty},
        {"null for a value", R"({"documentCount":null,"recents":[]})", WidgetSnapshot::empty},
        {"not an object", R"([1,2])", WidgetSnapshot::empty},
        {"not JSON", "documentCount=2", WidgetSnapshot::empty},
        {"cut short", R"({"documentCount":2,"recents":[{"id":"a")", WidgetSnapshot::empty},
        // Passed on as written: no clamping, sorting or cross-check.
        {"six items and a count of two",
         R"({"documentCount":2,"recents":[{"id":"1","name":"1","pageCount":1},{"id":"2","name":"2","pageCount":2},)"
         R"({"id":"3","name":"3","pageCount":3},{"id":"4","name":"4","pageCount":4},)"
         R"({"id":"5","name":"5","pageCount":5},{"id":"6","name":"6","pageCount":6}]})",
         {2, {{"1", "1", 1}, {"2", "2", 2}, {"3", "3", 3}, {"4", "4", 4}, {"5", "5", 5}, {"6", "6", 6}}}},
        {"a negative count", R"({"documentCount":-4,"recents":[]})", {-4, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one container, so the file of the case before is dropped first;
        // otherwise the result of a case without a file would depend on its place in the table. In
        // the first case the container itself is still absent.
        files::removeIfPresent(container() / "widget-snapshot.json");
        if (c.json)
            writeSnapshot(c.json);
        // Whole snapshots are compared, so a reader that kept the valid first item of a broken
        // list would fail here.
        EXPECT_EQ(provider.loadSnapshot(), c.want);
    }
}

TEST_F(SnapshotProviderTest, WithoutAContainerEveryEntryIsEmptyAndNoneIsMade)
{
    Timeline timeline;
    provider.getTimeline({}, [&](Timeline t) { timeline = std::move(t); });
    ASSERT_EQ(timeline.entries.size(), 1u);
    EXPECT_EQ(timeline.entries[0].snapshot, WidgetSnapshot::empty);
    EXPECT_FALSE(files::exists(container())) << "the reading side never makes the app's container";

    // Something else in the container's place.
    files::createFolder(home());
    // The container path itself is now a file with valid JSON, and a provider that read it
    // directly would report 3 documents.
    files::writeFileAtomically(container(), R"({"documentCount":3,"recents":[]})");
    EXPECT_EQ(provider.loadSnapshot(), WidgetSnapshot::empty);
    // A folder in the file's place.
    files::remove(container());
    // Reading a folder fails in a different way from a missing file, and the result must still be
    // the empty snapshot.
    files::createFolder(container() / "widget-snapshot.json");
    EXPECT_EQ(provider.loadSnapshot(), WidgetSnapshot::empty);
}

TEST_F(SnapshotProviderTest, TheGalleryShowsTheSampleAndTheTimelineReadsTheFileEachTime)
{
    writeSnapshot(R"({"documentCount":1,"recents":[{"id":"x.pdf","name":"x","pageCount":9}]})");
    const WidgetSnapshot file{1, {{"x.pdf", "x", 9}}};
    // Both ends of the sample are pinned below, which fixes its direction as well as its length.
    const WidgetSnapshot& sample = SnapshotProvider::sample();
    EXPECT_EQ(sample.documentCount, 12);
    ASSERT_EQ(sample.recents.size(), 4u);
    EXPECT_EQ(sample.recents[0], (WidgetSnapshot::Item{"1", "Rental Agreement", 6}));
    EXPECT_EQ(sample.recents[3], (WidgetSnapshot::Item{"4", "Meeting Notes", 3}));

    std::vector<SnapshotEntry> entries;
    const auto collect = [&](SnapshotEntry entry) { entries.push_back(std::move(entry)); };
    // The two requests differ in the preview flag alone: true must give the sample, false the
    // file.
    provider.getSnapshot({WidgetFamily::systemLarge, true}, collect);
    provider.getSnapshot({WidgetFamily::systemLarge, false}, collect);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].snapshot, sample) << "the gallery, whatever the file holds";
    EXPECT_EQ(entries[1].snapshot, file);
    EXPECT_EQ(provider.placeholder({}).snapshot, sample);

    // One entry, dated at the request, never reloaded by itself; the preview
    // flag plays no part.
    std::vector<Timeline> timelines;
    provider.getTimeline({WidgetFamily::systemSmall, true}, [&](Timeline t) { timelines.push_back(std::move(t)); });
    // Rewritten between the requests, so a provider that kept its first result would report one
    // document instead of none in the second.
    writeSnapshot(R"({"documentCount":0,"recents":[]})");
    provider.getTimeline({}, [&](Timeline t) { timelines.push_back(std::move(t)); });
    ASSERT_EQ(timelines.size(), 2u);
    for (const auto& timeline : timelines) {
        ASSERT_EQ(timeline.entries.size(), 1u);
        EXPECT_EQ(timeline.policy, ReloadPolicy::never);
    }
    EXPECT_EQ(timelines[0].entries[0].snapshot, file);
    EXPECT_EQ(timelines[1].entries[0].snapshot, (WidgetSnapshot{0, {}})) << "the second request read the file again";
    EXPECT_LT(timelines[0].entries[0].date, timelines[1].entries[0].date);
    // Nothing has read the clock since the second request, so `now` still holds the last reading,
    // and that must be the one in the entry.
    EXPECT_EQ(timelines[1].entries[0].date, now) << "dated when the entry was made";
}

}  // namespace
}  // namespace quillo::widgets
