/*
 * Asks the user's mail program for a new message by starting xdg-email, and opens the file's
 * folder instead when that program is not known to take attachments. compose finds the program,
 * names the default mailto: handler, decides from that name whether to attach, then launches.
 * Process start, PATH lookup and handler query are three replaceable functions, so nothing else
 * here touches the system except one check of the file on disk.
 */
#include "quillo/kit/arrival/MailHandoff.h"

#include <QProcess>
#include <QStandardPaths>

namespace quillo::kit {

namespace {

QString queryDefaultMailClient()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/mailto")});
    // Blocks the caller for up to three seconds. A program that cannot be started also ends here,
    // so a missing xdg-mime gives the same empty name as no handler.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

}  // namespace

// Each empty function is replaced on its own, so a caller can pass one and keep the system's other
// two.
DesktopMailHandoff::DesktopMailHandoff(Launch launch, FindProgram find, DefaultMailClient client)
    : m_launch(launch ? std::move(launch)
                      : Launch([](const QString& program, const QStringList& arguments) {
                            return QProcess::startDetached(program, arguments);
                        })),
      m_find(find ? std::move(find)
                  : FindProgram([](const QString& program) { return QStandardPaths::findExecutable(program); })),
      m_client(client ? std::move(client) : DefaultMailClient(queryDefaultMailClient))
{
}

bool DesktopMailHandoff::takesAttachments(const QString& desktopEntry)
{
    // The programs xdg-email passes an attachment to on its own command line
    // (Thunderbird and its Debian build, KMail) or through the mailto: link
    // they understand (Evolution, Claws Mail).
    const QString entry = desktopEntry.toLower();
    // A substring match on the lowered name, so a prefixed entry such as
    // "org.gnome.Evolution.desktop" still counts.
    for (const char* client : {"thunderbird", "icedove", "evolution", "kmail", "claws-mail"})
        if (entry.contains(QLatin1String(client)))
            return true;
    return false;
}

bool DesktopMailHandoff::canSendMail() { return !m_find(QStringLiteral("xdg-email")).isEmpty(); }

MailHandoff::Outcome DesktopMailHandoff::compose(const std::string& subject, const std::filesystem::path& attachment)
{
    const QString program = m_find(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return Outcome::failed;
    const QString file = QString::fromStdString(attachment.string());
    // An empty handler name matches no client, so an unknown mail program takes the folder route,
    // as does a path that is no regular file.
    const bool attaches = takesAttachments(m_client()) && std::filesystem::is_regular_file(attachment);
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), QString::fromStdString(subject)};
    if (attaches)
        arguments << QStringLiteral("--attach") << file;
    if (!m_launch(program, arguments))
        return Outcome::failed;
    // Says that xdg-email was started with the file, not that the message was sent.
    if (attaches)
        return Outcome::attached;
    const QString opener = m_find(QStringLiteral("xdg-open"));
    const QString folder = QString::fromStdString(attachment.parent_path().string());
    if (opener.isEmpty() || !m_launch(opener, {folder}))
        return Outcome::failed;
    return Outcome::folderOpened;
}

}  // namespace quillo::kit
