/*
 * Keeps the app's push state: the notification permission, whether the person was asked, the
 * topics subscribed to and a link waiting to be opened. configure() comes first, since topics
 * change only once it has succeeded and the permission allows remote messages. The permission is
 * read from the notification center and the asked flag from the defaults; changes to either reach
 * listeners through statusChanged. The desktop center and logging client here stand in for a
 * system prompt and a push backend.
 */
#include "quillo/app/PushService.h"

#include "quillo/navigation/DeepLink.h"

#include "platform/analytics/Analytics.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace quillo::app {

namespace {

const foundation::Logger& pushLog()
{
    static const foundation::Logger logger("Push");
    return logger;
}

bool allowsRemote(AuthorizationStatus status)
{
    return status == AuthorizationStatus::authorized || status == AuthorizationStatus::provisional;
}

}  // namespace

concurrency::Task<AuthorizationStatus> DesktopNotificationCenter::authorizationStatus()
{
    // Reads the key that setHasAsked() writes, so the status turns to authorized as soon as the
    // person has been asked.
    co_return m_defaults.getBool(PushService::kHasAskedKey, false) ? AuthorizationStatus::authorized
                                                                    : AuthorizationStatus::notDetermined;
}

concurrency::Task<bool> DesktopNotificationCenter::requestAuthorization(int)
{
    co_return true;
}

void LoggingPushMessagingClient::setAPNSToken(const std::vector<unsigned char>& token)
{
    // The token itself is a secret of the device; only its size is logged.
    pushLog().info("device token handed over (" + std::to_string(token.size()) + " bytes)");
}

void LoggingPushMessagingClient::subscribe(const std::string& topic) { pushLog().info("subscribed to " + topic); }

void LoggingPushMessagingClient::unsubscribe(const std::string& topic) { pushLog().info("unsubscribed from " + topic); }

PushService::PushService(NotificationCenter& center, PushMessagingClient& messaging,
                         analytics::ServiceClients& clients, foundation::UserDefaults& defaults,
                         std::function<std::string()> languageCode, QObject* parent)
    : QObject(parent), m_center(center), m_messaging(messaging), m_clients(clients), m_defaults(defaults),
      m_languageCode(std::move(languageCode))
{
}

PushService::~PushService() = default;

void PushService::setStatus(AuthorizationStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void PushService::setPendingLink(std::optional<std::string> link)
{
    // An equal link emits nothing, so the same link is announced again only after the pending one
    // has been cleared or replaced.
    if (m_pendingLink == link)
        return;
    m_pendingLink = std::move(link);
    emit pendingLinkChanged();
}

void PushService::configure()
{
    // Repeated calls do nothing, while a call made before the clients are configured leaves the
    // flag unset and can be retried.
    if (m_isConfigured || !m_clients.isConfigured())
        return;
    m_isConfigured = true;
    emit isConfiguredChanged();
    m_tasks.spawn(refreshStatus());
}

concurrency::Task<void> PushService::refreshStatus()
{
    setStatus(co_await m_center.authorizationStatus());
    if (allowsRemote(m_status))
        m_center.registerForRemoteNotifications();
}

concurrency::Task<bool> PushService::requestAuthorization()
{
    // Recorded before the wait, so a request that throws still counts as asked and canAsk() stays
    // false.
    setHasAsked(true);
    bool granted = false;
    try {
        granted = co_await m_center.requestAuthorization(kAuthorizationOptions);
    } catch (const std::exception&) {
        granted = false;
    }
    co_await refreshStatus();
    if (granted)
        m_center.registerForRemoteNotifications();
    co_return granted;
}

bool PushService::canAsk() const { return m_status == AuthorizationStatus::notDetermined && !hasAsked(); }

bool PushService::hasAsked() const { return m_defaults.getBool(kHasAskedKey, false); }

void PushService::setHasAsked(bool asked)
{
    // canAsk() depends on this flag as well as the status. Going from unasked to asked while
    // undetermined flips it and emits; when already authorized it was false before, so nothing is
    // emitted.
    const bool couldAsk = canAsk();
    m_defaults.set(kHasAskedKey, asked);
    if (couldAsk != canAsk())
        emit statusChanged();
}

void PushService::setAPNSToken(const std::vector<unsigned char>& token) { m_messaging.setAPNSToken(token); }

void PushService::updateTopics()
{
    if (!m_isConfigured || !allowsRemote(m_status))
        return;
    m_messaging.subscribe("all");
    // Any code other than "ar", including an empty one, gets English: "fr" subscribes to lang_en.
    // Dropping the other topic keeps a language switch from leaving both active.
    const std::string language = m_languageCode ? m_languageCode() : std::string();
    if (language == "ar") {
        m_messaging.subscribe("lang_ar");
        m_messaging.unsubscribe("lang_en");
    } else {
        m_messaging.subscribe("lang_en");
        m_messaging.unsubscribe("lang_ar");
    }
}

void PushService::didReceive(const foundation::Json& userInfo)
{
    if (!userInfo.is_object())
        return;
    const auto found = userInfo.find("link");
    if (found == userInfo.end() || !found->is_string())
        return;
    std::string link = found->get<std::string>();
    // Only a link that navigation can turn into a URL becomes pending; anything else in the
    // message is ignored.
    if (!navigation::formsURL(link))
        return;
    setPendingLink(std::move(link));
}

}  // namespace quillo::app
