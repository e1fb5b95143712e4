#pragma once

#include "platform/concurrency/Task.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace quillo::net {
class HttpClient;
}

namespace quillo::cloud {

// Sends a support message with a short description of the machine and the
// build to the support server; a mail link is the fallback. No state.
struct SupportClient {
    struct Context {
        std::string appVersion;
        std::string build;
        std::string device;
        std::string osVersion;
        std::string locale;

        // This machine and build: the DMI product name (else the processor
        // architecture), the system's name and version, the user's locale.
        static Context current();
        // "device · OS version · Quillo 1.0 (7) · en_GB".
        std::string summary() const;
        std::string osName = "Linux";
    };

    class Failure : public std::runtime_error {
    public:
        enum class Kind { rejected, offline };
        static Failure rejected(int status) { return Failure(Kind::rejected, status); }
        static Failure offline() { return Failure(Kind::offline, 0); }
        Kind kind() const { return m_kind; }
        int status() const { return m_status; }

    private:
        Failure(Kind kind, int status);
        Kind m_kind;
        int m_status;
    };

    struct Settings {
        std::string baseURL;  // https; empty when the build has none
        std::string appKey;
        std::string mailbox;
        bool isConfigured() const;
    };

    // Returns once the server accepted the message (2xx); throws Failure
    // otherwise, at once when the build has no support server.
    static concurrency::Task<void> send(const Settings& settings, net::HttpClient& http, std::string name,
                                        std::string email, std::string message, Context context);
    // The JSON body sent: names and addresses trimmed, left out when empty.
    static std::string body(const std::string& name, const std::string& email, const std::string& message,
                            const Context& context);
    // "mailto:" the mailbox with the subject and the message above the
    // summary; nothing without a mailbox.
    static std::optional<std::string> mailtoURL(const Settings& settings, const std::string& message,
                                                const Context& context);
    // The machine's model: the DMI product name under `sysRoot`, else the
    // processor architecture.
    static std::string deviceModel(const std::string& sysRoot = "/sys/devices/virtual/dmi/id/product_name");
};

}  // namespace quillo::cloud
