#pragma once

#include "platform/concurrency/Spawn.h"

#include <QObject>

#include <chrono>

namespace quillo::concurrency {
class Clock;
}

namespace quillo::record {

class AchievementStoreModel;

// The life of one stamp banner: from start() it waits 2.6 seconds and then
// clears the store's `justEarned`; a banner removed before that (this object
// destroyed) clears it at once. Either way it clears exactly once.
class StampAnnouncement final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDone READ isDone NOTIFY isDoneChanged)

public:
    static constexpr std::chrono::milliseconds kShowing{2600};

    StampAnnouncement(AchievementStoreModel& store, concurrency::Clock& clock, QObject* parent = nullptr);
    ~StampAnnouncement() override;

    bool isDone() const { return m_done; }
    // Starts the wait; later calls do nothing.
    Q_INVOKABLE void start();

signals:
    void isDoneChanged();

private:
    concurrency::Task<void> run();
    void finish();

    AchievementStoreModel& m_store;
    concurrency::Clock& m_clock;
    concurrency::TaskScope m_tasks;
    bool m_started = false;
    bool m_done = false;
};

}  // namespace quillo::record
