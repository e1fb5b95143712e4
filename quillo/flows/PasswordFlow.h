#pragma once

#include "quillo/design/ErrorText.h"
#include "quillo/flows/ToolFlow.h"
#include "quillo/pdf/engine/DocumentPermissions.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <string>
#include <string_view>

namespace quillo::flows {

// What stops a lock before any file is opened.
enum class PasswordError { tooShort, mismatch };
design::ErrorTexts errorTexts(PasswordError error);

// How hard a password looks, as advice only: 1 below eight characters
// (user-perceived ones), 2 without a decimal digit of any script, 3 without
// a symbol (a scalar that is no letter, mark or number: spaces, punctuation
// and emoji count), 4 with both.
// The colour the view gives the strength meter.
enum class StrengthTone { danger, warning, success };
struct PasswordStrength {
    int level = 1;
    std::string text;
    StrengthTone tone = StrengthTone::danger;
    friend bool operator==(const PasswordStrength&, const PasswordStrength&) = default;
};
PasswordStrength passwordStrength(std::string_view password);

// The switches as the permissions a reader is granted; content
// accessibility is always among them.
pdf::DocumentPermissions readerPermissions(bool printing, bool copying, bool changes);

// Password protection on the generic flow: a password typed twice, what a
// reader may do, and an encrypted copy (AES-256) saved as a new document.
// Its owner password is never the typed one: the engine draws a random one,
// so that whoever can open the file cannot also lift its permissions. The
// engine notes the protection itself. Main thread only.
class PasswordFlow final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The flow host makes the password flow.")
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    Q_PROPERTY(QString password READ passwordText WRITE setPasswordText NOTIFY passwordChanged)
    Q_PROPERTY(QString confirmation READ confirmationText WRITE setConfirmationText NOTIFY confirmationChanged)
    Q_PROPERTY(bool isRevealed READ isRevealed WRITE setRevealed NOTIFY isRevealedChanged)
    Q_PROPERTY(bool allowsPrinting READ allowsPrinting WRITE setAllowsPrinting NOTIFY permissionsChanged)
    Q_PROPERTY(bool allowsCopying READ allowsCopying WRITE setAllowsCopying NOTIFY permissionsChanged)
    Q_PROPERTY(bool allowsChanges READ allowsChanges WRITE setAllowsChanges NOTIFY permissionsChanged)
    Q_PROPERTY(int strengthLevel READ strengthLevel NOTIFY passwordChanged)
    Q_PROPERTY(QString strengthText READ strengthText NOTIFY passwordChanged)
    Q_PROPERTY(Tone strengthTone READ strengthTone NOTIFY passwordChanged)
    Q_PROPERTY(Confirmation confirmationState READ confirmationState NOTIFY confirmationStateChanged)

public:
    // Nothing typed into the confirmation yet, or whether it is the password.
    enum Confirmation { Unconfirmed, Matches, Differs };
    Q_ENUM(Confirmation)
    // StrengthTone, case for case.
    enum Tone { Danger, Warning, Success };
    Q_ENUM(Tone)

    static constexpr std::size_t kMinimumLength = 4;

    explicit PasswordFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~PasswordFlow() override;

    ToolFlow& flow() const { return *m_flow; }
    const std::string& password() const { return m_password; }
    void setPassword(std::string password);
    const std::string& confirmation() const { return m_confirmation; }
    void setConfirmation(std::string confirmation);
    pdf::DocumentPermissions permissions() const;

    // Checks the fields (length first, then the match), then writes the
    // encrypted copy of the document under the result name.
    concurrency::Task<std::vector<std::filesystem::path>> lock(storage::StoredDocument document, std::string name);

    QObject* flowObject() const { return m_flow; }
    QString passwordText() const { return QString::fromStdString(m_password); }
    void setPasswordText(const QString& text) { setPassword(text.toStdString()); }
    QString confirmationText() const { return QString::fromStdString(m_confirmation); }
    void setConfirmationText(const QString& text) { setConfirmation(text.toStdString()); }
    bool isRevealed() const { return m_revealed; }
    void setRevealed(bool revealed);
    bool allowsPrinting() const { return m_printing; }
    void setAllowsPrinting(bool allows);
    bool allowsCopying() const { return m_copying; }
    void setAllowsCopying(bool allows);
    bool allowsChanges() const { return m_changes; }
    void setAllowsChanges(bool allows);
    int strengthLevel() const { return passwordStrength(m_password).level; }
    QString strengthText() const { return QString::fromStdString(passwordStrength(m_password).text); }
    Tone strengthTone() const { return static_cast<Tone>(passwordStrength(m_password).tone); }
    Confirmation confirmationState() const;

signals:
    void passwordChanged();
    void confirmationChanged();
    void confirmationStateChanged();
    void isRevealedChanged();
    void permissionsChanged();

private:
    void setSwitch(bool& field, bool value);

    ToolFlow::Services m_services;
    ToolFlow* m_flow = nullptr;
    std::string m_password;
    std::string m_confirmation;
    bool m_revealed = false;
    bool m_printing = true;
    bool m_copying = false;
    bool m_changes = false;
};

}  // namespace quillo::flows
