#pragma once

#include "quillo/share/ShareRows.h"

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "platform/concurrency/Spawn.h"
#include "quillo/navigation/EditorRequest.h"
#include "quillo/share/LocalShareServer.h"
#endif

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::kit {
class LibraryListing;
}

namespace quillo::share {

class NetworkSharePicker;

// The screen from which a browser on the same network reaches the phone: it
// owns one share server for as long as it lives (stopped when it goes away,
// whatever closed it, and when the app goes to the background), and shows
// the address, QR code and code a browser needs, the paired state, the
// documents offered, the files received and the jobs waiting on the phone,
// with the actions behind them. Main thread only.
class NetworkShareScreen final : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY stateChanged)
    Q_PROPERTY(bool isPaired READ isPaired NOTIFY pairingChanged)
    // Too many wrong codes were typed: the code shown no longer works, and
    // only a new one (disconnect()) lets a browser pair.
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY pairingChanged)
    Q_PROPERTY(QString groupedCode READ groupedCodeText NOTIFY pairingChanged)
    // The code's characters joined by spaces: read out digit by digit.
    Q_PROPERTY(QString spokenCode READ spokenCode NOTIFY pairingChanged)
    Q_PROPERTY(QString displayURL READ displayURL NOTIFY addressesChanged)
    Q_PROPERTY(QString localNetworkURL READ localNetworkURL NOTIFY addressesChanged)
    // What the QR code carries, "" when there is no code to show (also
    // while locked).
    Q_PROPERTY(QString qrText READ qrText NOTIFY pairingChanged)
    // id, relativePath, name, detail
    Q_PROPERTY(quillo::share::ShareRows* offered READ offered CONSTANT)
    // id, name, size
    Q_PROPERTY(quillo::share::ShareRows* received READ received CONSTANT)
    // id, title, sourceName, instruction, symbol
    Q_PROPERTY(quillo::share::ShareRows* waitingJobs READ waitingJobs CONSTANT)
    Q_PROPERTY(bool hasOffered READ hasOffered NOTIFY listsChanged)
    Q_PROPERTY(bool hasReceived READ hasReceived NOTIFY listsChanged)
    Q_PROPERTY(bool hasWaitingJobs READ hasWaitingJobs NOTIFY listsChanged)
    Q_PROPERTY(bool showsPicker READ showsPicker WRITE setShowsPicker NOTIFY showsPickerChanged)
    Q_PROPERTY(bool showsEditor READ showsEditor NOTIFY editingChanged)
    Q_PROPERTY(QString editorDocumentName READ editorDocumentName NOTIFY editingChanged)
    // The editor tool's raw value ("signature", "image"), "" without an editor.
    Q_PROPERTY(QString editorTool READ editorTool NOTIFY editingChanged)
    Q_PROPERTY(bool showsSendBack READ showsSendBack NOTIFY readyToSendChanged)
    Q_PROPERTY(QString sendBackMessage READ sendBackMessage NOTIFY readyToSendChanged)

