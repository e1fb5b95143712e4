/*
 * Times one stamp banner on the main executor and clears the store's mark through finish(), which
 * both the timer and the destructor use.
 */
#include "quillo/record/StampAnnouncement.h"

#include "quillo/record/AchievementStoreModel.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"

namespace quillo::record {

StampAnnouncement::StampAnnouncement(AchievementStoreModel& store, concurrency::Clock& clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock)
{
}

StampAnnouncement::~StampAnnouncement()
{
    m_tasks.cancelAll();
    // A banner that was never started leaves the store alone.
    if (m_started)
        finish();
}

void StampAnnouncement::start()
{
    if (m_started)
        return;
    m_started = true;
    m_tasks.spawn(run(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> StampAnnouncement::run()
{
    co_await m_clock.sleep(kShowing);
    finish();
}

void StampAnnouncement::finish()
{
    if (m_done)
        return;
    // Set before the store is called, so a call coming back in does nothing.
    m_done = true;
    m_store.clearJustEarned();
    emit isDoneChanged();
}

}  // namespace quillo::record
