#pragma once

#include "platform/foundation/Json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::foundation {

// The user's settings: one JSON object in one file, read once when the store is
// made and written again (atomically, owner-only) after every change. Values
// keep their JSON type; a getter given a missing key, or a key that holds
// another type, returns the caller's default. Safe to use from any thread;
// observers are called on the thread that made the change, after the store's
// lock is released, and only when the value really changed.
//
// A file that cannot be read is left alone until the first change, which first
// keeps it beside as "defaults.json.unreadable" so nothing is lost silently.
class UserDefaults {
public:
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The app's store, made on first use: $QUILLO_HOME/Preferences/defaults.json
    // when QUILLO_HOME is set, otherwise $XDG_CONFIG_HOME/quillo/defaults.json
    // (XDG_CONFIG_HOME defaulting to ~/.config).
    static UserDefaults& standard();
    static std::filesystem::path standardPath();

    const std::filesystem::path& file() const { return m_file; }

    bool contains(std::string_view key) const;
    bool getBool(std::string_view key, bool fallback) const;
    std::int64_t getInt(std::string_view key, std::int64_t fallback) const;     // integers only
    double getDouble(std::string_view key, double fallback) const;              // any number
    std::string getString(std::string_view key, std::string_view fallback) const;
    // A list of strings; a list holding anything else counts as another type.
    std::vector<std::string> getStringList(std::string_view key, std::vector<std::string> fallback) const;
    // Any value, as stored; null when missing.
    Json getJson(std::string_view key) const;

    void set(std::string_view key, bool value);
    void set(std::string_view key, std::int64_t value);
    void set(std::string_view key, int value) { set(key, static_cast<std::int64_t>(value)); }
    void set(std::string_view key, double value);
    void set(std::string_view key, std::string_view value);
    void set(std::string_view key, const char* value) { set(key, std::string_view(value)); }
    void set(std::string_view key, const std::vector<std::string>& value);
    void setJson(std::string_view key, Json value);  // a null value removes the key
    void remove(std::string_view key);

    // Stops the callback when destroyed (or reset). Must not outlive the store.
    class Observation {
    public:
        Observation() = default;
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        ~Observation();
        void reset();

    private:
        friend class UserDefaults;
        Observation(UserDefaults* store, std::uint64_t id) : m_store(store), m_id(id) { }
        UserDefaults* m_store = nullptr;
        std::uint64_t m_id = 0;
    };

    // Calls `onChange` after each real change of the key's value (set, or
    // removal of a present key). An empty key observes every key.
    [[nodiscard]] Observation observe(std::string_view key, std::function<void(std::string_view key)> onChange);

private:
    void store(std::string_view key, Json value);
    void save();  // with m_mutex held
    void stopObserving(std::uint64_t id);

    struct Observer {
        std::string key;
        std::shared_ptr<std::function<void(std::string_view)>> callback;
    };

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    Json m_values = Json::object();
    bool m_unreadableFile = false;
    std::uint64_t m_nextObserver = 1;
    std::map<std::uint64_t, Observer> m_observers;
};

}  // namespace quillo::foundation