public:
    // The server on its way up (also while idle), running, or failed to start.
    enum class State { Starting, Running, Failed };
    Q_ENUM(State)

    // The editor over a document, opened with a tool; its owner is the caller.
    using EditorFactory = std::function<QObject*(const storage::StoredDocument&, navigation::EditorTool)>;

    struct Services {
        LocalShareServer::Config server;
        kit::LibraryListing& library;
        EditorFactory makeEditor;  // none: the cover shows no editor model
    };

    static constexpr std::chrono::milliseconds kSendBackDelay{450};

    NetworkShareScreen(Services services, std::vector<storage::StoredDocument> initial, QObject* parent = nullptr);
    // Stops the server.
    ~NetworkShareScreen() override;

    LocalShareServer& server() { return *m_server; }
    const std::optional<navigation::EditorRequest>& editing() const { return m_editing; }
    const std::optional<std::string>& editingJobID() const { return m_editingJobID; }
    const std::optional<ShareJobQueue::Job>& readyToSend() const { return m_readyToSend; }

    State state() const;
    QString failureMessage() const;
    bool isPaired() const { return m_server->isPaired(); }
    bool isLocked() const;
    QString groupedCodeText() const;
    QString spokenCode() const;
    QString displayURL() const;
    QString localNetworkURL() const;
    QString qrText() const;
    ShareRows* offered() { return &m_offered; }
    ShareRows* received() { return &m_received; }
    ShareRows* waitingJobs() { return &m_waitingJobs; }
    bool hasOffered() const { return m_offered.rowCount() > 0; }
    bool hasReceived() const { return m_received.rowCount() > 0; }
    bool hasWaitingJobs() const { return m_waitingJobs.rowCount() > 0; }
    bool showsPicker() const { return m_showsPicker; }
    void setShowsPicker(bool shows);
    bool showsEditor() const { return m_editing && m_editing->document; }
    QString editorDocumentName() const;
    QString editorTool() const;
    bool showsSendBack() const { return m_readyToSend.has_value(); }
    QString sendBackMessage() const;

    // The screen came on screen: offers the initial documents and starts the
    // server. Once per screen.
    Q_INVOKABLE void appear();
    // The screen went away: stops the server.
    Q_INVOKABLE void disappear();
    // The window went to the background: the server stops (new code, nothing offered).
    Q_INVOKABLE void enteredBackground();
    // The window is active again: an idle server starts; a failed one waits for "Try again".
    Q_INVOKABLE void becameActive();
    Q_INVOKABLE void retry();
    // Ends the session: a new code, no browser paired (also the locked code's "New Code").
    Q_INVOKABLE void disconnect();

    // The chooser over the library with the offered documents chosen; its
    // "Share" offers what it hands back and closes it. Its owner is the caller.
    Q_INVOKABLE QObject* makePicker();
    void offerChosen(std::vector<storage::StoredDocument> documents);

    Q_INVOKABLE void openJob(const QString& id);
    // The card's "Send back": at once, without the alert.
    Q_INVOKABLE void sendBackJob(const QString& id);
    Q_INVOKABLE void declineJob(const QString& id);
    // The editor screen over the job now being edited, made fresh; its owner is the caller.
    Q_INVOKABLE QObject* makeEditorScreen();
    // The editor cover went away.
    Q_INVOKABLE void editorClosed();
    // The alert's "Send back" and its "Not yet" (or any other dismissal).
    Q_INVOKABLE void confirmSendBack();
    Q_INVOKABLE void dismissSendBack();

    // The job the editor closed on, looked at again: when its document was
    // saved, the alert comes up kSendBackDelay later.
    void editorDismissed();

signals:
    void stateChanged();
    void pairingChanged();
    void addressesChanged();
    void listsChanged();
    void showsPickerChanged();
    void editingChanged();
    void readyToSendChanged();

private:
    void serverChanged();
    void setEditing(std::optional<navigation::EditorRequest> request, std::optional<std::string> jobID);
    void setReadyToSend(std::optional<ShareJobQueue::Job> job);

    Services m_services;
    std::vector<storage::StoredDocument> m_initial;
    std::unique_ptr<LocalShareServer> m_server;
    ShareRows m_offered;
    ShareRows m_received;
    ShareRows m_waitingJobs;
    // What the last change showed, so that only real changes are signalled.
    LocalShareServer::State m_lastState;
    std::string m_lastCode;
    bool m_lastPaired = false;
    bool m_lastLocked = false;
    std::optional<std::string> m_lastDisplayURL;
    std::optional<std::string> m_lastLocalURL;
    bool m_appeared = false;
    bool m_showsPicker = false;
    std::optional<navigation::EditorRequest> m_editing;
    std::optional<std::string> m_editingJobID;
    std::optional<ShareJobQueue::Job> m_readyToSend;
    concurrency::TaskScope m_tasks;
};

// The code in runs of three from its start, joined by single spaces.
std::string groupedCode(std::string_view code);

}  // namespace quillo::share
