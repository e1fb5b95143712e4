#pragma once

#include "quillo/design/NotificationPermission.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Json.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::analytics {
class ServiceClients;
}
namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::app {

// The notification permission, with the platform's values.
enum class AuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

// The system's notification service as the push service uses it.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    virtual concurrency::Task<AuthorizationStatus> authorizationStatus() = 0;
    // Asks for the option bits (alert 4, sound 2, badge 1); may throw.
    virtual concurrency::Task<bool> requestAuthorization(int options) = 0;
    virtual void registerForRemoteNotifications() = 0;
};

// The push-messaging client: device token and topic subscriptions.
class PushMessagingClient {
public:
    virtual ~PushMessagingClient() = default;
    virtual void setAPNSToken(const std::vector<unsigned char>& token) = 0;
    virtual void subscribe(const std::string& topic) = 0;
    virtual void unsubscribe(const std::string& topic) = 0;
};

// This desktop has no push delivery and no permission prompt of its own: the
// permission counts as given once the user opted in inside the app, and the
// messaging client writes its calls to the log.
class DesktopNotificationCenter final : public NotificationCenter {
public:
    explicit DesktopNotificationCenter(foundation::UserDefaults& defaults) : m_defaults(defaults) { }
    concurrency::Task<AuthorizationStatus> authorizationStatus() override;
    concurrency::Task<bool> requestAuthorization(int options) override;
    void registerForRemoteNotifications() override { }

private:
    foundation::UserDefaults& m_defaults;
};

class LoggingPushMessagingClient final : public PushMessagingClient {
public:
    void setAPNSToken(const std::vector<unsigned char>& token) override;
    void subscribe(const std::string& topic) override;
    void unsubscribe(const std::string& topic) override;
};

// Owns the notification permission, the hand-over of the device token, the
// topic subscriptions and the link of a tapped notification. Push stays off
// for the run when the service clients were not configured. Main thread only;
// callers from elsewhere post to the main executor first.
class PushService final : public QObject, public design::NotificationPermission {
    Q_OBJECT
    Q_PROPERTY(int status READ statusValue NOTIFY statusChanged)
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY isConfiguredChanged)
    Q_PROPERTY(bool canAsk READ canAsk NOTIFY statusChanged)

public:
    static constexpr std::string_view kHasAskedKey = "push.hasAsked";
    static constexpr int kAuthorizationOptions = 4 | 2 | 1;  // alert, sound, badge
    static constexpr int kPresentationOptions = 16 | 2 | 1;  // banner, sound, badge

    // `languageCode` gives the current locale's language ("" when it has none).
    PushService(NotificationCenter& center, PushMessagingClient& messaging, analytics::ServiceClients& clients,
                foundation::UserDefaults& defaults, std::function<std::string()> languageCode,
                QObject* parent = nullptr);
    ~PushService() override;

    AuthorizationStatus status() const { return m_status; }
    int statusValue() const { return static_cast<int>(m_status); }
    const std::optional<std::string>& pendingLink() const { return m_pendingLink; }
    void setPendingLink(std::optional<std::string> link);
    bool isConfigured() const { return m_isConfigured; }

    // Installs itself once, when the clients are configured, and starts the
    // first status refresh.
    void configure();
    // Reads the permission and registers for remote notifications when allowed.
    concurrency::Task<void> refreshStatus();
    // Records that it asked, asks, refreshes; true when granted. An error
    // counts as a refusal.
    concurrency::Task<bool> requestAuthorization() override;
    bool canAsk() const;
    bool hasAsked() const;
    void setHasAsked(bool asked);
    void setAPNSToken(const std::vector<unsigned char>& token);
    // "all", and "lang_ar" or "lang_en" by the language; only when configured
    // and allowed.
    void updateTopics();

    // A notification shown while the app is in front: banner, sound and badge.
    int willPresent() const { return kPresentationOptions; }
    // A tapped notification: its "link" becomes the pending link when it is a
    // string that forms a URL; anything else changes nothing.
    void didReceive(const foundation::Json& userInfo);

signals:
    void statusChanged();
    void pendingLinkChanged();
    void isConfiguredChanged();

private:
    void setStatus(AuthorizationStatus status);

    NotificationCenter& m_center;
    PushMessagingClient& m_messaging;
    analytics::ServiceClients& m_clients;
    foundation::UserDefaults& m_defaults;
    std::function<std::string()> m_languageCode;
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    std::optional<std::string> m_pendingLink;
    bool m_isConfigured = false;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::app
