/*
 * Stands between a LocalShareServer and the Qt view: it exposes the server's state as properties
 * and row models, and passes the view's actions on to the server and its job queue. Each server
 * change comes in through serverChanged(), which rebuilds the rows and compares the other values
 * with those last announced, so that signals go out only for real differences. The server is
 * started by the first appearance and stopped when the view disappears or the app goes to the
 * background. A job opened in the editor is remembered by its id, so that closing the editor can
 * lead to the question whether to send the document back.
 */
#include "quillo/share/NetworkShareScreen.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"
#include "quillo/design/QtStrings.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/share/NetworkSharePicker.h"
#include "quillo/share/ShareSelection.h"

#include <set>

namespace quillo::share {

using concurrency::Task;
using design::toQString;
using Kind = LocalShareServer::State::Kind;

namespace {

QString optionalText(const std::optional<std::string>& text) { return text ? toQString(*text) : QString(); }

}  // namespace

std::string groupedCode(std::string_view code)
{
    std::string grouped;
    // Steps through the code in threes: "123456" becomes "123 456". substr() stops at the end, so
    // seven digits would give "123 456 7", and an empty code gives an empty string.
    for (std::size_t i = 0; i < code.size(); i += 3) {
        if (i > 0)
            grouped += ' ';
        grouped += code.substr(i, 3);
    }
    return grouped;
}

NetworkShareScreen::NetworkShareScreen(Services services, std::vector<storage::StoredDocument> initial,
                                       QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_initial(std::move(initial)),
      m_server(std::make_unique<LocalShareServer>(m_services.server)),
      m_offered({"id", "relativePath", "name", "detail"}),
      m_received({"id", "name", "size"}),
      m_waitingJobs({"id", "title", "sourceName", "instruction", "symbol"}),
      m_lastState(m_server->state()),
      m_lastCode(m_server->pairing().code)
{
    // The last state and code were taken from the server above, so the first call does not
    // announce values that have not changed. Nothing is offered or started before appear().
    m_server->onChange = [this] { serverChanged(); };
}

NetworkShareScreen::~NetworkShareScreen()
{
    // The callbacks go first: stop() changes the server's state, and a call to serverChanged()
    // would then emit signals from an object that is being destroyed.
    m_server->onChange = nullptr;
    m_server->onDocumentsImported = nullptr;
    m_server->stop();
}

// ---- what the view reads ----

NetworkShareScreen::State NetworkShareScreen::state() const
{
    // A stopped server is shown as Starting too, since the view has no state for idle. Without a
    // default label, compilers can warn when a new Kind is not handled.
    switch (m_server->state().kind) {
    case Kind::running: return State::Running;
    case Kind::failed: return State::Failed;
    case Kind::idle:
    case Kind::starting: break;
    }
    return State::Starting;
}

QString NetworkShareScreen::failureMessage() const { return toQString(m_server->state().message); }

QString NetworkShareScreen::groupedCodeText() const { return toQString(groupedCode(m_server->pairing().code)); }

QString NetworkShareScreen::spokenCode() const
{
    // "123456" becomes "1 2 3 4 5 6", which speech output reads digit by digit instead of as one
    // large number.
    QStringList digits;
    for (const QChar c : toQString(m_server->pairing().code))
        digits << QString(c);
    return digits.join(QLatin1Char(' '));
}

QString NetworkShareScreen::displayURL() const { return optionalText(m_server->displayURL()); }
QString NetworkShareScreen::localNetworkURL() const { return optionalText(m_server->localNetworkURL()); }
// Empty once the attempts are used up, so the view has no pairing link to draw while locked.
QString NetworkShareScreen::qrText() const { return isLocked() ? QString() : optionalText(m_server->pairingURL()); }

bool NetworkShareScreen::isLocked() const
{
    // Failed attempts lock only an unpaired screen; with a browser paired, the count has no effect
    // here.
    return !isPaired() && m_server->pairing().failedAttempts >= SharePairing::kAttemptLimit;
}

QString NetworkShareScreen::editorDocumentName() const
{
    // showsEditor() has to be asked first, because m_editing is dereferenced without a check of
    // its own.
    return showsEditor() ? toQString(m_editing->document->name) : QString();
}

QString NetworkShareScreen::editorTool() const
{
    return showsEditor() ? toQString(navigation::rawValue(m_editing->tool)) : QString();
}

QString NetworkShareScreen::sendBackMessage() const
{
    if (!m_readyToSend)
        return QString();
    // For a signature job on "Lease.pdf" the English text is "Lease.pdf has been signed. Send it
    // to the other device now?"; every other operation says "changed".
    const std::string word = m_readyToSend->operation == ShareJobQueue::Operation::signature
                                 ? foundation::localized("networkShare.wordSigned", "signed")
                                 : foundation::localized("networkShare.wordChanged", "changed");
    return toQString(foundation::localizedFormat("networkShare.sendBackMessageFormat",
                                                 "%@ has been %@. Send it to the other device now?",
                                                 m_readyToSend->sourceName, word));
}

void NetworkShareScreen::serverChanged()
{
    const auto& state = m_server->state();
    if (!(state == m_lastState)) {
        // Stored before the signal, here and below, so that a slot which leads back into this
        // method finds nothing new to announce.
        m_lastState = state;
        emit stateChanged();
    }
    const auto display = m_server->displayURL();
    const auto local = m_server->localNetworkURL();
    // The two addresses can change apart: the local one exists only while the service is
    // advertised, which may come after the server is running.
    const bool addresses = display != m_lastDisplayURL || local != m_lastLocalURL;
    if (addresses) {
        m_lastDisplayURL = display;
        m_lastLocalURL = local;
        emit addressesChanged();
    }
    // A new address counts as a pairing change as well, because the QR text is built from the
    // display URL and the code.
    if (addresses || m_server->pairing().code != m_lastCode || m_server->isPaired() != m_lastPaired ||
        isLocked() != m_lastLocked) {
        m_lastCode = m_server->pairing().code;
        m_lastPaired = m_server->isPaired();
        m_lastLocked = isLocked();
        emit pairingChanged();
    }

    // Read before the rows are replaced and compared again at the end: listsChanged() goes out
    // only if one of these answers turned over, not for every added row.
    const bool hadOffered = hasOffered(), hadReceived = hasReceived(), hadJobs = hasWaitingJobs();
    std::vector<QVariantList> offered;
    for (const auto& entry : m_server->offered()) {
        const auto& document = entry.document;
        // The values must keep the order of the names given to m_offered in the constructor. The
        // last one joins page count and size into a single detail text.
        offered.push_back({toQString(entry.id), toQString(document.relativePath), toQString(document.name),
                           toQString(sharePagesText(document.pageCount) + "  \u00B7  " +
                                     foundation::formatByteCount(document.byteCount))});
    }
    m_offered.setRows(std::move(offered));
    std::vector<QVariantList> received;
    for (const auto& file : m_server->received())
        received.push_back({toQString(file.id.text()), toQString(file.name),
                            toQString(foundation::formatByteCount(file.byteCount))});
    m_received.setRows(std::move(received));
    std::vector<QVariantList> jobs;
    for (const auto& job : m_server->jobs().jobsWaitingOnPhone()) {
        // Whatever is not a signature is worded as placing an image, matching the tool that
        // openJob() picks.
        const bool signature = job.operation == ShareJobQueue::Operation::signature;
        jobs.push_back({toQString(job.id), toQString(title(job.operation)), toQString(job.sourceName),
                        signature ? QStringLiteral("Sign it, save, then send it back")
                                  : QStringLiteral("Place the image, save, then send it back"),
                        signature ? QStringLiteral("signature") : QStringLiteral("photo.badge.plus")});
    }
    m_waitingJobs.setRows(std::move(jobs));
    if (hadOffered != hasOffered() || hadReceived != hasReceived() || hadJobs != hasWaitingJobs())
        emit listsChanged();
}

// ---- lifecycle ----

void NetworkShareScreen::appear()
{
    // Another appearance must not offer m_initial again, since the user may have chosen other
    // documents in the meantime.
    if (m_appeared)
        return;
    m_appeared = true;
    m_server->onDocumentsImported = [this] {
        // The callback is a plain function while reload() is a coroutine, so the reload runs as a
        // task of this screen.
        m_tasks.spawn(concurrency::taskFrom([this]() -> Task<void> { co_await m_services.library.reload(); }));
    };
    // Offered before the start, so the first browser to connect already finds the documents.
    m_server->offer(m_initial);
    m_server->start();
}

void NetworkShareScreen::disappear() { m_server->stop(); }

void NetworkShareScreen::enteredBackground()
{
    if (m_appeared)
        m_server->stop();
}

void NetworkShareScreen::becameActive()
{
    // Only an idle server is started again: one that is starting or running is left alone, and a
    // failed one keeps its message until retry().
    if (m_appeared && m_server->state().kind == Kind::idle)
        m_server->start();
}

void NetworkShareScreen::retry()
{
    m_server->stop();
    m_server->start();
}

void NetworkShareScreen::disconnect() { m_server->endSession(); }

// ---- documents offered ----

void NetworkShareScreen::setShowsPicker(bool shows)
{
    if (m_showsPicker == shows)
        return;
    m_showsPicker = shows;
    emit showsPickerChanged();
}

QObject* NetworkShareScreen::makePicker()
{
    // Matched by path, because that is how the picker knows documents; an offer's own id is made
    // anew each time and would mean nothing to it.
    std::set<std::string> offered;
    for (const auto& entry : m_server->offered())
        offered.insert(entry.document.relativePath);
    // The picker is created without a parent, so whoever asked for it has to own it. Its callback
    // holds this screen, which must therefore outlive it.
    return new NetworkSharePicker(m_services.server.library, std::move(offered),
                                  [this](std::vector<storage::StoredDocument> chosen) { offerChosen(std::move(chosen)); });
}

void NetworkShareScreen::offerChosen(std::vector<storage::StoredDocument> documents)
{
    m_server->offer(documents);
    setShowsPicker(false);
}

// ---- phone jobs ----

void NetworkShareScreen::openJob(const QString& id)
{
    const auto job = m_server->jobs().job(id.toStdString());
    // The queue may no longer know the job by the time its row is tapped, and a job without a
    // subject has no document to open.
    if (!job || !job->subject)
        return;
    const auto tool = job->operation == ShareJobQueue::Operation::signature ? navigation::EditorTool::signature
                                                                           : navigation::EditorTool::image;
    setEditing(navigation::EditorRequest{tool, job->subject}, job->id);
}

void NetworkShareScreen::sendBackJob(const QString& id) { m_server->jobs().sendBack(id.toStdString()); }

void NetworkShareScreen::declineJob(const QString& id) { m_server->jobs().decline(id.toStdString()); }

QObject* NetworkShareScreen::makeEditorScreen()
{
    // The view has to expect null, both when nothing is being edited and when no makeEditor was
    // supplied.
    if (!showsEditor() || !m_services.makeEditor)
        return nullptr;
    return m_services.makeEditor(*m_editing->document, m_editing->tool);
}

void NetworkShareScreen::setEditing(std::optional<navigation::EditorRequest> request, std::optional<std::string> jobID)
{
    // Set before the comparison below: two jobs can ask for the same tool on the same document,
    // and the id must move to the new job even though the request is equal.
    m_editingJobID = std::move(jobID);
    if (m_editing == request)
        return;
    m_editing = std::move(request);
    emit editingChanged();
}

void NetworkShareScreen::editorClosed()
{
    if (!m_editing)
        return;
    // The job's id is left in place on purpose, as editorDismissed() still needs it. With
    // m_editing empty, a second call returns at the top.
    m_editing.reset();
    emit editingChanged();
    editorDismissed();
}

void NetworkShareScreen::editorDismissed()
{
    if (!m_editingJobID)
        return;
    // Taken out and cleared before any check, so one editing session can raise the question at
    // most once.
    const std::string id = std::move(*m_editingJobID);
    m_editingJobID.reset();
    // The question is asked only if the job still waits on the phone and its document was changed.
    // After closing the editor without a change, the job simply stays in the list.
    auto job = m_server->jobs().job(id);
    // The browser may have cancelled it while the editor was open.
    if (!job || job->status != ShareJobQueue::Status::waitingOnPhone || !m_server->jobs().subjectChanged(id))
        return;
    // The task holds its own copy of the job, because the local one is gone before the delay ends.
    m_tasks.spawn(concurrency::taskFrom([this, job = std::move(*job)]() -> Task<void> {
        try {
            // Lets the editor's cover finish closing before the alert comes up.
            co_await m_services.server.clock.sleep(kSendBackDelay);
        } catch (const concurrency::CancellationError&) {
        }
        setReadyToSend(job);
    }));
}

void NetworkShareScreen::setReadyToSend(std::optional<ShareJobQueue::Job> job)
{
    // Jobs are compared by id alone: the same job with other details is no change, and neither is
    // clearing what is already empty.
    const auto id = [](const std::optional<ShareJobQueue::Job>& j) { return j ? std::optional(j->id) : std::nullopt; };
    if (id(m_readyToSend) == id(job))
        return;
    m_readyToSend = std::move(job);
    emit readyToSendChanged();
}

void NetworkShareScreen::confirmSendBack()
{
    if (!m_readyToSend)
        return;
    // Sent before the reset, because the id passed here belongs to m_readyToSend and would be
    // destroyed with it.
    m_server->jobs().sendBack(m_readyToSend->id);
    setReadyToSend(std::nullopt);
}

// Puts the question away without declining the job, which can still be sent later through
// sendBackJob().
void NetworkShareScreen::dismissSendBack() { setReadyToSend(std::nullopt); }

}  // namespace quillo::share
