/*
 * Checks how AchievementStore keeps its record in the user defaults as one JSON object. An event
 * passed to record() changes the snapshot in memory and saves it under the store's key; a store
 * built later decodes that value during construction. Decoding works member by member, so a
 * damaged record loses what cannot be read and keeps the rest, and the loss is reported through
 * the log. Dates are stored as seconds since 2001, which is why expected values are computed from
 * that epoch.
 */
#include "quillo/record/AchievementStore.h"

#include "platform/foundation/Log.h"
#include "tests/quillo/record/StoreFixture.h"

#include <gtest/gtest.h>

namespace quillo::record {
namespace {

using namespace std::chrono_literals;
using foundation::Json;

// The virtual clock's start, 2026-01-01 00:00:00 UTC, in seconds since 2001.
constexpr double kStartSeconds = 1767225600.0 - 978307200.0;

// Collects what the store logs, so a test can tell a clean read from one that dropped something.
class StoredRecordTest : public test::StoreTest {
protected:
    void SetUp() override
    {
        // The sink is installed before the test body builds a store, because a store reads its
        // record, and may warn about it, while it is being constructed.
        foundation::setLogSink([this](foundation::LogLevel, std::string_view category, std::string_view message) {
            if (category == "AchievementStore")
                warnings.push_back(std::string(message));
        });
    }
    // The sink captures this fixture, so it has to be replaced before the fixture is destroyed; a
    // later log message would otherwise reach a dead object.
    void TearDown() override { foundation::setLogSink({}); }

