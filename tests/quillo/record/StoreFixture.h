#pragma once

#include "platform/analytics/RecordingClients.h"
#include "platform/concurrency/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/telemetry/Telemetry.h"
#include "tests/support/TestHome.h"

#include <memory>

namespace quillo::record::test {

// A store over the test home's own defaults file, with configured recording
// analytics clients and a virtual clock.
class StoreTest : public quillo::test::HomeTest {
protected:
    StoreTest() { telemetry.bootstrap(); }

    std::unique_ptr<AchievementStore> makeStore()
    {
        return std::make_unique<AchievementStore>(defaults, telemetry, clock);
    }

    // Ids of a list of achievements, in its order.
    static std::vector<std::string> ids(const std::vector<Achievement>& achievements)
    {
        std::vector<std::string> out;
        for (const Achievement& achievement : achievements)
            out.push_back(achievement.id);
        return out;
    }
    static std::vector<std::string> earnedIds(const RecordSnapshot& snapshot)
    {
        std::vector<std::string> out;
        for (const auto& [id, date] : snapshot.earned)
            out.push_back(id);
        return out;
    }

    foundation::UserDefaults defaults{home() / "defaults.json"};
    analytics::RecordingClients clients;
    telemetry::Telemetry telemetry{defaults, clients};
    concurrency::VirtualClock clock;
};

}  // namespace quillo::record::test
