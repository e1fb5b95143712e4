#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace quillo::app {

// One running app per user and library home. The first start listens on a
// local socket that only its user can open; a later start hands its link (or
// nothing, to bring the window forward) to it and exits. Peers of another
// user are refused, messages are bounded, and what arrives is only ever
// parsed as a link.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // What one start asks of the running app.
    struct Message {
        enum class Kind { activate, openURL, shortcut };
        Kind kind = Kind::activate;
        QString link;
    };

    static constexpr qsizetype kMaxMessageBytes = 8 * 1024;

    // The socket of this user's app for the library home (QUILLO_HOME or the default).
    static QString serverName();

    // How handing a message to the running app ended.
    enum class Delivery {
        taken,    // it answered that it took the message
        gone,     // nobody listens any more, or the app ended before it answered
        silent,   // an app holds the socket but did not answer in time, or refused
    };
    // Hands `message` to a running app. An app that accepted the connection
    // is alive but may still be loading its window, which keeps it from
    // reading: it is given `answerTimeoutMs` to answer.
    static Delivery sendToRunning(const QString& name, const Message& message, int connectTimeoutMs = 2000,
                                  int answerTimeoutMs = 30000);

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Listens under `name`, replacing a socket that nobody listens on any
    // more. False when another app holds it (also one too busy to take the
    // connection at once).
    bool listen(const QString& name);

    // What one start comes to.
    enum class Claim {
        listening,   // this process is the app now
        handedOver,  // the running app took the message
        noAnswer,    // an app holds the socket and does not answer
    };
    // Listens under `name`, else hands `message` to the app there. An app
    // that ends before it answers (one going down after a crash, whose
    // socket still takes connections for a moment) gives way: its place is
    // taken, for as long as `patienceMs` lasts.
    Claim claim(const QString& name, const Message& message, int patienceMs = 10000);

    static QByteArray encode(const Message& message);
    // Nothing for a message of the wrong form.
    static std::optional<Message> decode(const QByteArray& bytes);

signals:
    void received(const quillo::app::SingleInstance::Message& message);

private:
    void accept();

    QLocalServer* m_server = nullptr;
};

}  // namespace quillo::app
