/*
 * Turns one classified code into the strings a QML sheet binds to and carries out the action that
 * suits it. The payload is classified once in the constructor, and the titles, symbols and action
 * switch on that stored kind, so a new kind needs a case in each switch. What goes to the
 * clipboard or to an outside opener passes through CaptureFeedback. The copied flag is the only
 * state that changes, and it only goes from false to true.
 */
#include "quillo/camera/CodeResultModel.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/design/QtStrings.h"

#include "platform/foundation/Localized.h"

#include <QUrl>

#include <algorithm>

namespace quillo::camera {

using design::toQString;
using Kind = CodeContent::Kind;

// Classifies m_payload, not the parameter, which has been moved from by then. This relies on
// m_payload being declared before m_content, since members are initialised in declaration order.
CodeResultModel::CodeResultModel(std::string payload, std::string symbology, std::function<void()> onDismiss,
                                 bool didCopy, QObject* parent)
    : QObject(parent), m_payload(std::move(payload)), m_symbology(std::move(symbology)),
      m_content(classifyCode(m_payload)), m_onDismiss(std::move(onDismiss)), m_didCopy(didCopy)
{
}

// These names are plain identifiers for the view to compare with, so they are not localised,
// unlike the titles below.
QString CodeResultModel::kindName() const
{
    switch (m_content.kind) {
    case Kind::link: return QStringLiteral("link");
    case Kind::wifi: return QStringLiteral("wifi");
    case Kind::phone: return QStringLiteral("phone");
    case Kind::email: return QStringLiteral("email");
    case Kind::contact: return QStringLiteral("contact");
    case Kind::text: return QStringLiteral("text");
    }
    return {};
}

QString CodeResultModel::kindTitle() const
{
    switch (m_content.kind) {
    case Kind::link: return toQString(foundation::localized("codeResult.kindLink", "Link"));
    case Kind::wifi: return toQString(foundation::localized("codeResult.kindWifi", "Wi-Fi network"));
    case Kind::phone: return toQString(foundation::localized("codeResult.kindPhone", "Phone number"));
    case Kind::email: return toQString(foundation::localized("codeResult.kindEmail", "Email address"));
    case Kind::contact: return toQString(foundation::localized("codeResult.kindContact", "Contact"));
    case Kind::text: return toQString(foundation::localized("codeResult.kindText", "Text"));
    }
    return {};
}

QString CodeResultModel::kindSymbol() const
{
    switch (m_content.kind) {
    case Kind::link: return QStringLiteral("link");
    case Kind::wifi: return QStringLiteral("wifi");
    case Kind::phone: return QStringLiteral("phone");
    case Kind::email: return QStringLiteral("envelope");
    case Kind::contact: return QStringLiteral("person.crop.circle");
    case Kind::text: return QStringLiteral("text.alignleft");
    }
    return {};
}

QString CodeResultModel::symbologyText() const { return toQString(m_symbology).toUpper(); }
QString CodeResultModel::payloadText() const { return toQString(m_payload); }

QString CodeResultModel::networkLine() const
{
    if (m_content.kind != Kind::wifi)
        return {};
    return toQString(foundation::localized("Network: ", "Network: ") + m_content.value);
}

QString CodeResultModel::wifiNote() const
{
    if (m_content.kind != Kind::wifi)
        return {};
    constexpr std::string_view note =
        "Quillo cannot join a network. Copy the password, then pick the network in your system's settings.";
    return toQString(foundation::localized(note, note));
}

QString CodeResultModel::actionTitle() const
{
    switch (m_content.kind) {
    case Kind::link: return toQString(foundation::localized("codeResult.openLink", "Open link"));
    case Kind::wifi:
        // A network without a password has nothing to copy, so the title is empty and the view
        // shows no button. actionSymbol makes the same test and has to stay in step.
        return m_content.password ? toQString(foundation::localized("codeResult.copyPassword", "Copy password")) : QString();
    case Kind::phone:
        return toQString(foundation::localized("codeResult.callNumber", "Call " + m_content.value));
    case Kind::email:
        return toQString(foundation::localized("codeResult.emailAddress", "Email " + m_content.value));
    case Kind::contact:
    case Kind::text: return {};
    }
    return {};
}

QString CodeResultModel::actionSymbol() const
{
    switch (m_content.kind) {
    case Kind::link: return QStringLiteral("safari");
    case Kind::wifi: return m_content.password ? QStringLiteral("key") : QString();
    case Kind::phone: return QStringLiteral("phone");
    case Kind::email: return QStringLiteral("envelope");
    case Kind::contact:
    case Kind::text: return {};
    }
    return {};
}

QString CodeResultModel::copyTitle() const
{
    return m_didCopy ? toQString(foundation::localized("codeResult.copied", "Copied"))
                     : toQString(foundation::localized("codeResult.copy", "Copy"));
}

QString CodeResultModel::copySymbol() const
{
    return m_didCopy ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

// Does nothing for the kinds whose actionTitle is empty, so a call without a visible button has no
// effect.
void CodeResultModel::performAction()
{
    switch (m_content.kind) {
    // The link goes out as it stands, since classifyCode has already checked its scheme and host.
    // Phone and email values had no such check and are parsed by open() first.
    case Kind::link: CaptureFeedback::shared().open(m_content.value); break;
    case Kind::wifi:
        if (m_content.password)
            copy(*m_content.password);
        break;
    case Kind::phone: open("tel:", m_content.value); break;
    case Kind::email: open("mailto:", mailAddress(m_content.value)); break;
    case Kind::contact:
    case Kind::text: break;
    }
}

void CodeResultModel::copyPayload() { copy(m_payload); }

// didCopyChanged is sent for the first copy only, while the haptic plays on each one. Copying the
// password sets the same flag as copying the payload, so either one changes the copy button to its
// copied state.
void CodeResultModel::copy(const std::string& text)
{
    CaptureFeedback::shared().copy(text);
    if (!m_didCopy) {
        m_didCopy = true;
        emit didCopyChanged();
    }
    CaptureFeedback::shared().play(Haptic::success);
}

void CodeResultModel::open(const std::string& prefix, const std::string& value)
{
    // The prefix is joined before parsing, so the whole text is judged as one URL. Strict mode
    // rejects malformed input instead of repairing it, and a rejected value ends here without a
    // message.
    const QUrl url(toQString(prefix + value), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    // The encoded form is handed over, so characters outside ASCII leave as percent escapes.
    CaptureFeedback::shared().open(url.toString(QUrl::FullyEncoded).toStdString());
}

void CodeResultModel::finish()
{
    // The callback may be empty, and calling an empty std::function throws. The closed signal is
    // sent either way.
    if (m_onDismiss)
        m_onDismiss();
    emit closed();
}

}  // namespace quillo::camera
