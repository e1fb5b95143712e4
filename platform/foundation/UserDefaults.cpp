/*
 * Loads one JSON object from disk into memory and answers typed reads from that copy. The typed
 * getters fetch through getJson(), and the setters and remove() end in store(), which compares,
 * changes the object, saves it and picks the observers under one mutex, then calls them once the
 * mutex is free. An Observation holds a store pointer and an id, and hands the id back to the
 * store when it ends.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

#include <cmath>
#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace quillo::foundation {

namespace {

// Far above any real settings file; a larger one is not ours.
constexpr std::uint64_t kMaxFileBytes = 16 * 1024 * 1024;

const Logger& log()
{
    // Built on the first call, so a store made during static initialization elsewhere still finds
    // its logger ready.
    static const Logger logger("UserDefaults");
    return logger;
}

// An empty HOME counts as unset; next comes the user database, and the temporary folder is the
// last resort.
std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return std::filesystem::temp_directory_path();
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file))
{
    if (!files::exists(m_file))
        return;
    try {
        // Parsed into a local first, so a failure leaves m_values as the empty object it started
        // as.
        Json values = parseJson(files::readFile(m_file, kMaxFileBytes));
        if (!values.is_object())
            throw DecodingError(DecodingErrorKind::wrongType, {}, "expected an object");
        m_values = std::move(values);
    } catch (const std::exception& error) {
        // Tells save() to move the old file aside before it writes for the first time.
        m_unreadableFile = true;
        log().warning("settings file " + m_file.string() + " is unreadable, starting empty: " + error.what());
    }
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    // The path is worked out once; later changes to the environment do not move the store.
    static UserDefaults defaults(standardPath());
    return defaults;
}

std::filesystem::path UserDefaults::standardPath()
{
    if (const char* home = std::getenv("QUILLO_HOME"); home && *home)
        return std::filesystem::path(home) / "Preferences" / "defaults.json";
    std::filesystem::path config;
    // A relative XDG_CONFIG_HOME such as "conf" is passed over, and the path falls back to .config
    // in the home folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        config = xdg;
    else
        config = homeFolder() / ".config";
    return config / "quillo" / "defaults.json";
}

bool UserDefaults::contains(std::string_view key) const
{
    const std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

// Each getter copies the value under the lock and checks its type outside it.

bool UserDefaults::getBool(std::string_view key, bool fallback) const
{
    const Json value = getJson(key);
    return value.is_boolean() ? value.get<bool>() : fallback;
}

std::int64_t UserDefaults::getInt(std::string_view key, std::int64_t fallback) const
{
    const Json value = getJson(key);
    // Unsigned values are tested first because is_number_integer() is true for them as well;
    // 9223372036854775808 gives the fallback instead of wrapping to a negative number.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX) ? value.get<std::int64_t>() : fallback;
    return value.is_number_integer() ? value.get<std::int64_t>() : fallback;
}

double UserDefaults::getDouble(std::string_view key, double fallback) const
{
    const Json value = getJson(key);
    // Integers count too: a stored 3 reads as 3.0, though one beyond 2^53 may be rounded.
    return value.is_number() ? value.get<double>() : fallback;
}

std::string UserDefaults::getString(std::string_view key, std::string_view fallback) const
{
    const Json value = getJson(key);
    return value.is_string() ? value.get<std::string>() : std::string(fallback);
}

std::vector<std::string> UserDefaults::getStringList(std::string_view key, std::vector<std::string> fallback) const
{
    const Json value = getJson(key);
    if (!value.is_array())
        return fallback;
    std::vector<std::string> list;
    list.reserve(value.size());
    for (const Json& element : value) {
        // One element of another type rejects the whole list: ["a", 1] gives the fallback, while
        // [] gives an empty list.
        if (!element.is_string())
            return fallback;
        list.push_back(element.get<std::string>());
    }
    return list;
}

Json UserDefaults::getJson(std::string_view key) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    // A missing key becomes null, which fails each typed getter's test and so leads to its
    // fallback.
    return it == m_values.end() ? Json() : *it;
}

void UserDefaults::set(std::string_view key, bool value)
{
    store(key, Json(value));
}

void UserDefaults::set(std::string_view key, std::int64_t value)
{
    store(key, Json(value));
}

void UserDefaults::set(std::string_view key, double value)
{
    if (!std::isfinite(value)) {  // JSON has no such number; it would come back as null
        log().warning("not stored, not a finite number: " + std::string(key));
        // The key keeps its former value and no observer is called.
        return;
    }
    store(key, Json(value));
}

void UserDefaults::set(std::string_view key, std::string_view value)
{
    store(key, Json(std::string(value)));
}

void UserDefaults::set(std::string_view key, const std::vector<std::string>& value)
{
    store(key, Json(value));
}

void UserDefaults::setJson(std::string_view key, Json value)
{
    store(key, std::move(value));
}

void UserDefaults::remove(std::string_view key)
{
    // Null is the signal for removal in store(); removing an absent key neither writes nor
    // notifies.
    store(key, Json());
}

void UserDefaults::store(std::string_view key, Json value)
{
    // Shared pointers keep a collected function alive even if its observer is erased between the
    // unlock and the call.
    std::vector<std::shared_ptr<std::function<void(std::string_view)>>> toCall;
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_values.find(key);
        if (value.is_null()) {
            if (it == m_values.end())
                return;
            m_values.erase(it);
        } else {
            // Same type too: 1 and 1.0 are equal numbers but read back differently.
            if (it != m_values.end() && it->type() == value.type() && *it == value)
                return;
            m_values[std::string(key)] = std::move(value);
        }
        // Saving under the lock keeps the file's writes in the same order as the changes.
        save();
        // The map is sorted by rising id, so observers are called in the order they were
        // registered.
        for (const auto& [id, observer] : m_observers) {
            if (observer.key.empty() || observer.key == key)
                toCall.push_back(observer.callback);
        }
    }
    // The mutex is not recursive: a callback that reads, sets or stops observing would deadlock if
    // it ran under the lock.
    for (const auto& callback : toCall)
        (*callback)(key);
}

void UserDefaults::save()
{
    // Settings are best effort: the value stays in memory for this run even
    // when the disk refuses it.
    try {
        if (m_unreadableFile) {
            std::filesystem::path kept = m_file;
            kept += ".unreadable";
            // An older kept copy makes way first. The flag is cleared only after the move
            // succeeds; if the move throws, the write below is skipped, so the unreadable original
            // is not overwritten and the next change tries again.
            files::removeIfPresent(kept);
            files::move(m_file, kept);
            m_unreadableFile = false;
        }
        const auto folder = m_file.parent_path();
        // Only a folder created here gets the protection; one that already exists keeps its
        // permissions. A bare file name has no parent folder to create.
        if (!folder.empty() && !files::exists(folder)) {
            files::createFolder(folder);
            files::setProtection(folder, files::FileProtection::complete);
        }
        files::writeFileAtomically(m_file, encodeJson(m_values), files::FileProtection::complete);
    } catch (const std::exception& error) {
        log().warning("settings not saved to " + m_file.string() + ": " + error.what());
    }
}

UserDefaults::Observation UserDefaults::observe(std::string_view key,
                                                std::function<void(std::string_view key)> onChange)
{
    const std::lock_guard lock(m_mutex);
    // Ids start at 1 and are not reused, so a stale id cannot stop a later observer.
    const std::uint64_t id = m_nextObserver++;
    m_observers.emplace(id, Observer{std::string(key),
                                     std::make_shared<std::function<void(std::string_view)>>(std::move(onChange))});
    return Observation(this, id);
}

void UserDefaults::stopObserving(std::uint64_t id)
{
    const std::lock_guard lock(m_mutex);
    m_observers.erase(id);
}

// The source is left empty, so just one of the two objects ends the registration.
UserDefaults::Observation::Observation(Observation&& other) noexcept
    : m_store(std::exchange(other.m_store, nullptr))
    , m_id(std::exchange(other.m_id, 0))
{
}

UserDefaults::Observation& UserDefaults::Observation::operator=(Observation&& other) noexcept
{
    // Without this test, assigning an object to itself would end its own registration.
    if (this != &other) {
        reset();
        m_store = std::exchange(other.m_store, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

UserDefaults::Observation::~Observation()
{
    reset();
}

void UserDefaults::Observation::reset()
{
    if (m_store)
        m_store->stopObserving(m_id);
    // With the pointer cleared, a second reset() or the destructor after it does nothing.
    m_store = nullptr;
    m_id = 0;
}

}  // namespace quillo::foundation
