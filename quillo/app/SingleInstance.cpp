/*
 * Lets one process per user and library home act as the app and has later starts pass it their
 * request. A start calls claim, which tries to listen on the socket and otherwise sends one line
 * of text over it, trying again if the other side vanishes. In the listening process, accept
 * checks who is calling, gathers the line, answers it and emits received. Both sides share encode
 * and decode, so a change to the line format has to be made in the two together.
 */
#include "quillo/app/SingleInstance.h"

#include "platform/foundation/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace quillo::app {

namespace {

const foundation::Logger& instanceLog()
{
    static const foundation::Logger logger("SingleInstance");
    return logger;
}

// The peer's user, from the kernel; nothing when it cannot tell.
std::optional<uid_t> peerUser(qintptr descriptor)
{
    // SO_PEERCRED gives the credentials the kernel recorded for the connection, not anything the
    // peer wrote.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

}  // namespace

QString SingleInstance::serverName()
{
    QString home = qEnvironmentVariable("QUILLO_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share/quillo");
    // Cleaning the path first makes "/a/b/" and "/a/b" yield one name. Sixteen hex digits, 64 bits
    // of the hash, keep the name short, since the path of a Unix socket has a tight length limit.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(home).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The temporary folder may be shared between users, so the user id in the file name keeps
    // their sockets apart.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/quillo-%1-%2.socket").arg(getuid()).arg(QString::fromLatin1(digest));
}

QByteArray SingleInstance::encode(const Message& message)
{
    switch (message.kind) {
    case Message::Kind::activate: return QByteArrayLiteral("activate\n");
    case Message::Kind::openURL: return "open " + message.link.toUtf8() + '\n';
    case Message::Kind::shortcut: return "shortcut " + message.link.toUtf8() + '\n';
    }
    return {};
}

std::optional<SingleInstance::Message> SingleInstance::decode(const QByteArray& bytes)
{
    // The limit counts the closing newline too.
    if (bytes.size() > kMaxMessageBytes || !bytes.endsWith('\n'))
        return std::nullopt;
    const QByteArray line = bytes.left(bytes.size() - 1);
    // One message is exactly one line: "open a\nb\n" is refused, not cut at the first newline.
    if (line.contains('\n') || line.contains('\0'))
        return std::nullopt;
    if (line == "activate")
        return Message{Message::Kind::activate, {}};
    // Skips the five characters of "open ", so "open abc\n" gives the link "abc" and "open \n" an
    // empty link. The link itself is not checked here.
    if (line.startsWith("open "))
        return Message{Message::Kind::openURL, QString::fromUtf8(line.mid(5))};
    if (line.startsWith("shortcut "))
        return Message{Message::Kind::shortcut, QString::fromUtf8(line.mid(9))};
    return std::nullopt;
}

SingleInstance::Delivery SingleInstance::sendToRunning(const QString& name, const Message& message,
                                                      int connectTimeoutMs, int answerTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    // Only a timeout counts as silent, which ends claim; other connection errors count as gone,
    // which lets claim try to take the name.
    if (!socket.waitForConnected(connectTimeoutMs))
        return socket.error() == QLocalSocket::SocketTimeoutError ? Delivery::silent : Delivery::gone;
    // A connection closed before the answer came: the app ended.
    const auto lost = [&] { return socket.state() != QLocalSocket::ConnectedState; };
    socket.write(encode(message));
    if (!socket.waitForBytesWritten(answerTimeoutMs))
        return lost() ? Delivery::gone : Delivery::silent;
    // The app answers once it took the message.
    if (!socket.waitForReadyRead(answerTimeoutMs))
        return lost() ? Delivery::gone : Delivery::silent;
    // An answer of "refused" counts as silent, so claim does not send the same message again.
    return socket.readAll().startsWith("ok") ? Delivery::taken : Delivery::silent;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::listen(const QString& name)
{
    // Qt moves a new socket over an old one, so ask first: an app that
    // answers owns the name; a socket file nobody answers on is stale.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) {
        // The running app sees this probe as a connection that closes without a message; accept's
        // disconnected handler disposes of it.
        probe.abort();
        return false;
    }
    // Only a socket that refuses (or a name with no socket) is stale; one
    // that kept us waiting belongs to a live app with a full queue.
    const auto error = probe.error();
    if (error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError)
        return false;
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

// Each round first tries to become the app, then to hand over. Only gone leads to another round,
// and the time is checked just after such a round, so even a patience of 0 allows one full try and
// a round under way can run past the limit.
SingleInstance::Claim SingleInstance::claim(const QString& name, const Message& message, int patienceMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (listen(name))
            return Claim::listening;
        switch (sendToRunning(name, message)) {
        case Delivery::taken: return Claim::handedOver;
        case Delivery::silent: return Claim::noAnswer;
        case Delivery::gone: break;
        }
        if (waited.elapsed() >= patienceMs)
            return Claim::noAnswer;
        // Blocks the calling thread for a moment, to give the ending app time to let go of its
        // socket.
        QThread::msleep(50);
    }
}

void SingleInstance::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // returns null.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const auto user = peerUser(socket->socketDescriptor());
        if (!user || *user != getuid()) {
            instanceLog().warning("refused a connection from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A line may arrive in pieces. What has come so far is kept as a property of its socket,
        // so connections do not mix and the text goes away with the socket.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
            // Checked before looking for the newline, so a line that never ends cannot grow the
            // buffer without bound.
            if (buffered.size() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            if (!buffered.contains('\n')) {
                socket->setProperty("buffered", buffered);
                return;
            }
            // Only the first line counts; bytes after its newline are ignored.
            const auto message = decode(buffered.left(buffered.indexOf('\n') + 1));
            // The answer goes out before received is emitted, so the other process need not wait
            // for whatever the receivers do.
            socket->write(message ? "ok\n" : "refused\n");
            socket->flush();
            socket->disconnectFromServer();
            if (message)
                emit received(*message);
        });
    }
}

}  // namespace quillo::app
