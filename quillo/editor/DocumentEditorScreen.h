#pragma once

#include "quillo/editor/EditorAddPages.h"
#include "quillo/editor/EditorModel.h"
#include "quillo/editor/EditorPageCells.h"
#include "quillo/editor/EditorScreenBars.h"
#include "quillo/editor/signature/SignatureSheetModel.h"

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "platform/concurrency/Spawn.h"
#include "quillo/editor/EditorLeaveGuard.h"
#include "quillo/kit/moresheet/MoreAction.h"
#include "quillo/navigation/AddPagesRequest.h"
#include "quillo/navigation/EditorTool.h"
#include "quillo/navigation/ToolFlowKind.h"
#endif

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace quillo::concurrency {
class Clock;
}

namespace quillo::kit {
class LibraryListing;
}
namespace quillo::navigation {
class ToolRouter;
}

namespace quillo::editor {

// The sheets the editor shows over itself, one at a time.
enum class EditorSheet { items, history, more, fieldSettings };
std::string_view rawValue(EditorSheet sheet);
std::optional<EditorSheet> editorSheet(std::string_view raw);

// The screen on which one library document is changed by hand: it owns the
// visit's EditorModel and the screen's own state (sheets, alerts, the zoom,
// the page jump, immersive mode, the hand-offs), and every rule of its
// frame, title bar, toolbar and page list. Its view only lays out.
//
// Whole-document changes run one at a time: from the moment one is asked
// for until it has saved, `isWorking` holds, the working overlay takes all
// input and no second one starts. Leaving, and handing the document to
// another tool, save unsaved work first; a failed save keeps the editor
// open with its error and offers to leave without saving. Main thread only.
class DocumentEditorScreen final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app shell")
    Q_PROPERTY(quillo::editor::EditorModel* model READ model CONSTANT)
    Q_PROPERTY(quillo::editor::EditorPageCells* cells READ cells CONSTANT)
    // The "Add pages" dialog, the photo picker and the add-pages camera.
    Q_PROPERTY(quillo::editor::EditorAddPages* addPages READ addPages CONSTANT)
    Q_PROPERTY(bool showsRename READ showsRename WRITE setShowsRename NOTIFY showsRenameChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameTextChanged)
    // The file the preview shows, "" for none.
    Q_PROPERTY(QString previewURL READ previewURL WRITE setPreviewURL NOTIFY previewURLChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // The page the list is asked to jump to, -1 for none.
    Q_PROPERTY(int scrollToPage READ scrollToPage WRITE setScrollToPage NOTIFY scrollToPageChanged)
    Q_PROPERTY(bool isImmersive READ isImmersive WRITE setImmersive NOTIFY isImmersiveChanged)
    // "items", "history", "more", "fieldSettings" or "" for none.
    Q_PROPERTY(QString openSheet READ openSheet WRITE setOpenSheet NOTIFY openSheetChanged)
    // "placeholder" (no pages yet, or none to show), "grid" or "pages".
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool showsHeader READ showsHeader NOTIFY modesChanged)
    // The bottom slot's bar: "toolbar" when no mode is on, else "" (the bar of that mode).
    Q_PROPERTY(QString bottomBar READ bottomBar NOTIFY modesChanged)
    // "signature", "paperSize" or "" while the tool-panel cover is closed.
    Q_PROPERTY(QString toolPanelCover READ toolPanelCover NOTIFY toolPanelCoverChanged)
    // The signature sheet of this visit of the cover, while it shows.
    Q_PROPERTY(quillo::signature::SignatureSheetModel* signatureSheet READ signatureSheet NOTIFY toolPanelCoverChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY nameTextsChanged)
    Q_PROPERTY(QString pageCounterText READ pageCounterText NOTIFY pageCounterTextChanged)
    Q_PROPERTY(bool showsZoomReset READ showsZoomReset NOTIFY zoomResetChanged)
    Q_PROPERTY(QString zoomResetText READ zoomResetText NOTIFY zoomResetChanged)
    Q_PROPERTY(QString itemBadgeText READ itemBadgeText NOTIFY itemBadgeChanged)
    Q_PROPERTY(QString itemBadgeAccessibleName READ itemBadgeAccessibleName NOTIFY itemBadgeChanged)
    Q_PROPERTY(QString renameAccessibleName READ renameAccessibleName NOTIFY nameTextsChanged)
    Q_PROPERTY(QString undoAccessibleName READ undoAccessibleName NOTIFY undoTextsChanged)
    Q_PROPERTY(QString redoAccessibleName READ redoAccessibleName NOTIFY undoTextsChanged)
    // The error alert also offers "Leave without saving": leaving could not save.
    Q_PROPERTY(bool offersLeaveWithoutSaving READ offersLeaveWithoutSaving NOTIFY offersLeaveWithoutSavingChanged)
    Q_PROPERTY(bool confirmsDelete READ confirmsDelete NOTIFY confirmsDeleteChanged)
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY nameTextsChanged)
    // [{id, title, symbol}]: the main toolbar's fifteen tools, in order.
    Q_PROPERTY(QVariantList tools READ tools CONSTANT)
    // The raw values of the more-sheet's fifteen actions, in order.
    Q_PROPERTY(QStringList moreActions READ moreActions CONSTANT)

