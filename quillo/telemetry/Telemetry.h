#pragma once

#include "quillo/telemetry/TelemetryEvent.h"

#include <string_view>

namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::telemetry {

// Stands in front of the analytics client and the crash reporter. It sends
// only once the clients were configured from their service configuration file
// and only while the user has not turned usage sharing off
// ("telemetry.disabled"); both are checked at every call, so a change of the
// setting is seen by the next call on any thread. It holds no state of its own
// and never queues or retries. Safe to call from any thread.
class Telemetry {
public:
    using Event = TelemetryEvent;

    // The user-defaults key of the opt-out; absent counts as false.
    static constexpr std::string_view kDisabledKey = "telemetry.disabled";
    // Prefix of the domain of every non-fatal issue.
    static constexpr std::string_view kIssueDomainPrefix = "com.orvik.quillo.";

    Telemetry(foundation::UserDefaults& defaults, analytics::ServiceClients& clients);

    // The app's telemetry: the standard user defaults and the system's clients.
    static Telemetry& shared();

    // Configures the clients when their configuration file ships, then applies
    // the collection settings. Once configured, later calls do nothing.
    void bootstrap();
    // Switches both clients' collection on exactly when the opt-out is unset.
    void applyCollectionSettings();

    bool isEnabled() const;
    // Stores the opt-out and applies it to the clients at once.
    void setEnabled(bool enabled);

    void log(const Event& event);
    // The event "screen_view" with "screen_name".
    void screen(std::string_view name);
    // A non-fatal error for the crash reporter (see `issue`).
    void recordIssue(std::string_view domain, std::string_view message);
    // A line for the crash reporter's log. It does not look at the opt-out:
    // the crash reporter's own collection switch decides whether it is sent.
    void breadcrumb(std::string_view line);

    // The error `recordIssue` records: domain "com.orvik.quillo." followed by
    // the word, a code from 0 to 999 that is the same for the same message
    // within one run, and the message as its description.
    static analytics::NonFatalError issue(std::string_view domain, std::string_view message);

private:
    bool maySend() const;

    foundation::UserDefaults& m_defaults;
    analytics::ServiceClients& m_clients;
};

}  // namespace quillo::telemetry