    // Messages of the store's category at any level; those of other categories are dropped.
    std::vector<std::string> warnings;
};

TEST_F(StoredRecordTest, TheRecordIsStoredAsOneJsonObject)
{
    auto store = makeStore();
    store->record(RecordEvent::madeDocument(3, "document"));
    // The whole object is compared, so an added, renamed or missing member fails here. The empty
    // earned map is written too, not left out.
    EXPECT_EQ(defaults.getJson("record.snapshot"),
              Json::parse(R"({"pagesOffPaper":3,"minutesSaved":2,"documents":1,"tools":["document"],"earned":{},"outcomes":["document"]})"));

    clock.advance(1500ms);
    store->record(RecordEvent::usedTool("scan"));
    const Json stored = defaults.getJson("record.snapshot");
    // The clock stands 1.5 seconds after its start, so the expected value is 788918401.5. Storing
    // whole seconds would lose the half.
    ASSERT_TRUE(stored["earned"]["first_scan"].is_number_float());
    EXPECT_DOUBLE_EQ(stored["earned"]["first_scan"].get<double>(), kStartSeconds + 1.5);
    // Tools are kept in a sorted set, so "document" comes before "scan" by alphabet and not by
    // time of use.
    EXPECT_EQ(stored["tools"], Json::parse(R"(["document","scan"])"));
}

TEST_F(StoredRecordTest, ASecondStoreReadsTheRecordBackFromDisk)
{
    {
        auto store = makeStore();
        store->record(RecordEvent::usedTool("scan"));
        // The hour between the events gives first_scan an earlier date than the two stamps earned
        // afterwards, so the checks below notice if one date were used for all.
        clock.advance(1h);
        store->record(RecordEvent::madeDocument(120, "document"));
        store->record(RecordEvent::converted("docx"));
    }
    // A new process: the defaults file read afresh.
    foundation::UserDefaults reopened(defaults.file());
    AchievementStore second(reopened, telemetry, clock);
    const RecordSnapshot& snapshot = second.snapshot();
    EXPECT_EQ(snapshot.pagesOffPaper, 120);
    EXPECT_EQ(snapshot.minutesSaved, 12 + 10);
    EXPECT_EQ(snapshot.documents, 1);
    EXPECT_EQ(snapshot.tools, (std::set<std::string>{"scan", "document", "convert-docx"}));
    // Exact equality works because these times fall on whole seconds, which a double holds without
    // rounding.
    EXPECT_EQ(snapshot.earnedDate("first_scan"), clock.now() - 1h);
    EXPECT_EQ(snapshot.earnedDate("pages_100"), clock.now());
    EXPECT_EQ(snapshot.earnedDate("converted"), clock.now());
    EXPECT_EQ(snapshot.stampCount(), 3u);
    EXPECT_FALSE(second.justEarned().has_value()) << "an announcement is not stored";
    EXPECT_TRUE(warnings.empty());
}

TEST_F(StoredRecordTest, NoStoredRecordMeansTheEmptyOneAndNothingWritten)
{
    auto store = makeStore();
    // The store is loaded as soon as it is constructed; no separate call to load() is needed.
    EXPECT_TRUE(store->isLoaded());
    EXPECT_EQ(store->snapshot(), RecordSnapshot{});
    // Building a store must not save the empty record, so the key stays absent until there is an
    // event.
    EXPECT_FALSE(defaults.contains("record.snapshot"));
}

TEST_F(StoredRecordTest, TheRecordIsReadOnlyOnce)
{
    auto store = makeStore();
    // Written after the store has already read its record. The explicit load() that follows must
    // not fetch it, and the next event builds on the empty snapshot in memory.
    defaults.setJson("record.snapshot", AchievementStore::encode({7, 7, 7, {"x"}, {}, {}}));
    store->load();
    store->record(RecordEvent::usedTool("merge"));
    EXPECT_EQ(store->snapshot().pagesOffPaper, 0) << "a record written behind the store is not read again";
    EXPECT_EQ(store->snapshot().tools, std::set<std::string>{"merge"});
}

TEST_F(StoredRecordTest, AStoreWithAnotherKeyKeepsItsOwnRecord)
{
    // The fourth constructor argument is the defaults key. Two stores can share one defaults file
    // as long as their keys differ.
    AchievementStore other(defaults, telemetry, clock, "record.other");
    other.record(RecordEvent::signed_());
    EXPECT_TRUE(defaults.contains("record.other"));
    EXPECT_FALSE(defaults.contains("record.snapshot"));
}

// One stored value and what must come of it. The wanted snapshot lists pages, minutes, documents,
// tools, earned stamps and outcomes, in that order.
struct DamagedCase {
    const char* name;
    std::string stored;  // JSON of the value under the key
    RecordSnapshot want;
    // True when a member is missing or unreadable. Unknown members do not warn, and neither does a
    // missing "outcomes".
    bool warns;
};

TEST_F(StoredRecordTest, ADamagedRecordKeepsWhatCanBeRead)
{
    // The result is dereferenced directly, so pass only seconds that convert to a date. The 1e300
    // in the table stays inside the JSON, where it costs its own stamp and nothing else.
    const auto at = [](double seconds) { return *foundation::dateFromSecondsSinceReferenceDate(seconds); };
    // Members are judged one at a time. In the fractional or negative case 2.5 pages and -4
    // minutes both become 0 while documents stays 1; 3.0 pages is accepted as 3 without a warning.
    // A text is parsed once more as JSON, so an object wrapped in a string is read in full,
    // whereas "not json" gives the empty record.
    const std::vector<DamagedCase> cases = {
        {"a whole record", R"({"pagesOffPaper":3,"minutesSaved":2,"documents":1,"tools":["document"],"earned":{}})",
         {3, 2, 1, {"document"}, {}, {}}, false},
        {"unknown members are ignored",
         R"({"pagesOffPaper":3,"minutesSaved":2,"documents":1,"tools":[],"earned":{},"streak":9})",
         {3, 2, 1, {}, {}, {}}, false},
        {"integral numbers written as doubles", R"({"pagesOffPaper":3.0,"minutesSaved":2,"documents":1,"tools":[],"earned":{}})",
         {3, 2, 1, {}, {}, {}}, false},
        {"the text of a JSON object", R"("{\"pagesOffPaper\":5,\"minutesSaved\":1,\"documents\":2,\"tools\":[\"scan\"],\"earned\":{\"first_scan\":10.5}}")",
         {5, 1, 2, {"scan"}, {{"first_scan", at(10.5)}}, {}}, false},
        {"a missing earned map keeps the counters",
         R"({"pagesOffPaper":3,"minutesSaved":2,"documents":1,"tools":["document"]})", {3, 2, 1, {"document"}, {}, {}},
         true},
        {"missing counters keep the stamps",
         R"({"tools":["scan","signature"],"earned":{"first_scan":100,"signed":200.25}})",
         {0, 0, 0, {"scan", "signature"}, {{"first_scan", at(100)}, {"signed", at(200.25)}}, {}}, true},
        {"a counter of another type", R"({"pagesOffPaper":"many","minutesSaved":2,"documents":1,"tools":[],"earned":{}})",
         {0, 2, 1, {}, {}, {}}, true},
        {"a fractional or negative counter", R"({"pagesOffPaper":2.5,"minutesSaved":-4,"documents":1,"tools":[],"earned":{}})",
         {0, 0, 1, {}, {}, {}}, true},
        {"unreadable dates lose only their own stamp",
         R"({"pagesOffPaper":0,"minutesSaved":0,"documents":0,"tools":[],
             "earned":{"first_scan":788918400,"signed":"yesterday","edited":null,"pages_100":1e300}})",
         {0, 0, 0, {}, {{"first_scan", at(788918400)}}, {}}, true},
        {"tools that are not texts are skipped", R"({"pagesOffPaper":0,"minutesSaved":0,"documents":0,"tools":["scan",4,null],"earned":{}})",
         {0, 0, 0, {"scan"}, {}, {}}, true},
        {"tools of another type", R"({"pagesOffPaper":0,"minutesSaved":0,"documents":0,"tools":"scan","earned":{}})",
         {0, 0, 0, {}, {}, {}}, true},
        {"outcomes are read", R"({"pagesOffPaper":0,"minutesSaved":0,"documents":0,"tools":["fillForm"],"earned":{},"outcomes":["fillForm"]})",
         {0, 0, 0, {"fillForm"}, {}, {"fillForm"}}, false},
        {"outcomes of another type", R"({"pagesOffPaper":0,"minutesSaved":0,"documents":0,"tools":[],"earned":{},"outcomes":3})",
         {0, 0, 0, {}, {}, {}}, true},
        {"an array is not a record", R"([1,2,3])", {}, true},
        {"a number is not a record", R"(42)", {}, true},
        {"a text that is not JSON", R"("not json")", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Warnings pile up in the fixture, so those of the previous case must go before this one
        // is judged.
        warnings.clear();
        // The value has to be in place before makeStore(), since the store reads it once, during
        // construction.
        defaults.setJson("record.snapshot", Json::parse(c.stored));
        auto store = makeStore();
        EXPECT_EQ(store->snapshot(), c.want);
        EXPECT_EQ(!warnings.empty(), c.warns);
        // Nothing is written until the next event.
        EXPECT_EQ(defaults.getJson("record.snapshot"), Json::parse(c.stored));
    }
}

TEST_F(StoredRecordTest, TheNextEventKeepsTheStampsOfADamagedRecord)
{
    // An older record without the counters: its stamps must survive the save.
    defaults.setJson("record.snapshot", Json::parse(R"({"tools":["scan"],"earned":{"first_scan":1000}})"));
    auto store = makeStore();
    // This event triggers the first save after the damaged read, and that save replaces the whole
    // stored object. Whatever decoding had dropped would be lost for good here.
    store->record(RecordEvent::signed_());

    const Json stored = defaults.getJson("record.snapshot");
    // The date was written as the integer 1000 and has to come back with the same value after the
    // save.
    EXPECT_EQ(stored["earned"]["first_scan"], Json(1000.0));
    EXPECT_TRUE(stored["earned"].contains("signed"));
    EXPECT_EQ(stored["tools"], Json::parse(R"(["scan","signature"])"));
    // The missing counter was read as 0, and signing adds 5 minutes to it.
    EXPECT_EQ(stored["minutesSaved"], Json(5));
    // One event for the signing and one for its new stamp. Awarding first_scan again would add a
    // second "earned_stamp".
    EXPECT_EQ(clients.eventNames(), (std::vector<std::string>{"signed_document", "earned_stamp"}))
        << "first_scan was already earned and is not earned again";
}

TEST_F(StoredRecordTest, EncodingAndDecodingRoundTrip)
{
    // Each member holds something other than its default, so one forgotten by either direction
    // shows up in the comparison.
    const RecordSnapshot snapshot{1000, 321, 44, {"scan", "convert-pptx", "editor-markup"},
                                  {{"first_scan", clock.now()}, {"pages_1000", clock.now() + 36h}},
                                  {"scan", "convert-pptx"}};
    const auto decoded = AchievementStore::decode(AchievementStore::encode(snapshot));
    ASSERT_TRUE(decoded.has_value());
    // Freshly encoded output must decode as complete, with no member taken for missing.
    EXPECT_TRUE(decoded->complete);
    EXPECT_EQ(decoded->snapshot, snapshot);
}

}  // namespace
}  // namespace quillo::record
