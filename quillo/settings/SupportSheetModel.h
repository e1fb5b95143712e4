#pragma once

#include "quillo/cloud/SupportClient.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

namespace quillo::net {
class HttpClient;
}

namespace quillo::settings {

// The support form: the typed message, its sending and the mail fallback
// (the desktop's mail program through xdg-email, the link its one argument).
// It is written, being sent, sent, or failed to send. A message once
// sent goes on being sent when the form is closed: the request is not bound
// to the model, which only hears the outcome while it still exists. The HTTP
// client must outlive every request.
class SupportSheetModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings screen makes the support form.")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY textChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY textChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY textChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(QString attachedText READ attachedText CONSTANT)
    Q_PROPERTY(QString orEmailText READ orEmailText CONSTANT)
    Q_PROPERTY(bool offersMail READ offersMail CONSTANT)
    Q_PROPERTY(bool reachesSupport READ reachesSupport CONSTANT)
    Q_PROPERTY(QString unavailableText READ unavailableText CONSTANT)

public:
    enum class Phase { Writing, Sending, Sent, Failed };
    Q_ENUM(Phase)
    using Launch = std::function<bool(const QString& program, const QStringList& arguments)>;
    // Delivers one message; returns once it was accepted, throws otherwise.
    using Send = std::function<concurrency::Task<void>(std::string name, std::string email, std::string message,
                                                       cloud::SupportClient::Context context)>;

    // Without `send`, messages go through the support client over `http`.
    SupportSheetModel(cloud::SupportClient::Settings settings, net::HttpClient& http,
                      std::function<cloud::SupportClient::Context()> context = {}, Launch launch = {},
                      Send send = {}, QObject* parent = nullptr);
    ~SupportSheetModel() override;

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString email() const { return m_email; }
    void setEmail(const QString& email);
    QString message() const { return m_message; }
    void setMessage(const QString& message);
    Phase phase() const { return m_phase; }
    // Two or more characters once white space is trimmed, while writing,
    // in a build that reaches support at all.
    bool canSend() const;
    QString attachedText() const;
    QString orEmailText() const;
    // The build has a mailbox that a mail link can be made for.
    bool offersMail() const;
    // The build has a support server or a mailbox; without either the sheet
    // says at once that nothing can be sent from it.
    bool reachesSupport() const;
    QString unavailableText() const;

    Q_INVOKABLE void send();
    // Opens the message as a mail; false when no mail link can be formed.
    Q_INVOKABLE bool openMail();
    Q_INVOKABLE void emailInstead();
    Q_INVOKABLE void tryAgain();

    // The latest send, finished or not (none before the first); it outlives
    // the model.
    const concurrency::TaskHandle& lastSend() const { return m_lastSend; }

signals:
    void textChanged();
    void phaseChanged();
    void canSendChanged();

private:
    static concurrency::Task<void> sending(QPointer<SupportSheetModel> sheet, Send send, std::string name,
                                           std::string email, std::string message,
                                           cloud::SupportClient::Context context);
    void setPhase(Phase phase);

    cloud::SupportClient::Settings m_settings;
    std::function<cloud::SupportClient::Context()> m_context;
    Launch m_launch;
    Send m_send;
    QString m_name, m_email, m_message;
    Phase m_phase = Phase::Writing;
    cloud::SupportClient::Context m_shownContext;
    concurrency::TaskHandle m_lastSend;
};

}  // namespace quillo::settings
