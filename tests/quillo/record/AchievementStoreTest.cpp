/*
 * Feeds events into an AchievementStore and checks what one record() call touches: the totals and
 * tool set, the dated stamps, the returned list, the analytics sent and the single waiting
 * announcement. An event is added to the record first, stamps that newly qualify are then dated
 * and returned, and the first of them is announced if no other is waiting. The defaults, recording
 * clients and clock belong to the fixture and are shared with the stores built from it, so a test
 * that needs a clean start within its own run has to clear them itself.
 */
#include "quillo/record/AchievementStore.h"

#include "tests/quillo/record/StoreFixture.h"

#include <gtest/gtest.h>

namespace quillo::record {
namespace {

using namespace std::chrono_literals;
using analytics::ParameterValue;
using Change = AchievementStore::Change;

class AchievementStoreTest : public test::StoreTest { };

// One run of events on an empty record, with the state expected at the end. The earned and
// analytics fields cover the whole run, while lastResult covers its final event alone.
struct SequenceCase {
    const char* name;
    std::vector<RecordEvent> events;
    std::int64_t pages;
    std::int64_t minutes;
    std::int64_t documents;
    std::set<std::string> tools;
    // Sorted as text, not by catalogue position or time of earning, which is why pages_1000 stands
    // before pages_500.
    std::vector<std::string> earned;          // ids in the record
    // Sorted by the stamps' titles, so the order can differ from that of the ids: pages_1000 comes
    // before from_nothing in the thousand-page case.
    std::vector<std::string> lastResult;      // what the last event returned, in order
    std::vector<std::string> analytics;       // every event name sent, in order
    // The oldest uncleared stamp. These runs clear nothing, so it is the first stamp of the first
    // event that earned any, whatever is earned later.
    std::optional<std::string> justEarned;
};

TEST_F(AchievementStoreTest, EventsDriveTheRecordAndTheAchievements)
{
    // The thousand-page case shows the steps: 400 pages pass 100 and earn pages_100, 800 pass 500
    // and earn pages_500, and a blank document of 200 reaches exactly 1000, earning pages_1000
    // together with from_nothing. Each stamp is sent right after the event that earned it. Opening
    // a form tool and then filling a form leaves one tool, fillForm, because both events use the
    // same identifier; the stamp comes from the filling.
    const std::vector<SequenceCase> cases = {
        {"a first imported document", {RecordEvent::madeDocument(3, "document")}, 3, 2, 1, {"document"}, {}, {},
         {"made_document"}, std::nullopt},
        {"scanning earns the first stamp", {RecordEvent::usedTool("scan")}, 0, 0, 0, {"scan"}, {"first_scan"},
         {"first_scan"}, {"opened_tool", "earned_stamp"}, "first_scan"},
        {"scanning again earns nothing", {RecordEvent::usedTool("scan"), RecordEvent::usedTool("scan")}, 0, 0, 0,
         {"scan"}, {"first_scan"}, {}, {"opened_tool", "earned_stamp", "opened_tool"}, "first_scan"},
        {"the fifth tool being a signature earns two, sorted by title",
         {RecordEvent::usedTool("merge"), RecordEvent::usedTool("print"), RecordEvent::usedTool("importFiles"),
          RecordEvent::usedTool("longImage"), RecordEvent::signed_()},
         0, 5, 0, {"merge", "print", "importFiles", "longImage", "signature"}, {"five_tools", "signed"},
         {"five_tools", "signed"},
         {"opened_tool", "opened_tool", "opened_tool", "opened_tool", "signed_document", "earned_stamp",
          "earned_stamp"},
         "five_tools"},
        {"a waiting announcement is not replaced", {RecordEvent::usedTool("scan"), RecordEvent::signed_()}, 0, 5, 0,
         {"scan", "signature"}, {"first_scan", "signed"}, {"signed"},
         {"opened_tool", "earned_stamp", "signed_document", "earned_stamp"}, "first_scan"},
        {"opening Fill a Form, Translate or Password earns no stamp",
         {RecordEvent::usedTool("fillForm"), RecordEvent::usedTool("translate"), RecordEvent::usedTool("password")}, 0,
         0, 0, {"fillForm", "translate", "password"}, {}, {}, {"opened_tool", "opened_tool", "opened_tool"},
         std::nullopt},
        {"a form filled after opening the tool earns Filled in",
         {RecordEvent::usedTool("fillForm"), RecordEvent::filledForm()}, 0, 8, 0, {"fillForm"}, {"form_filled"},
         {"form_filled"}, {"opened_tool", "filled_form", "earned_stamp"}, "form_filled"},
        {"120 pages earn a hundred", {RecordEvent::madeDocument(120, "document")}, 120, 12, 1, {"document"},
         {"pages_100"}, {"pages_100"}, {"made_document", "earned_stamp"}, "pages_100"},
        {"an empty blank document still counts", {RecordEvent::createdBlank(0)}, 0, 1, 1, {"blank"},
         {"from_nothing"}, {"from_nothing"}, {"created_blank", "earned_stamp"}, "from_nothing"},
        {"an edit sends only its stamp", {RecordEvent::edited()}, 0, 2, 0, {"editor"}, {"edited"}, {"edited"},
         {"earned_stamp"}, "edited"},
        {"a second edit sends nothing", {RecordEvent::edited(), RecordEvent::edited()}, 0, 4, 0, {"editor"},
         {"edited"}, {}, {"earned_stamp"}, "edited"},
        {"a negative page count counts as none", {RecordEvent::madeDocument(-5, "document")}, 0, 2, 1, {"document"},
         {}, {}, {"made_document"}, std::nullopt},
        {"pages add up across documents to a thousand",
         {RecordEvent::madeDocument(400, "document"), RecordEvent::madeDocument(400, "document"),
          RecordEvent::createdBlank(200)},
         1000, 12 + 12 + 1, 3, {"document", "blank"},
         {"from_nothing", "pages_100", "pages_1000", "pages_500"}, {"pages_1000", "from_nothing"},
         {"made_document", "earned_stamp", "made_document", "earned_stamp", "created_blank", "earned_stamp",
          "earned_stamp"},
         "pages_100"},
        {"every payload-free event and a conversion",
         {RecordEvent::converted("docx"), RecordEvent::createdForm(), RecordEvent::filledForm(),
          RecordEvent::translatedDocument(), RecordEvent::liveTranslated(), RecordEvent::protected_()},
         0, 10 + 12 + 8 + 6 + 1 + 2, 0,
         {"convert-docx", "createForm", "fillForm", "translate", "liveTranslate", "password"},
         {"converted", "five_tools", "form_filled", "form_maker", "live_reader", "protected", "translator"},
         {"protected"},
         // The fifth distinct tool, live translation, earns two stamps at once.
         {"converted", "earned_stamp", "built_form", "earned_stamp", "filled_form", "earned_stamp",
          "translated_document", "earned_stamp", "live_translate", "earned_stamp", "earned_stamp",
          "protected_document", "earned_stamp"},
         "converted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's defaults and clients live on between cases. The saved record has to go
        // before makeStore(), or totals and stamps from the previous case could carry over, and
        // the clients are emptied so that eventNames() holds this case alone.
        defaults.remove(AchievementStore::kDefaultKey);
        clients.clear();
        auto store = makeStore();
        // Overwritten by each event, so after the loop it holds the stamps of the last one, and is
        // empty if that event earned nothing.
        std::vector<Achievement> last;
        for (const RecordEvent& event : c.events)
            last = store->record(event);

        const RecordSnapshot& snapshot = store->snapshot();
        EXPECT_EQ(snapshot.pagesOffPaper, c.pages);
        EXPECT_EQ(snapshot.minutesSaved, c.minutes);
        EXPECT_EQ(snapshot.documents, c.documents);
        EXPECT_EQ(snapshot.tools, c.tools);
        EXPECT_EQ(earnedIds(snapshot), c.earned);
        EXPECT_EQ(snapshot.stampCount(), c.earned.size());
        EXPECT_EQ(ids(last), c.lastResult);
        EXPECT_EQ(clients.eventNames(), c.analytics);
        // Reduced to the id, since the table names stamps by id and not by their localised texts.
        EXPECT_EQ(store->justEarned() ? std::optional(store->justEarned()->id) : std::nullopt, c.justEarned);
    }
}

TEST_F(AchievementStoreTest, StampsSentCarryTheIdsInResultOrder)
{
    auto store = makeStore();
    for (const char* tool : {"merge", "print", "importFiles", "longImage"})
        store->record(RecordEvent::usedTool(tool));
    // Four distinct tools are one short of five_tools. Clearing here drops their opened_tool
    // events, so the list below holds just what the signature sends.
    clients.clear();
    store->record(RecordEvent::signed_());

    // The action is sent first, then one earned_stamp for each stamp in the order record()
    // returned them, with the id under "stamp". The comparison covers parameters as well as names,
    // so the signature event must carry none.
    const std::vector<analytics::RecordingClients::LoggedEvent> want = {
        {"signed_document", {}},
        {"earned_stamp", {{"stamp", std::string("five_tools")}}},
        {"earned_stamp", {{"stamp", std::string("signed")}}},
    };
    EXPECT_EQ(clients.events(), want);
}

TEST_F(AchievementStoreTest, OneEventStampsOneMomentAndLaterEventsLaterOnes)
{
    auto store = makeStore();
    const auto start = clock.now();
    for (const char* tool : {"merge", "print", "importFiles", "longImage"})
        store->record(RecordEvent::usedTool(tool));
    // Time moves only between events. The signature is the fifth tool and earns two stamps, which
    // must share the moment start + 90 min; the scan comes 24 hours later, at start + 25 h 30 min.
    clock.advance(90min);
    store->record(RecordEvent::signed_());
    clock.advance(24h);
    store->record(RecordEvent::usedTool("scan"));

    const RecordSnapshot& snapshot = store->snapshot();
    EXPECT_EQ(snapshot.earnedDate("five_tools"), start + 90min);
    EXPECT_EQ(snapshot.earnedDate("signed"), start + 90min);
    EXPECT_EQ(snapshot.earnedDate("first_scan"), start + 90min + 24h);
    EXPECT_TRUE(snapshot.hasEarned("first_scan"));
    EXPECT_FALSE(snapshot.hasEarned("ten_tools"));
    // A stamp not yet earned has no date at all, not a zero one.
    EXPECT_EQ(snapshot.earnedDate("ten_tools"), std::nullopt);
}

TEST_F(AchievementStoreTest, MinutesEstimatedPerEvent)
{
    // The estimate is static and depends on the event alone, not on what the record holds. The
    // document rows fit 2 + pages / 4 in whole numbers, with pages held between 0 and 40: 3 gives
    // 2 + 0, 4 gives 2 + 1, and both 40 and 4000 give 2 + 10. A blank document is worth 1 minute
    // however many pages it has, and opening a tool is worth 0, so time counts for finished work.
    const struct {
        const char* name;
        RecordEvent event;
        std::int64_t want;
    } cases[] = {
        {"one page", RecordEvent::madeDocument(1, "document"), 2},
        {"three pages truncate", RecordEvent::madeDocument(3, "document"), 2},
        {"four pages", RecordEvent::madeDocument(4, "document"), 3},
        {"forty pages", RecordEvent::madeDocument(40, "document"), 12},
        {"more than forty pages are capped", RecordEvent::madeDocument(4000, "document"), 12},
        {"no pages", RecordEvent::madeDocument(0, "document"), 2},
        {"negative pages count as none", RecordEvent::madeDocument(-40, "document"), 2},
        {"converted", RecordEvent::converted("xlsx"), 10},
        {"blank", RecordEvent::createdBlank(30), 1},
        {"a tool opened saves nothing", RecordEvent::usedTool("merge"), 0},
        {"signed", RecordEvent::signed_(), 5},
        {"edited", RecordEvent::edited(), 2},
        {"created form", RecordEvent::createdForm(), 12},
        {"filled form", RecordEvent::filledForm(), 8},
        {"translated", RecordEvent::translatedDocument(), 6},
        {"live translated", RecordEvent::liveTranslated(), 1},
        {"protected", RecordEvent::protected_(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AchievementStore::minutesSaved(c.event), c.want);
    }
}

TEST_F(AchievementStoreTest, HugeCountsStopAtTheLargestNumber)
{
    auto store = makeStore();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    store->record(RecordEvent::madeDocument(kMax, "document"));
    // The page total is already at the maximum here. A plain addition would overflow, which is
    // undefined for signed integers, so the sum must stop at kMax while the document count goes on
    // to 2.
    store->record(RecordEvent::madeDocument(kMax, "document"));
    EXPECT_EQ(store->snapshot().pagesOffPaper, kMax);
    EXPECT_EQ(store->snapshot().documents, 2);
}

TEST_F(AchievementStoreTest, WithTheOptOutTheRecordStillGrowsButNothingIsSent)
{
    // Switching telemetry off must not reach the record: the stamp is still returned and kept, and
    // only the client's event list stays empty.
    defaults.set(telemetry::Telemetry::kDisabledKey, true);
    auto store = makeStore();
    const auto earned = store->record(RecordEvent::usedTool("scan"));
    EXPECT_EQ(ids(earned), std::vector<std::string>{"first_scan"});
    EXPECT_TRUE(store->snapshot().hasEarned("first_scan"));
    EXPECT_TRUE(clients.events().empty());
}

TEST_F(AchievementStoreTest, WithoutConfiguredClientsNothingIsSent)
{
    // Uses its own clients and telemetry in place of the fixture's, because the fixture's
    // makeStore() takes no argument to swap them. The store is declared last and so destroyed
    // first, before the telemetry it was given.
    analytics::RecordingClients unconfigured(/*hasConfigurationFile=*/false);
    telemetry::Telemetry quiet(defaults, unconfigured);
    quiet.bootstrap();
    AchievementStore store(defaults, quiet, clock);
    store.record(RecordEvent::usedTool("scan"));
    EXPECT_TRUE(store.snapshot().hasEarned("first_scan"));
    EXPECT_TRUE(unconfigured.events().empty());
}

TEST_F(AchievementStoreTest, ObserversHearOnlyRealChanges)
{
    auto store = makeStore();
    EXPECT_TRUE(store->isLoaded());
    EXPECT_EQ(store->key(), "record.snapshot");
    std::vector<Change> changes;
    // The callback writes to changes by reference, so the vector is declared first and outlives
    // the observation. The handle has to be kept, as resetting it is what ends the subscription.
    auto observation = store->observe([&](Change change) { changes.push_back(change); });

    store->record(RecordEvent::usedTool("scan"));
    // A scan that earns a stamp changes two things, and the record is reported before the
    // announcement.
    EXPECT_EQ(changes, (std::vector<Change>{Change::snapshot, Change::justEarned}));

    changes.clear();
    store->record(RecordEvent::usedTool("scan"));
    EXPECT_TRUE(changes.empty()) << "the same tool again changes nothing";

    // Setting the value already held is no change. Of the three calls here, only the first nullopt
    // alters anything, so one justEarned is expected.
    store->setJustEarned(store->justEarned());
    EXPECT_TRUE(changes.empty());
    store->setJustEarned(std::nullopt);
    store->setJustEarned(std::nullopt);
    EXPECT_EQ(changes, std::vector<Change>{Change::justEarned});

    changes.clear();
    observation.reset();
    // A signature would otherwise report both changes, since its tool is new and no announcement
    // is waiting; the silence therefore comes from the ended observation.
    store->record(RecordEvent::signed_());
    EXPECT_TRUE(changes.empty()) << "a stopped observation hears nothing";
}

TEST_F(AchievementStoreTest, AClearedAnnouncementMakesRoomForTheNextOne)
{
    auto store = makeStore();
    store->record(RecordEvent::usedTool("scan"));
    // Without this step first_scan would stay in place and the signed stamp would be recorded but
    // not announced.
    store->setJustEarned(std::nullopt);
    store->record(RecordEvent::signed_());
    ASSERT_TRUE(store->justEarned().has_value());
    EXPECT_EQ(store->justEarned()->id, "signed");
    EXPECT_EQ(store->justEarned()->title, "Signed");
}

TEST_F(AchievementStoreTest, ResetEmptiesAndSavesTheRecordButKeepsTheAnnouncement)
{
    auto store = makeStore();
    store->record(RecordEvent::madeDocument(120, "document"));
    std::vector<Change> changes;
    // Attached after the document event, so the list holds what reset() reports and nothing from
    // the earning before it.
    auto observation = store->observe([&](Change change) { changes.push_back(change); });
    store->reset();
    EXPECT_EQ(store->snapshot(), RecordSnapshot{});
    EXPECT_EQ(changes, std::vector<Change>{Change::snapshot});
    // The announcement is kept apart from the record: pages_100 still waits to be shown although
    // the emptied record no longer holds it.
    ASSERT_TRUE(store->justEarned().has_value());
    EXPECT_EQ(store->justEarned()->id, "pages_100");
    // Reset saves an encoded empty record under the key instead of leaving the old one there, so
    // the stamps do not come back from the defaults.
    EXPECT_EQ(defaults.getJson(AchievementStore::kDefaultKey), AchievementStore::encode(RecordSnapshot{}));

    // Earned again after a reset, as on a new installation.
    EXPECT_EQ(ids(store->record(RecordEvent::madeDocument(100, "document"))), std::vector<std::string>{"pages_100"});
}

}  // namespace
}  // namespace quillo::record
