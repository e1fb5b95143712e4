#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>

namespace quillo::kit {

// Writing a message with a document attached. On this desktop there is no
// composer inside the app: the message opens in the user's own mail program.
class MailHandoff {
public:
    enum class Outcome { attached, folderOpened, failed };

    virtual ~MailHandoff() = default;
    // Whether a mail program can be asked at all.
    virtual bool canSendMail() = 0;
    // A new message with the subject and, where the mail program takes one,
    // the file attached; otherwise the message without it and the file's
    // folder opened beside it, so the file can be dragged in.
    virtual Outcome compose(const std::string& subject, const std::filesystem::path& attachment) = 0;
};

// The hand-off through xdg-email (a mailto: link), with the program and every
// value passed as separate arguments, never through a shell. Only the mail
// programs that xdg-email hands an attachment to get one: the others would
// drop it without a word.
class DesktopMailHandoff final : public MailHandoff {
public:
    // Starts a program detached; false when it could not be started.
    using Launch = std::function<bool(const QString& program, const QStringList& arguments)>;
    // The full path of a program on PATH, empty when there is none.
    using FindProgram = std::function<QString(const QString& program)>;
    // The desktop entry of the default mailto: handler ("thunderbird.desktop"),
    // empty when none is set.
    using DefaultMailClient = std::function<QString()>;

    // Empty functions take the system's own.
    explicit DesktopMailHandoff(Launch launch = {}, FindProgram find = {}, DefaultMailClient client = {});

    bool canSendMail() override;
    Outcome compose(const std::string& subject, const std::filesystem::path& attachment) override;

    // Whether xdg-email attaches files for this handler.
    static bool takesAttachments(const QString& desktopEntry);

private:
    Launch m_launch;
    FindProgram m_find;
    DefaultMailClient m_client;
};

}  // namespace quillo::kit