public:
    struct Services {
        EditorServices editing;
        kit::LibraryListing& library;
        navigation::ToolRouter* router = nullptr;  // none: hand-offs only close the editor
        concurrency::Clock* clock = nullptr;       // the system clock when none
        // Hands the file to the default print queue as one job of that name; false when nothing was done.
        std::function<bool(const std::filesystem::path&, const std::string& jobName)> print;
        // Share: the document's folder, shown in the desktop's file manager.
        std::function<void(const std::filesystem::path&)> showInFolder;
        // The largest picked picture read.
        std::uintmax_t maxImageBytes = 0;
        // Opens the add-pages camera; none: the cover shows no camera.
        navigation::AddPagesOpener openAddPagesCamera;
        // Where the signature sheet keeps signatures; none: the app's store.
        storage::SignatureStore* signatures = nullptr;
    };

    // How long a page jump stays asked for before the request is cleared.
    static constexpr std::chrono::milliseconds kJumpHold{400};

    DocumentEditorScreen(storage::StoredDocument document, std::optional<navigation::EditorTool> openingTool,
                         std::optional<int> openingPage,
                         std::function<void(const storage::StoredDocument&)> onDocumentChanged, Services services,
                         QObject* parent = nullptr);
    ~DocumentEditorScreen() override;

    EditorModel* model() { return m_model.get(); }
    EditorSession& session() { return m_model->session(); }
    const EditorSession& session() const { return m_model->session(); }
    EditorPageCells* cells() { return &m_cells; }
    const storage::StoredDocument& document() const { return m_document; }
    std::optional<navigation::ToolFlowKind> handingOff() const { return m_handingOff; }
    bool handingOffToShare() const { return m_handingOffToShare; }
    bool hasJumped() const { return m_hasJumped; }
    bool isDismissed() const { return m_leaveGuard.isGone(); }
    std::size_t runningTasks() const { return m_tasks.runningCount(); }

    EditorAddPages* addPages() { return &m_addPages; }
    bool showsRename() const { return m_showsRename; }
    void setShowsRename(bool shows);
    QString renameText() const { return m_renameText; }
    void setRenameText(const QString& text);
    QString previewURL() const { return m_previewURL; }
    void setPreviewURL(const QString& url);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    int scrollToPage() const { return m_scrollToPage; }
    void setScrollToPage(int page);
    bool isImmersive() const { return m_isImmersive; }
    void setImmersive(bool immersive);
    QString openSheet() const;
    void setOpenSheet(const QString& sheet);
    std::optional<EditorSheet> sheet() const { return m_openSheet; }
    std::optional<kit::MoreAction> pendingMoreAction() const { return m_pendingMoreAction; }

    QString content() const;
    bool showsHeader() const;
    QString bottomBar() const;
    BottomBarState bottomBarState() const;
    QString toolPanelCover() const;
    signature::SignatureSheetModel* signatureSheet() const { return m_signatureSheet.get(); }
    bool isWorking() const { return m_changing || m_model->isWorking(); }
    QString placeholderText() const;
    QString pageCounterText() const;
    bool showsZoomReset() const;
    QString zoomResetText() const;
    QString itemBadgeText() const;
    QString itemBadgeAccessibleName() const;
    QString renameAccessibleName() const;
    QString undoAccessibleName() const;
    QString redoAccessibleName() const;
    bool offersLeaveWithoutSaving() const { return m_offersLeaveWithoutSaving; }
    bool confirmsDelete() const { return m_confirmsDelete; }
    QString deleteQuestion() const;
    QVariantList tools() const;
    QStringList moreActions() const;

    // --- life cycle ---

    // The screen came on screen: loads the document, then opens the
    // requested tool. Once per presentation: a cover of the editor's own
    // closing is no new visit.
    Q_INVOKABLE void appear();

    // --- title bar ---

    // Back: saves unsaved work, reloads the library and closes; a failed
    // save keeps the editor open.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void leaveWithoutSaving();
    Q_INVOKABLE void beginRename();
    Q_INVOKABLE void commitRename();
    Q_INVOKABLE void tapItemBadge();
    Q_INVOKABLE void openMore() { setOpenSheet(QStringLiteral("more")); }
    Q_INVOKABLE void share();

    // --- toolbar, page list and placements ---

    Q_INVOKABLE void performTool(const QString& id);
    Q_INVOKABLE void save();
    Q_INVOKABLE void armTextPlacement();
    Q_INVOKABLE void armBlurPlacement();
    Q_INVOKABLE void cancelPlacement();
    // The page the scroll position shows (with feedback) and a page whose
    // cell came half into view (without).
    Q_INVOKABLE void scrolledToPage(int page);
    Q_INVOKABLE void pageCellShown(int page);
    Q_INVOKABLE void toggleImmersive() { setImmersive(!m_isImmersive); }
    Q_INVOKABLE void resetZoom() { setZoom(1.0); }
    // The history sheet, from a long press on the undo chip.
    Q_INVOKABLE void showHistory();
    // A tap on the grid's cell of `page`: the grid closes, the page becomes
    // the visible one (its renders start, also when it already was) and the
    // pages show it.
    Q_INVOKABLE void choosePageInGrid(int page);
    // The items sheet's lock button: the item's lock turned, with feedback.
    Q_INVOKABLE void toggleItemLock(const QString& id);

    // --- placing a picked picture ---

    // The first picked picture, armed for placing.
    Q_INVOKABLE void placePickedImage(const QStringList& localFiles);
    concurrency::Task<void> placePickedImageTask(std::filesystem::path file);

    // --- tool panels ---

    // The cover's binding set to none.
    Q_INVOKABLE void closeToolPanel();
    // The bars' panel hand-offs: a closed panel stays untold.
    Q_INVOKABLE void closePanel();
    // A shape chip or a forms-bar mark (by its place in formMarks()), armed for a tap on a page.
    Q_INVOKABLE void armShape(const QString& form, bool filled);
    Q_INVOKABLE void armFormMark(int index);
    Q_INVOKABLE void placeField(const QString& shape);
    // Finds the blanks of the page visible when the detection starts.
    Q_INVOKABLE void detectBlanks();
    // The signature sheet's answer: PNG data, or empty for Cancel.
    Q_INVOKABLE void placeSignature(const QByteArray& png);
    Q_INVOKABLE void submitPaperSize(const QString& paper, const QString& fit);

    // --- sheets, more actions, alerts ---

    Q_INVOKABLE void chooseMoreAction(const QString& action);
    void chooseMoreAction(kit::MoreAction action);
    // Every sheet's dismissal: runs the more-sheet's choice once the sheet has gone.
    Q_INVOKABLE void sheetDismissed();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void dismissStatus();
    Q_INVOKABLE void dismissError();

    // The work behind the buttons, for whoever awaits it.
    concurrency::Task<void> leaveTask(bool saving);
    concurrency::Task<void> commitRenameTask();
    concurrency::Task<void> deleteTask();
    concurrency::Task<void> handOffTask(std::optional<navigation::ToolFlowKind> flow);
    // Runs one whole-document change, unless one already runs.
    bool changeDocument(std::function<concurrency::Task<void>(EditorSession&)> change);

