/*
 * Gates what goes to the analytics client and the crash reporter on conditions read afresh at
 * every call. Events, screens and issues need configured clients and an unset opt-out, while
 * breadcrumbs need only configured clients. The setting is stored as its negation, so a missing
 * key means enabled.
 */
#include "quillo/telemetry/Telemetry.h"

#include "platform/foundation/UserDefaults.h"

#include <functional>
#include <string>

namespace quillo::telemetry {

Telemetry::Telemetry(foundation::UserDefaults& defaults, analytics::ServiceClients& clients)
    : m_defaults(defaults), m_clients(clients)
{
}

Telemetry& Telemetry::shared()
{
    static Telemetry telemetry(foundation::UserDefaults::standard(), analytics::ServiceClients::system());
    return telemetry;
}

void Telemetry::bootstrap()
{
    if (m_clients.isConfigured())
        return;
    if (!m_clients.hasConfigurationFile())
        return;
    // Comes before the settings are applied, so an opt-out stored in an earlier run reaches the
    // clients right after they are configured.
    m_clients.configure();
    applyCollectionSettings();
}

void Telemetry::applyCollectionSettings()
{
    m_clients.analytics().setCollectionEnabled(!m_defaults.getBool(kDisabledKey, false));
    m_clients.crashReporter().setCollectionEnabled(!m_defaults.getBool(kDisabledKey, false));
}

bool Telemetry::isEnabled() const { return !m_defaults.getBool(kDisabledKey, false); }

void Telemetry::setEnabled(bool enabled)
{
    m_defaults.set(kDisabledKey, !enabled);
    // Reads the key back from the defaults, so the new value has to be stored first.
    applyCollectionSettings();
}

bool Telemetry::maySend() const { return isEnabled() && m_clients.isConfigured(); }

void Telemetry::log(const Event& event)
{
    if (maySend())
        m_clients.analytics().logEvent(event.name(), event.parameters());
}

void Telemetry::screen(std::string_view name)
{
    if (maySend())
        m_clients.analytics().logEvent("screen_view", {{"screen_name", std::string(name)}});
}

void Telemetry::recordIssue(std::string_view domain, std::string_view message)
{
    if (maySend())
        m_clients.crashReporter().recordError(issue(domain, message));
}

void Telemetry::breadcrumb(std::string_view line)
{
    if (m_clients.isConfigured())
        m_clients.crashReporter().appendLog(std::string(line));
}

analytics::NonFatalError Telemetry::issue(std::string_view domain, std::string_view message)
{
    // The hash is only stable within one run, which is all a grouping code needs.
    const auto hash = static_cast<std::int64_t>(std::hash<std::string_view>()(message));
    // The remainder keeps the sign of the hash: -1234567 gives -567, then 567. Negating only after
    // the division also avoids overflow on the smallest 64-bit value.
    std::int64_t code = hash % 1000;
    if (code < 0)
        code = -code;
    return {std::string(kIssueDomainPrefix) + std::string(domain), code, std::string(message)};
}

}  // namespace quillo::telemetry
