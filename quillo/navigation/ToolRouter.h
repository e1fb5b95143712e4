#pragma once

#include "quillo/navigation/EditorRequest.h"
#include "quillo/navigation/ToolAction.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quillo::concurrency {
class Clock;
}

namespace quillo::navigation {

// The window's navigation state for opening tools: requests (show the camera
// in a mode, open a flow, open the editor with a tool), never screens. Every
// way into a tool writes here; the tool routes present what it asks for and
// write a field back to none when its screen closes. A write notifies only
// when the value changed, except `onOpenTools`, whose values cannot be
// compared. Main thread only.
class ToolRouter : public QObject {
    Q_OBJECT
    // What the views bind to: raw values, or "" for none.
    Q_PROPERTY(QString flow READ flowName NOTIFY flowChanged)
    Q_PROPERTY(bool showsMerge READ showsMerge WRITE setShowsMerge NOTIFY showsMergeChanged)
    Q_PROPERTY(bool showsNetworkShare READ showsNetworkShare WRITE setShowsNetworkShare NOTIFY showsNetworkShareChanged)
    Q_PROPERTY(bool isImportingFiles READ isImportingFiles WRITE setImportingFiles NOTIFY isImportingFilesChanged)
    Q_PROPERTY(bool isImportingImages READ isImportingImages WRITE setImportingImages NOTIFY isImportingImagesChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)

public:
    using UsageSink = std::function<void(const record::RecordEvent&)>;

    // Usage events go to `usage` (the shared usage record when empty); the
    // delayed camera of a scan started from a picker waits on `clock`.
    explicit ToolRouter(UsageSink usage = {}, concurrency::Clock* clock = nullptr, QObject* parent = nullptr);
    ~ToolRouter() override;

    const std::optional<capture::CaptureMode>& cameraMode() const { return m_cameraMode; }
    void setCameraMode(std::optional<capture::CaptureMode> mode);
    const std::optional<ToolFlowKind>& flowKind() const { return m_flow; }
    void setFlow(std::optional<ToolFlowKind> kind);
    const std::optional<storage::StoredDocument>& flowDocument() const { return m_flowDocument; }
    // `madeForTheFlow`: the document exists only to be the flow's input (a
    // kept camera view, say), and the flow may remove it once its output is saved.
    void setFlowDocument(std::optional<storage::StoredDocument> document, bool madeForTheFlow = false);
    bool flowDocumentIsMadeForTheFlow() const { return m_flowDocumentMadeForTheFlow; }
    const std::optional<EditorRequest>& editorRequest() const { return m_editorRequest; }
    void setEditorRequest(std::optional<EditorRequest> request);
    const std::optional<storage::StoredDocument>& openRequest() const { return m_openRequest; }
    void setOpenRequest(std::optional<storage::StoredDocument> document);
    const std::optional<int>& openPage() const { return m_openPage; }
    void setOpenPage(std::optional<int> page);
    bool showsMerge() const { return m_showsMerge; }
    void setShowsMerge(bool shows);
    bool showsNetworkShare() const { return m_showsNetworkShare; }
    void setShowsNetworkShare(bool shows);
    const std::vector<storage::StoredDocument>& networkShareDocuments() const { return m_networkShareDocuments; }
    void setNetworkShareDocuments(std::vector<storage::StoredDocument> documents);
    bool isImportingFiles() const { return m_importingFiles; }
    void setImportingFiles(bool importing);
    bool isImportingImages() const { return m_importingImages; }
    void setImportingImages(bool importing);
    const QList<QByteArray>& pendingImages() const { return m_pendingImages; }
    void setPendingImages(QList<QByteArray> images);
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message);
    const std::function<void()>& onOpenTools() const { return m_onOpenTools; }
    void setOnOpenTools(std::function<void()> action);
    const std::optional<storage::StoredDocument>& mergeDocument() const { return m_mergeDocument; }
    void setMergeDocument(std::optional<storage::StoredDocument> document);
    const std::optional<ScanReturn>& scanReturn() const { return m_scanReturn; }
    void setScanReturn(std::optional<ScanReturn> target);

    // Notes the action's usage event (when it has a route id, on every call)
    // after it returns, and sets exactly the one field the action asks for.
    void perform(const ToolAction& action);
    // A document picker's user chose to scan: remembers where to go back to,
    // closes the flow, the editor picker and the merge screen, and opens the
    // scan camera 0.3 s later (also when the wait is cancelled).
    void scan(ScanReturn returningTo);
    // Reopens what a scan interrupted, with the scanned document; the document
    // is always stored before the field that presents the screen.
    void resumeAfterScan(ScanReturn target, const storage::StoredDocument& document);

    QString flowName() const;
    QString messageText() const;
    bool hasMessage() const { return m_message.has_value(); }
    Q_INVOKABLE void clearMessage() { setMessage(std::nullopt); }

signals:
    void cameraModeChanged();
    void flowChanged();
    void flowDocumentChanged();
    void editorRequestChanged();
    void openRequestChanged();
    void openPageChanged();
    void showsMergeChanged();
    void showsNetworkShareChanged();
    void networkShareDocumentsChanged();
    void isImportingFilesChanged();
    void isImportingImagesChanged();
    void pendingImagesChanged();
    void messageChanged();
    void onOpenToolsChanged();
    void mergeDocumentChanged();
    void scanReturnChanged();

private:
    UsageSink m_usage;
    concurrency::Clock& m_clock;
    std::optional<capture::CaptureMode> m_cameraMode;
    std::optional<ToolFlowKind> m_flow;
    std::optional<storage::StoredDocument> m_flowDocument;
    bool m_flowDocumentMadeForTheFlow = false;
    std::optional<EditorRequest> m_editorRequest;
    std::optional<storage::StoredDocument> m_openRequest;
    std::optional<int> m_openPage;
    bool m_showsMerge = false;
    bool m_showsNetworkShare = false;
    std::vector<storage::StoredDocument> m_networkShareDocuments;
    bool m_importingFiles = false;
    bool m_importingImages = false;
    QList<QByteArray> m_pendingImages;
    std::optional<std::string> m_message;
    std::function<void()> m_onOpenTools;
    std::optional<storage::StoredDocument> m_mergeDocument;
    std::optional<ScanReturn> m_scanReturn;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::navigation