signals:
    void showsRenameChanged();
    void renameTextChanged();
    void previewURLChanged();
    void zoomChanged();
    void scrollToPageChanged();
    void isImmersiveChanged();
    void openSheetChanged();
    void contentChanged();
    void modesChanged();
    void toolPanelCoverChanged();
    void isWorkingChanged();
    void nameTextsChanged();
    void pageCounterTextChanged();
    void zoomResetChanged();
    void itemBadgeChanged();
    void undoTextsChanged();
    void offersLeaveWithoutSavingChanged();
    void confirmsDeleteChanged();
    // The editor closed itself; whoever presented it takes it away.
    void dismissed();

private:
    void openRequestedTool();
    void followCover();
    void arm(OverlayItem::Kind kind, graphics::Size size, std::string hint, bool beginsEditing);
    void pageCountChanged();
    void requestScroll(int page, bool clearsModelTarget);
    void setChanging(bool changing);
    void setOffersLeaveWithoutSaving(bool offers);
    void setConfirmsDelete(bool confirms);
    void performMoreAction(kit::MoreAction action);
    void dismiss();
    void disappeared();
    void playSelection() const;
    std::filesystem::path fileURL() const;
    void launch(concurrency::Task<void> task);

    storage::StoredDocument m_document;
    std::optional<navigation::EditorTool> m_openingTool;
    std::optional<int> m_openingPage;
    std::function<void(const storage::StoredDocument&)> m_onDocumentChanged;
    Services m_services;
    concurrency::Clock& m_clock;
    std::unique_ptr<EditorModel> m_model;
    EditorPageCells m_cells;
    EditorLeaveGuard m_leaveGuard{m_model->session()};
    EditorAddPages m_addPages;

    bool m_appeared = false;
    // The sheet of the cover's visit; an ended one is kept until the next
    // visit, never deleted inside the signal that ended it.
    std::unique_ptr<signature::SignatureSheetModel> m_signatureSheet;
    std::unique_ptr<signature::SignatureSheetModel> m_endedSignatureSheet;
    bool m_showsRename = false;
    QString m_renameText;
    QString m_previewURL;
    double m_zoom = 1.0;
    int m_scrollToPage = -1;
    bool m_hasJumped = false;
    bool m_isImmersive = false;
    std::optional<EditorSheet> m_openSheet;
    std::optional<kit::MoreAction> m_pendingMoreAction;
    std::optional<navigation::ToolFlowKind> m_handingOff;
    bool m_handingOffToShare = false;
    bool m_changing = false;
    bool m_offersLeaveWithoutSaving = false;
    bool m_confirmsDelete = false;
    // What the grouped signals last told.
    QString m_lastContent, m_lastCover, m_lastCounter, m_lastBadge, m_lastZoomText, m_lastUndo;
    bool m_lastHeader = true, m_lastZoomReset = false, m_lastWorking = false;
    QString m_lastBottom;
    std::function<void()> m_refresh;
    concurrency::TaskHandle m_jumpReset;
    std::uint64_t m_jumpRequest = 0;
    // Declared last: its tasks end before anything they use.
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::editor
