#pragma once

#include "quillo/editor/EditorAddPages.h"
#include "quillo/editor/EditorModel.h"
#include "quillo/editor/EditorPageCells.h"
#include "quillo/editor/EditorScreenBars.h"
#include "quillo/editor/EditorScreenQuestions.h"
#include "quillo/editor/EditorToolPanels.h"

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
    // The tool panels, the covers and the placements they arm.
    Q_PROPERTY(quillo::editor::EditorToolPanels* panels READ panels CONSTANT)
    Q_PROPERTY(quillo::editor::EditorRename* rename READ rename CONSTANT)
    Q_PROPERTY(quillo::editor::EditorDeleteQuestion* deletion READ deletion CONSTANT)
    // The file the preview shows, "" for none.
    Q_PROPERTY(QString previewURL READ previewURL WRITE setPreviewURL NOTIFY previewURLChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // The page the list is asked to jump to, -1 for none.
    Q_PROPERTY(int scrollToPage READ scrollToPage WRITE setScrollToPage NOTIFY scrollToPageChanged)
    Q_PROPERTY(bool isImmersive READ isImmersive WRITE setImmersive NOTIFY isImmersiveChanged)
    Q_PROPERTY(Sheet openSheet READ openSheet WRITE setOpenSheet NOTIFY openSheetChanged)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool showsHeader READ showsHeader NOTIFY modesChanged)
    Q_PROPERTY(Bar bottomBar READ bottomBar NOTIFY modesChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY nameTextsChanged)
    Q_PROPERTY(QString pageCounterText READ pageCounterText NOTIFY pageCounterTextChanged)
    Q_PROPERTY(bool showsZoomReset READ showsZoomReset NOTIFY zoomResetChanged)
    Q_PROPERTY(QString zoomResetText READ zoomResetText NOTIFY zoomResetChanged)
    Q_PROPERTY(QString itemBadgeText READ itemBadgeText NOTIFY itemBadgeChanged)
    Q_PROPERTY(QString itemBadgeAccessibleName READ itemBadgeAccessibleName NOTIFY itemBadgeChanged)
    Q_PROPERTY(QString undoAccessibleName READ undoAccessibleName NOTIFY undoTextsChanged)
    Q_PROPERTY(QString redoAccessibleName READ redoAccessibleName NOTIFY undoTextsChanged)
    // The error alert also offers "Leave without saving": leaving could not save.
    Q_PROPERTY(bool offersLeaveWithoutSaving READ offersLeaveWithoutSaving NOTIFY offersLeaveWithoutSavingChanged)
    // [{id, title, symbol}]: the main toolbar's fifteen tools, in order.
    Q_PROPERTY(QVariantList tools READ tools CONSTANT)
    // The raw values of the more-sheet's fifteen actions, in order.
    Q_PROPERTY(QStringList moreActions READ moreActions CONSTANT)

