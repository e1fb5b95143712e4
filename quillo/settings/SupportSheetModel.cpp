/*
 * Runs the support form: three text fields, a phase, and a send that can outlive the form. While
 * the phase is Writing, a long enough message and a way to reach support make canSend true; send()
 * then moves to Sending and detaches a task with its own copies of the text. The outcome returns
 * on the main executor as Sent or Failed, and tryAgain() or emailInstead() leads back to Writing
 * with the text kept.
 */
#include "quillo/settings/SupportSheetModel.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <QProcess>

namespace quillo::settings {

namespace {

// The support client's send over a copy of the settings that lives as long
// as the request.
concurrency::Task<void> deliver(cloud::SupportClient::Settings settings, net::HttpClient& http, std::string name,
                                std::string email, std::string message, cloud::SupportClient::Context context)
{
    co_await cloud::SupportClient::send(settings, http, std::move(name), std::move(email), std::move(message),
                                        std::move(context));
}

}  // namespace

SupportSheetModel::SupportSheetModel(cloud::SupportClient::Settings settings, net::HttpClient& http,
                                     std::function<cloud::SupportClient::Context()> context, Launch launch,
                                     Send send, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_context(std::move(context)), m_launch(std::move(launch)),
      m_send(std::move(send))
{
    // The default send copies the settings instead of capturing this, so it does not need the
    // sheet. The HTTP client is only referenced and must outlive every request started here.
    if (!m_send)
        m_send = [settings = m_settings, &http](std::string name, std::string email, std::string message,
                                                cloud::SupportClient::Context machine) {
            return deliver(settings, http, std::move(name), std::move(email), std::move(message), std::move(machine));
        };
    if (!m_context)
        m_context = [] { return cloud::SupportClient::Context::current(); };
    if (!m_launch)
        m_launch = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    // Has to follow the defaults above, since calling an empty std::function throws. This copy
    // serves the displayed text and the mail check; send() and openMail() ask for a fresh context.
    m_shownContext = m_context();
}

SupportSheetModel::~SupportSheetModel() = default;

void SupportSheetModel::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit textChanged();
}

void SupportSheetModel::setEmail(const QString& email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit textChanged();
}

void SupportSheetModel::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    // Read before the text changes so that only a flip is signalled: "o" to "ok" emits
    // canSendChanged, "ok" to "okay" does not.
    const bool could = canSend();
    m_message = message;
    emit textChanged();
    if (canSend() != could)
        emit canSendChanged();
}

bool SupportSheetModel::canSend() const
{
    if (m_phase != Phase::Writing || !reachesSupport())
        return false;
    std::string trimmed = m_message.toStdString();
    const auto u32 = foundation::unicode::decodeUtf8(trimmed);
    // Trims by narrowing the half-open range [first, last) over code points; a message of only
    // white space ends with first equal to last and counts as zero.
    std::size_t first = 0, last = u32.size();
    while (first < last && foundation::unicode::isWhitespaceOrNewline(u32[first]))
        ++first;
    while (last > first && foundation::unicode::isWhitespaceOrNewline(u32[last - 1]))
        --last;
    // Counts whole characters as a reader sees them, so a letter with a combining accent is one. "
    // a " gives 1 and is refused, " ok " gives 2 and passes.
    return foundation::unicode::graphemeCount(
               foundation::unicode::encodeUtf8(std::u32string_view(u32).substr(first, last - first)))
           >= 2;
}

QString SupportSheetModel::attachedText() const
{
    return QString::fromStdString(foundation::format(
        foundation::localized("support.sheet.attached", "Attached automatically: %@"), m_shownContext.summary()));
}

QString SupportSheetModel::orEmailText() const
{
    return QString::fromStdString(
        foundation::format(foundation::localized("support.sheet.orEmail", "Or email %@"), m_settings.mailbox));
}

bool SupportSheetModel::offersMail() const
{
    // Builds a link with an empty message merely to learn whether the settings allow one.
    return cloud::SupportClient::mailtoURL(m_settings, {}, m_shownContext).has_value();
}

bool SupportSheetModel::reachesSupport() const { return m_settings.isConfigured() || offersMail(); }

QString SupportSheetModel::unavailableText() const
{
    return QString::fromStdString(foundation::localized(
        "support.sheet.unavailable",
        "Messages can't be sent from this build of Quillo: it has no support server or mailbox set up."));
}

void SupportSheetModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    // canSend depends on the phase too, so leaving or re-entering Writing may flip it without any
    // edit.
    const bool could = canSend();
    m_phase = phase;
    emit phaseChanged();
    if (canSend() != could)
        emit canSendChanged();
}

void SupportSheetModel::send()
{
    // Also stops a second send while one is running, because canSend requires Writing.
    if (!canSend())
        return;
    // Set before the task starts, so that even a send that ends at once has its result applied
    // after Sending.
    setPhase(Phase::Sending);
    // The text and context are copied at this moment; edits made during the send do not reach the
    // request.
    m_lastSend = concurrency::detach(sending(QPointer<SupportSheetModel>(this), m_send, m_name.toStdString(),
                                             m_email.toStdString(), m_message.toStdString(), m_context()),
                                     &concurrency::MainExecutor::shared());
}

concurrency::Task<void> SupportSheetModel::sending(QPointer<SupportSheetModel> sheet, Send send, std::string name,
                                                   std::string email, std::string message,
                                                   cloud::SupportClient::Context context)
{
    bool sent = false;
    try {
        co_await send(std::move(name), std::move(email), std::move(message), std::move(context));
        sent = true;
    } catch (const concurrency::CancellationError&) {
        // Must stand before the catch-all, or a cancelled send would be shown as Failed.
        // Rethrowing skips the phase change below.
        throw;
    } catch (...) {
        // Every failure reads the same to the user.
    }
    // The send may finish on another thread, so the switch comes before the QPointer is tested and
    // the sheet touched. It stands outside the handlers because co_await is not allowed in a catch
    // block; the flag carries the outcome here.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    if (sheet)
        sheet->setPhase(sent ? Phase::Sent : Phase::Failed);
}

bool SupportSheetModel::openMail()
{
    const auto link = cloud::SupportClient::mailtoURL(m_settings, m_message.toStdString(), m_context());
    if (!link)
        return false;
    // The whole link travels as one argument, so no shell interprets the message text inside it.
    return m_launch(QStringLiteral("xdg-email"), {QString::fromStdString(*link)});
}

void SupportSheetModel::emailInstead()
{
    openMail();
    // Happens whether or not a mail program was started, so the message can be edited and sent
    // again.
    setPhase(Phase::Writing);
}

void SupportSheetModel::tryAgain() { setPhase(Phase::Writing); }

}  // namespace quillo::settings
