/*
 * Checks how a Qt model mirrors an achievement store: events go into the store, the model's
 * getters must show the result, and two signal spies count the changes. The fixture sets both
 * spies up before the first event, so their counts start from zero in each test. The banner tests
 * drive time by hand, following each clock advance with a run of the main executor before the
 * outcome is read.
 */
#include "quillo/record/AchievementStoreModel.h"

#include "quillo/record/StampAnnouncement.h"
#include "quillo/record/StampTilt.h"

#include "platform/concurrency/Executor.h"

#include "tests/quillo/record/StoreFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::record {
namespace {

using namespace std::chrono_literals;

class AchievementStoreModelTest : public test::StoreTest {
protected:
    // Members are built in this order, and the order matters: the model dereferences the store and
    // the spies need the model's address. They are destroyed in reverse, so the store outlives the
    // model.
    std::unique_ptr<AchievementStore> store = makeStore();
    AchievementStoreModel model{*store};
    QSignalSpy snapshotSpy{&model, &AchievementStoreModel::snapshotChanged};
    QSignalSpy justEarnedSpy{&model, &AchievementStoreModel::justEarnedChanged};
};

TEST_F(AchievementStoreModelTest, ShowsTheRecordAndSignalsOnlyRealChanges)
{
    EXPECT_TRUE(model.isLoaded());
    EXPECT_EQ(model.stampCount(), 0);
    EXPECT_EQ(model.timeSaved(), QStringLiteral("about 0 minutes saved"));
    EXPECT_TRUE(model.justEarned().isEmpty());

    store->record(RecordEvent::madeDocument(120, "document"));
    EXPECT_EQ(snapshotSpy.count(), 1);
    EXPECT_EQ(justEarnedSpy.count(), 1);
    EXPECT_EQ(model.pagesOffPaper(), 120);
    // Consistent with 2 minutes plus one per four pages, counting at most forty pages: 2 + 40 / 4
    // = 12, although 120 pages were added.
    EXPECT_EQ(model.minutesSaved(), 12);
    EXPECT_EQ(model.documents(), 1);
    EXPECT_EQ(model.stampCount(), 1);
    EXPECT_EQ(model.tools(), QStringList{QStringLiteral("document")});
    EXPECT_EQ(model.timeSaved(), QStringLiteral("about 12 minutes saved"));
    EXPECT_TRUE(model.hasEarned(QStringLiteral("pages_100")));
    EXPECT_EQ(model.earnedDate(QStringLiteral("pages_100")),
              QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC));
    // An unearned stamp gives an invalid QDateTime, so callers must test isValid() before showing
    // a date.
    EXPECT_FALSE(model.earnedDate(QStringLiteral("pages_500")).isValid());

    const QVariantMap waiting = model.justEarned();
    EXPECT_EQ(waiting.value("id").toString(), QStringLiteral("pages_100"));
    EXPECT_EQ(waiting.value("title").toString(), QStringLiteral("A hundred"));
    EXPECT_EQ(waiting.value("symbol").toString(), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(waiting.value("kind").toString(), QStringLiteral("volume"));
    EXPECT_EQ(waiting.value("isMajor").toBool(), false);

    store->record(RecordEvent::usedTool("document"));
    EXPECT_EQ(snapshotSpy.count(), 1) << "a tool already used changes nothing";
}

TEST_F(AchievementStoreModelTest, DismissingTheBannerClearsTheAnnouncementOnce)
{
    store->record(RecordEvent::usedTool("scan"));
    ASSERT_EQ(justEarnedSpy.count(), 1);
    model.clearJustEarned();
    model.clearJustEarned();
    // One signal for the stamp arriving and one for the first clear; the second clear finds
    // nothing waiting and stays silent.
    EXPECT_EQ(justEarnedSpy.count(), 2);
    EXPECT_FALSE(store->justEarned().has_value());
    EXPECT_TRUE(model.justEarned().isEmpty());
}

TEST_F(AchievementStoreModelTest, TheBannerClearsTheStampAfterItsTimeOrAtOnceWhenRemoved)
{
    auto& main = concurrency::MainExecutor::shared();
    store->record(RecordEvent::usedTool("scan"));
    {
        StampAnnouncement banner(model, clock);
        banner.start();
        // The banner's wait must be pending before time moves, otherwise the advance would pass
        // before there was a wait to measure it.
        main.runUntil([&] { return clock.pendingCount() == 1; });
        // One millisecond short of the limit: the stamp must still be there now and gone at 2599 +
        // 1 = 2600 ms.
        clock.advance(2599ms);
        main.runUntilIdle();
        EXPECT_FALSE(banner.isDone());
        EXPECT_TRUE(store->justEarned().has_value());
        clock.advance(1ms);
        EXPECT_TRUE(main.runUntil([&] { return banner.isDone(); }));
        EXPECT_FALSE(store->justEarned().has_value());
        EXPECT_EQ(justEarnedSpy.count(), 2);
    }
    EXPECT_EQ(justEarnedSpy.count(), 2) << "a banner whose time ended clears nothing more when removed";

    store->record(RecordEvent::signed_());
    ASSERT_TRUE(store->justEarned().has_value());
    {
        // The clock stands still in this block, so the stamp cannot time out; leaving the scope
        // has to clear it and drop the pending wait.
        StampAnnouncement banner(model, clock);
        banner.start();
        main.runUntilIdle();
    }
    EXPECT_FALSE(store->justEarned().has_value()) << "removed early, the stamp is cleared at once";
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(AchievementStoreModelTest, StampsListTheCatalogueWithDatesAndTheSharedTilt)
{
    store->record(RecordEvent::usedTool("scan"));
    const QVariantList stamps = model.stamps();
    ASSERT_EQ(stamps.size(), 15);
    const QVariantMap first = stamps.front().toMap();
    EXPECT_EQ(first.value("id").toString(), QStringLiteral("first_scan"));
    EXPECT_TRUE(first.value("earned").toBool());
    EXPECT_FALSE(first.value("dateText").toString().isEmpty());
    // Compared with stampTilt() instead of a fixed number, so the model has to agree with that
    // function for the same id.
    EXPECT_EQ(first.value("tilt").toInt(), stampTilt("first_scan"));
    EXPECT_FALSE(stamps.back().toMap().value("earned").toBool());
    EXPECT_TRUE(stamps.back().toMap().value("dateText").toString().isEmpty());
}

}  // namespace
}  // namespace quillo::record
