#pragma once

#include "platform/concurrency/Task.h"
#include "platform/foundation/Json.h"
#include "quillo/record/Achievement.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/record/RecordSnapshot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::telemetry {
class Telemetry;
}
namespace quillo::concurrency {
class Clock;
}
namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::record {

// The single owner of the usage record. It applies each usage event, sends
// the matching analytics event, earns each achievement once, saves the record
// in user defaults ("record.snapshot", one JSON object) and keeps the one
// newly earned achievement that the stamp banner should announce.
//
// It lives on the main executor and is not thread-safe; services reach it
// through `note` or `post`, which hop there first. It holds no Qt type, so
// services can link it; screens observe it through `observe`, which reports
// only real changes.
//
// A stored record that no longer decodes as a whole is read member by member:
// whatever can be read (every earned stamp with a readable date above all) is
// kept, anything else starts from its empty value, so the next save does not
// throw earned stamps away.
class AchievementStore {
public:
    static constexpr std::string_view kDefaultKey = "record.snapshot";

    // What changed, for observers.
    enum class Change { snapshot, justEarned, isLoaded };

    AchievementStore(foundation::UserDefaults& defaults, telemetry::Telemetry& telemetry, concurrency::Clock& clock,
                     std::string key = std::string(kDefaultKey));
    AchievementStore(const AchievementStore&) = delete;
    AchievementStore& operator=(const AchievementStore&) = delete;

    // The app's store (standard user defaults, shared telemetry, system
    // clock), made on first use. Main thread only.
    static AchievementStore& shared();

    // Records one event on the shared store from any executor: hops to the
    // main executor, runs `record` there and returns what it newly earned;
    // the awaiting task then continues where it was. Never throws.
    static concurrency::Task<std::vector<Achievement>> note(RecordEvent event);
    // Fire and forget: starts a task on the main executor that awaits `note`.
    // The entry point for services; returns at once.
    static void post(RecordEvent event);

    // `note` for this store, hopping to `main`.
    concurrency::Task<std::vector<Achievement>> noteHere(RecordEvent event, concurrency::Executor& main);

    const RecordSnapshot& snapshot() const { return m_snapshot; }
    const std::optional<Achievement>& justEarned() const { return m_justEarned; }
    const std::string& key() const { return m_key; }
    bool isLoaded() const { return m_isLoaded; }

    // The stamp banner's dismissal clears the announcement with this.
    void setJustEarned(std::optional<Achievement> achievement);

    // Reads the stored record once; later calls do nothing.
    void load();
    // Writes the record under `key`.
    void save();
    // Applies one event and returns the achievements it newly earned, sorted
    // by title (plain text order).
    std::vector<Achievement> record(const RecordEvent& event);
    // Back to the empty record, saved; the announcement stays.
    void reset();

    // The stored JSON form of a record, and the member-by-member reading of it.
    static foundation::Json encode(const RecordSnapshot& snapshot);
    struct Decoded {
        RecordSnapshot snapshot;
        bool complete = true;  // false when something could not be read
    };
    // Nothing when the data is not a JSON object (or the text of one) at all.
    static std::optional<Decoded> decode(const foundation::Json& stored);

    // The estimate of minutes an event saves.
    static std::int64_t minutesSaved(const RecordEvent& event);

    using Observer = std::function<void(Change)>;
    // Calls `onChange` after each real change for as long as the returned
    // handle lives; dropping the handle stops it (it may outlive the store).
    [[nodiscard]] std::shared_ptr<const Observer> observe(Observer onChange);

private:
    void setSnapshot(RecordSnapshot snapshot);
    void setLoaded();
    void notify(Change change);

    foundation::UserDefaults& m_defaults;
    telemetry::Telemetry& m_telemetry;
    concurrency::Clock& m_clock;
    RecordSnapshot m_snapshot;
    std::optional<Achievement> m_justEarned;
    std::string m_key;
    bool m_isLoaded = false;
    std::vector<std::weak_ptr<const Observer>> m_observers;
};

}  // namespace quillo::record