public:
    // The sheet the editor shows over itself, one at a time.
    enum class Sheet { NoSheet, Items, History, More, FieldSettings };
    Q_ENUM(Sheet)
    // What the page area shows: the placeholder while there are no pages
    // yet, the file's failure to open, the page grid or the pages.
    enum class Content { Placeholder, Unreadable, Grid, Pages };
    Q_ENUM(Content)
    // The bar the slot under the pages shows: the cases of `BottomBar`, in
    // its order (`NoBar` is immersive, `Toolbar` the main toolbar).
    enum class Bar {
        TextEditing, PageText, Markup, Watermark, Numbering, Shapes, Fields, Forms, Inspector, Placing, NoBar, Toolbar
    };
    Q_ENUM(Bar)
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
    // The screen's own tasks and those of its parts.
    std::size_t runningTasks() const
    {
        return m_tasks.runningCount() + m_panels.runningTasks() + m_rename.runningTasks();
    }

    EditorAddPages* addPages() { return &m_addPages; }
    EditorToolPanels* panels() { return &m_panels; }
    EditorRename* rename() { return &m_rename; }
    EditorDeleteQuestion* deletion() { return &m_deletion; }
    QString previewURL() const { return m_previewURL; }
    void setPreviewURL(const QString& url);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    int scrollToPage() const { return m_scrollToPage; }
    void setScrollToPage(int page);
    bool isImmersive() const { return m_isImmersive; }
    void setImmersive(bool immersive);
    Sheet openSheet() const { return m_openSheet; }
    void setOpenSheet(Sheet sheet);
    std::optional<kit::MoreAction> pendingMoreAction() const { return m_pendingMoreAction; }

    Content content() const;
    bool showsHeader() const;
    Bar bottomBar() const;
    BottomBarState bottomBarState() const;
    bool isWorking() const { return m_changing || m_model->isWorking(); }
    QString placeholderText() const;
    QString pageCounterText() const;
    bool showsZoomReset() const;
    QString zoomResetText() const;
    QString itemBadgeText() const;
    QString itemBadgeAccessibleName() const;
    QString undoAccessibleName() const;
    QString redoAccessibleName() const;
    bool offersLeaveWithoutSaving() const { return m_offersLeaveWithoutSaving; }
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
    Q_INVOKABLE void tapItemBadge();
    Q_INVOKABLE void openMore() { setOpenSheet(Sheet::More); }
    Q_INVOKABLE void share();

    // --- toolbar, page list and placements ---

    Q_INVOKABLE void performTool(const QString& id);
    Q_INVOKABLE void save();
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

    // --- sheets, more actions, alerts ---

    Q_INVOKABLE void chooseMoreAction(const QString& action);
    void chooseMoreAction(kit::MoreAction action);
    // Every sheet's dismissal: runs the more-sheet's choice once the sheet has gone.
    Q_INVOKABLE void sheetDismissed();
    Q_INVOKABLE void dismissStatus();
    Q_INVOKABLE void dismissError();

    // The work behind the buttons, for whoever awaits it.
    concurrency::Task<void> leaveTask(bool saving);
    concurrency::Task<void> renamedTask();
    concurrency::Task<void> deleteTask();
    concurrency::Task<void> handOffTask(std::optional<navigation::ToolFlowKind> flow);
    // Runs one whole-document change, unless one already runs.
    bool changeDocument(std::function<concurrency::Task<void>(EditorSession&)> change);

signals:
    void previewURLChanged();
    void zoomChanged();
    void scrollToPageChanged();
    void isImmersiveChanged();
    void openSheetChanged();
    void contentChanged();
    void modesChanged();
    void isWorkingChanged();
    void nameTextsChanged();
    void pageCounterTextChanged();
    void zoomResetChanged();
    void itemBadgeChanged();
    void undoTextsChanged();
    void offersLeaveWithoutSavingChanged();
    // The editor closed itself; whoever presented it takes it away.
    void dismissed();

private:
    void openRequestedTool();
    void pageCountChanged();
    void requestScroll(int page, bool clearsModelTarget);
    void setChanging(bool changing);
    void setOffersLeaveWithoutSaving(bool offers);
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
    EditorToolPanels m_panels;
    EditorRename m_rename;
    EditorDeleteQuestion m_deletion;

    bool m_appeared = false;
    QString m_previewURL;
    double m_zoom = 1.0;
    int m_scrollToPage = -1;
    bool m_hasJumped = false;
    bool m_isImmersive = false;
    Sheet m_openSheet = Sheet::NoSheet;
    std::optional<kit::MoreAction> m_pendingMoreAction;
    std::optional<navigation::ToolFlowKind> m_handingOff;
    bool m_handingOffToShare = false;
    bool m_changing = false;
    bool m_offersLeaveWithoutSaving = false;
    // What the grouped signals last told.
    Content m_lastContent = Content::Placeholder;
    Bar m_lastBottom = Bar::Toolbar;
    QString m_lastCounter, m_lastBadge, m_lastZoomText, m_lastUndo;
    bool m_lastHeader = true, m_lastZoomReset = false, m_lastWorking = false;
    std::function<void()> m_refresh;
    concurrency::TaskHandle m_jumpReset;
    std::uint64_t m_jumpRequest = 0;
    // Declared last: its tasks end before anything they use.
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::editor
