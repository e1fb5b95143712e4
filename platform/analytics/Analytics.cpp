/*
 * Writes events, errors and log lines to the local log through two clients, which
 * LocalServiceClients owns together with the configured flag. Each client checks only its own
 * collection switch, not that flag, so callers have to test isConfigured() before sending. The
 * switches and the flag are atomics, so they can change while other threads log.
 */
#include "platform/analytics/Analytics.h"

#include "platform/foundation/Log.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <system_error>

namespace quillo::analytics {

namespace {

std::string describe(const std::string& name, const Parameters& parameters)
{
    // Pairs come out in key order because Parameters is a map: event "open" with tool=split and
    // pages=3 gives "open pages=3 tool=split".
    std::string line = name;
    for (const auto& [key, value] : parameters) {
        line += ' ';
        line += key;
        line += '=';
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            // An int64_t needs at most 20 characters, sign included, so to_chars always has room.
            // It writes no terminating NUL, hence the end taken from result.ptr.
            char digits[24];
            const auto result = std::to_chars(digits, digits + sizeof digits, *number);
            line.append(digits, result.ptr);
        } else {
            line += std::get<std::string>(value);
        }
    }
    return line;
}

class LogAnalytics final : public AnalyticsClient {
public:
    void logEvent(const std::string& name, const Parameters& parameters) override
    {
        if (m_collecting.load())
            m_log.info(describe(name, parameters));
    }
    void setCollectionEnabled(bool enabled) override { m_collecting = enabled; }

private:
    foundation::Logger m_log{"Analytics"};
    std::atomic<bool> m_collecting{true};
};

class LogCrashReporter final : public CrashReporter {
public:
    void appendLog(const std::string& line) override
    {
        if (m_collecting.load())
            m_log.info(line);
    }
    void recordError(const NonFatalError& error) override
    {
        if (!m_collecting.load())
            return;
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, error.code);
        m_log.warning(error.domain + " " + std::string(digits, result.ptr) + ": " + error.localizedDescription);
    }
    void setCollectionEnabled(bool enabled) override { m_collecting = enabled; }

private:
    foundation::Logger m_log{"CrashReporter"};
    std::atomic<bool> m_collecting{true};
};

}  // namespace

struct LocalServiceClients::Impl {
    std::filesystem::path file;
    std::atomic<bool> configured{false};
    LogAnalytics analytics;
    LogCrashReporter crashReporter;
};

LocalServiceClients::LocalServiceClients(std::filesystem::path configurationFile)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->file = std::move(configurationFile);
}

LocalServiceClients::~LocalServiceClients() = default;

std::filesystem::path LocalServiceClients::defaultConfigurationFile()
{
    std::error_code error;
    // The link names the running binary whatever the working directory is. If it cannot be read,
    // the empty path returned makes hasConfigurationFile() answer false.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return program.parent_path() / kServiceConfigurationFileName;
}

bool LocalServiceClients::isConfigured() const { return m_impl->configured.load(); }

bool LocalServiceClients::hasConfigurationFile() const
{
    // With an error_code, a path that cannot be examined gives false instead of an exception.
    std::error_code error;
    return !m_impl->file.empty() && std::filesystem::is_regular_file(m_impl->file, error);
}

void LocalServiceClients::configure()
{
    // Of several threads calling at once, exchange shows false to just one, so the message is
    // logged once.
    if (m_impl->configured.exchange(true))
        return;
    foundation::Logger("Analytics").info("clients configured");
}

AnalyticsClient& LocalServiceClients::analytics() { return m_impl->analytics; }

CrashReporter& LocalServiceClients::crashReporter() { return m_impl->crashReporter; }

ServiceClients& ServiceClients::system()
{
    // Built on the first call, which the language makes thread-safe; later calls return the same
    // object.
    static LocalServiceClients clients(LocalServiceClients::defaultConfigurationFile());
    return clients;
}

}  // namespace quillo::analytics
