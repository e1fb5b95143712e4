#pragma once

#include "platform/concurrency/Executor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Publishes one service by DNS-SD through the system's avahi-daemon, for as
// long as the advertiser lives. Without a daemon to talk to (no system D-Bus,
// or no avahi-daemon on it) nothing is published and nothing fails.
namespace quillo::net {

class ServiceAdvertiser {
public:
    struct Service {
        std::string name;  // taken: the daemon's next alternative ("name #2")
        std::string type;  // "_http._tcp"
        std::uint16_t port = 0;
    };
    // The host name the service is published under ("vm.local"), once the
    // daemon has established it; nothing when the advert is gone or failed.
    using Handler = std::function<void(std::optional<std::string> hostName)>;

    // Connects to the daemon on a thread of its own and publishes there;
    // `onChange` runs on `callbacks`, never after the advertiser is gone.
    ServiceAdvertiser(Service service, Handler onChange, concurrency::Executor& callbacks);
    // Withdraws the service. Runs on the thread of `callbacks`, which then
    // sees no report of this advertiser any more.
    ~ServiceAdvertiser();
    ServiceAdvertiser(const ServiceAdvertiser&) = delete;
    ServiceAdvertiser& operator=(const ServiceAdvertiser&) = delete;

private:
    struct Session;
    std::unique_ptr<Session> m_session;
};

}  // namespace quillo::net
