#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

// The outside analytics and crash-reporting services, as the app sees them:
// small interfaces the telemetry layer talks to, and the shared configuration
// that decides whether they may send anything at all. Nothing here decides
// about the user's opt-out; that is the caller's business.
namespace quillo::analytics {

// An event parameter is an integer or a text.
using ParameterValue = std::variant<std::int64_t, std::string>;
using Parameters = std::map<std::string, ParameterValue, std::less<>>;

// Receives named events with their parameters.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    virtual void logEvent(const std::string& name, const Parameters& parameters) = 0;
    virtual void setCollectionEnabled(bool enabled) = 0;
};

// A non-fatal error as the crash reporter records it: a reverse-DNS domain, a
// small code and the message users would read.
struct NonFatalError {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;

    bool operator==(const NonFatalError&) const = default;
};

// Receives non-fatal errors and log lines that travel with the next report.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void appendLog(const std::string& line) = 0;
    virtual void recordError(const NonFatalError& error) = 0;
    virtual void setCollectionEnabled(bool enabled) = 0;
};

// The clients with their shared configuration. They are configured only from
// the service configuration file that ships beside the app; without it they
// stay unconfigured for the whole run and callers must send them nothing.
// Safe to use from any thread.
class ServiceClients {
public:
    virtual ~ServiceClients() = default;

    // Whether the clients have been configured in this run.
    virtual bool isConfigured() const = 0;
    // Whether the service configuration file ships with the app.
    virtual bool hasConfigurationFile() const = 0;
    // Configures every client from that file; afterwards `isConfigured()` holds.
    virtual void configure() = 0;

    virtual AnalyticsClient& analytics() = 0;
    virtual CrashReporter& crashReporter() = 0;

    // The app's clients, reading the configuration file beside the program.
    static ServiceClients& system();
};

// The name of the service configuration file.
inline constexpr std::string_view kServiceConfigurationFileName = "telemetry-service.json";

// Clients configured from a file at a fixed place. This system has no
// analytics or crash-reporting service of its own: once configured, the
// clients write what they are given to the log (category "Analytics" and
// "CrashReporter") while their collection is on, and nothing leaves the device.
class LocalServiceClients final : public ServiceClients {
public:
    explicit LocalServiceClients(std::filesystem::path configurationFile);
    ~LocalServiceClients() override;

    // "telemetry-service.json" in the folder of the running program.
    static std::filesystem::path defaultConfigurationFile();

    bool isConfigured() const override;
    bool hasConfigurationFile() const override;
    void configure() override;
    AnalyticsClient& analytics() override;
    CrashReporter& crashReporter() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillo::analytics
