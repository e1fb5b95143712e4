/*
 * Keeps events, errors and log lines in memory, so that a test can run code against ServiceClients
 * and then look at what arrived. The two nested clients append to their own vectors, while the
 * outer object owns the one mutex they share and reads the vectors under it. Readers get copies,
 * which stay valid while other threads go on sending.
 */
#pragma once

#include "platform/analytics/Analytics.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace quillo::analytics {

// Clients that keep every call they receive, for tests and tools. Whether a
// configuration file "ships" is set by the owner; `configure()` counts its
// calls and then reports the clients configured.
class RecordingClients final : public ServiceClients {
public:
    struct LoggedEvent {
        std::string name;
        Parameters parameters;
        bool operator==(const LoggedEvent&) const = default;
    };

    explicit RecordingClients(bool hasConfigurationFile = true) : m_hasFile(hasConfigurationFile) { }

    bool isConfigured() const override { return m_configured.load(); }
    bool hasConfigurationFile() const override { return m_hasFile.load(); }
    void configure() override
    {
        // Repeated calls count too, so a test can tell one configure() from two. The count rises
        // before the flag, so whoever sees the clients configured also reads at least 1.
        ++m_configureCalls;
        m_configured = true;
    }
    AnalyticsClient& analytics() override { return m_analytics; }
    CrashReporter& crashReporter() override { return m_crashReporter; }

    void setHasConfigurationFile(bool value) { m_hasFile = value; }
    int configureCalls() const { return m_configureCalls.load(); }

    std::vector<LoggedEvent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_analytics.events;
    }
    std::vector<std::string> eventNames() const
    {
        std::lock_guard lock(m_mutex);
        // Repeats and order are kept: open, save, open gives three names.
        std::vector<std::string> names;
        for (const LoggedEvent& event : m_analytics.events)
            names.push_back(event.name);
        return names;
    }
    std::vector<NonFatalError> errors() const
    {
        std::lock_guard lock(m_mutex);
        return m_crashReporter.errors;
    }
    std::vector<std::string> logLines() const
    {
        std::lock_guard lock(m_mutex);
        return m_crashReporter.lines;
    }
    // The last collection switch each client was given; nothing before the first.
    std::optional<bool> analyticsCollection() const
    {
        std::lock_guard lock(m_mutex);
        return m_analytics.collection;
    }
    std::optional<bool> crashCollection() const
    {
        std::lock_guard lock(m_mutex);
        return m_crashReporter.collection;
    }
    // Forgets what was sent but keeps the collection switches, the configured flag and the call
    // count, so a test can clear between steps without configuring again.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_analytics.events.clear();
        m_crashReporter.errors.clear();
        m_crashReporter.lines.clear();
    }

private:
    struct Analytics final : AnalyticsClient {
        explicit Analytics(std::mutex& mutex) : mutex(mutex) { }
        void logEvent(const std::string& name, const Parameters& parameters) override
        {
            std::lock_guard lock(mutex);
            events.push_back({name, parameters});
        }
        // Only notes the switch: logEvent goes on keeping events after false, so a test sees
        // whatever the caller sent.
        void setCollectionEnabled(bool enabled) override
        {
            std::lock_guard lock(mutex);
            collection = enabled;
        }
        // The owner's m_mutex. It is not recursive, so code already holding it must not call into
        // this client.
        std::mutex& mutex;
        std::vector<LoggedEvent> events;
        std::optional<bool> collection;
    };
    struct Crashes final : CrashReporter {
        explicit Crashes(std::mutex& mutex) : mutex(mutex) { }
        void appendLog(const std::string& line) override
        {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        }
        void recordError(const NonFatalError& error) override
        {
            std::lock_guard lock(mutex);
            errors.push_back(error);
        }
        void setCollectionEnabled(bool enabled) override
        {
            std::lock_guard lock(mutex);
            collection = enabled;
        }
        std::mutex& mutex;
        std::vector<NonFatalError> errors;
        std::vector<std::string> lines;
        std::optional<bool> collection;
    };

    // Declared before the clients because members are built in this order and destroyed in
    // reverse: the mutex exists before they bind to it and outlives them.
    mutable std::mutex m_mutex;
    Analytics m_analytics{m_mutex};
    Crashes m_crashReporter{m_mutex};
    std::atomic<bool> m_hasFile;
    std::atomic<bool> m_configured{false};
    std::atomic<int> m_configureCalls{0};
};

}  // namespace quillo::analytics
