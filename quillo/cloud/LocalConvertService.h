#pragma once

#include "quillo/cloud/CloudConvert.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::cloud {

// The conversion service of this machine, started by the app itself when
// nothing else names one: the program quillo-convert-service that ships with
// the app, on 127.0.0.1 at a free port, with a random key made on first use in
// a file of the user's settings folder that only its owner may read. It stops
// with the app (and with it when the app dies). One that ended is started
// again at the next conversion.
class LocalConvertService {
public:
    struct Settings {
        std::filesystem::path program;   // quillo-convert-service
        std::filesystem::path keyFile;   // convert-service.key (0600)
        std::filesystem::path stateDir;  // its jobs
        std::filesystem::path log;       // its standard error
        std::chrono::milliseconds startTimeout = std::chrono::seconds(15);
    };
    // The program beside this one (or in this build tree), the key beside the
    // user's settings, the jobs and log in the user's caches.
    static Settings standardSettings();

    explicit LocalConvertService(Settings settings);
    ~LocalConvertService();
    LocalConvertService(const LocalConvertService&) = delete;
    LocalConvertService& operator=(const LocalConvertService&) = delete;

    // The running service's address and key, starting it first when it does
    // not run; nothing (with the reason in `why`) when it cannot start.
    std::optional<CloudConvert::Configuration> ensureRunning(std::string* why = nullptr);
    // The process id of the service this object started and that still runs, or 0.
    int pid() const;
    void stop();

    // The key in the file, made first (32 random bytes in hex, owner-only)
    // when the file is missing or empty. Throws std::runtime_error.
    static std::string keyFrom(const std::filesystem::path& keyFile);

private:
    bool runs() const;

    Settings m_settings;
    mutable std::mutex m_mutex;
    int m_pid = 0;
    std::string m_baseURL;
    std::string m_key;
};

// The conversion service a conversion uses now, read afresh each time so that
// settings written while the app runs are seen: a service the build or the
// user's settings name (any but one on 127.0.0.1) as they are; else a local
// service the settings name that answers; else the app's own local service,
// started on demand.
CloudConvert::Configuration currentConvertConfiguration(const foundation::UserDefaults& defaults,
                                                        std::string_view builtBaseURL, std::string_view builtAPIKey,
                                                        LocalConvertService* local);

// True when something accepts TCP connections at the http URL's 127.0.0.1 or
// localhost address within the time-out.
bool localServiceAnswers(std::string_view baseURL, std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

}  // namespace quillo::cloud
