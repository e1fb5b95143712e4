#pragma once

#include "quillo/editor/EditorBarStates.h"
#include "quillo/editor/EditorListModels.h"

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "platform/concurrency/Spawn.h"
#include "quillo/editor/EditorSession.h"
#endif

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <string>

namespace quillo::editor {

// The editing session as the editor's views bind to it, on the main thread:
// every property of the session that a screen reads, with a signal sent only
// on a real change; the document and the screen's own state here, each bar's
// state, the selection and the armed placement as constant parts of their own
// (EditorBarStates.h), the items list and the history as list models, and the
// page pictures served to Image elements through the "quilloeditor" image
// provider (pageImageSource). Colours are "#rrggbb" texts; an absent page,
// id or text is -1 or an empty text. All logic stays in EditorSession; the
// asynchronous operations run as tasks that end with the model.
class EditorModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString relativePath READ relativePath NOTIFY storedChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    Q_PROPERTY(int visiblePage READ visiblePage WRITE setVisiblePage NOTIFY visiblePageChanged)
    Q_PROPERTY(int scrollTarget READ scrollTarget WRITE setScrollTarget NOTIFY scrollTargetChanged)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY hasUnsavedChangesChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString openFailure READ openFailure NOTIFY openFailureChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage WRITE setStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool showsImagePicker READ showsImagePicker WRITE setShowsImagePicker NOTIFY showsImagePickerChanged)
    Q_PROPERTY(int draggingPage READ draggingPage WRITE setDraggingPage NOTIFY draggingPageChanged)
    // The bars: whether each is open, their own settings and what acts on them:
    // `editor.watermark.text`, `editor.numbering.style`, `editor.markup.finish()`.
    Q_PROPERTY(quillo::editor::WatermarkBarState* watermark READ watermark CONSTANT)
    Q_PROPERTY(quillo::editor::NumberingBarState* numbering READ numbering CONSTANT)
    Q_PROPERTY(quillo::editor::MarkupBarState* markup READ markup CONSTANT)
    // The selected item and the one typed into (the item inspector's and the text
    // bar's); undo, redo and the history sheet; the placement a tool armed.
    Q_PROPERTY(quillo::editor::SelectedItemState* selected READ selected CONSTANT)
    Q_PROPERTY(quillo::editor::UndoHistoryState* undoHistory READ undoHistory CONSTANT)
    Q_PROPERTY(quillo::editor::PlacingState* placing READ placing CONSTANT)
    // The text finding bar's found lines.
    Q_PROPERTY(quillo::editor::PageTextState* pageText READ pageText CONSTANT)
    Q_PROPERTY(quillo::editor::ItemRowsModel* itemRows READ itemRows CONSTANT)
    // The page grid and its thumbnails.
    Q_PROPERTY(quillo::editor::PageGridState* pageGrid READ pageGrid CONSTANT)

public:
    EditorModel(storage::StoredDocument document, EditorServices services, QObject* parent = nullptr);
    ~EditorModel() override;

    EditorSession& session() { return m_session; }
    const EditorSession& session() const { return m_session; }
    // The key under which this model's pictures are served.
    const std::string& imageKey() const { return m_imageKey; }

    QString name() const;
    QString relativePath() const;
    int pageCount() const { return static_cast<int>(m_session.pageCount()); }
    int visiblePage() const { return static_cast<int>(m_session.visiblePage()); }
    // A new visible page also starts the renders around it.
    void setVisiblePage(int page);
    int scrollTarget() const;
    void setScrollTarget(int page);
    bool hasUnsavedChanges() const { return m_session.hasUnsavedChanges(); }
    int itemCount() const { return static_cast<int>(m_session.itemCount()); }
    bool isWorking() const { return m_session.isWorking(); }
    QString errorMessage() const;
    QString openFailure() const;
    void setErrorMessage(const QString& message);
    QString statusMessage() const;
    void setStatusMessage(const QString& message);
    bool showsImagePicker() const { return m_session.showsImagePicker(); }
    void setShowsImagePicker(bool shows) { m_session.setShowsImagePicker(shows); }
    int draggingPage() const;
    void setDraggingPage(int page);
    ItemRowsModel* itemRows() { return &m_itemRows; }
    WatermarkBarState* watermark() { return &m_watermark; }
    NumberingBarState* numbering() { return &m_numbering; }
    MarkupBarState* markup() { return &m_markup; }
    SelectedItemState* selected() { return &m_selected; }
    UndoHistoryState* undoHistory() { return &m_undoHistory; }
    PlacingState* placing() { return &m_placing; }
    PageTextState* pageText() { return &m_pageText; }
    PageGridState* pageGrid() { return &m_pageGrid; }

    // --- what the views call ---

    Q_INVOKABLE void load();
    Q_INVOKABLE void render(int page);
    // "image://quilloeditor/<key>/<page>/<version>": a new text whenever a better picture arrives.
    Q_INVOKABLE QString pageImageSource(int page) const;
    Q_INVOKABLE double aspect(int page) const;
    // Page fractions of the item at the page's index, with its kind and text:
    // the page canvas draws these.
    Q_INVOKABLE QVariantList itemsOnPage(int page) const;
    // Whether the page carries any item (the grid's badge), without building the list.
    Q_INVOKABLE bool pageHasItems(int page) const { return page >= 0 && !m_session.items(page).empty(); }
    Q_INVOKABLE bool hidesItem(const QString& id, int page) const;

    Q_INVOKABLE void detectFields(int page);
    Q_INVOKABLE void deleteItem(const QString& id);
    Q_INVOKABLE void toggleLock(const QString& id);
    Q_INVOKABLE void reveal(const QString& id);
    Q_INVOKABLE void moveItem(const QString& id, int fromPage, int toPage, double x, double y);
    Q_INVOKABLE void save();
    Q_INVOKABLE void rename(const QString& name);
    Q_INVOKABLE void compress();
    Q_INVOKABLE void rotatePage(int page, int degrees);
    Q_INVOKABLE void rotateAllPages(int degrees);
    Q_INVOKABLE void makeSearchable();
    Q_INVOKABLE void insertBlankPage();
    // Paper by its raw name ("a4", "letter", ...), fit by "fit", "fill" or "center".
    Q_INVOKABLE void changePaperSize(const QString& paper, const QString& fit);

    // How many tasks the model still runs (for tests and the screen's working state).
    std::size_t runningTasks() const { return m_tasks.runningCount(); }

signals:
    void nameChanged();
    void storedChanged();
    void pageCountChanged();
    void visiblePageChanged();
    void scrollTargetChanged();
    void hasUnsavedChangesChanged();
    void itemsChanged();
    void pagesChanged();
    void aspectsChanged();
    // A page's picture got better: its pageImageSource changed.
    void pageImageChanged(int page);
    void isWorkingChanged();
    void errorMessageChanged();
    void openFailureChanged();
    void statusMessageChanged();
    // The session's open panel changed (the editor screen reads it as its bars and cover).
    void openPanelChanged();
    void showsImagePickerChanged();
    void draggingPageChanged();

private:
    // What the grouped signals stand for, to tell only real changes.
    struct Derived {
        int itemCount = 0;
        bool hasWatermark = false, hasPageNumbers = false;
        std::optional<OverlayItem> selectedItem;
        std::string editingText;
        int selectedFontPointSize = 0;
        bool isPlacing = false;
        std::optional<std::string> pendingHint;
        double pendingWidth = 0, pendingHeight = 0, pendingRotation = 0;
        std::optional<std::string> undoLabel, redoLabel;
        friend bool operator==(const Derived&, const Derived&) = default;
    };
    Derived derived() const;
    void changed(EditorProperty property);
    void publishImages();
    void publishGridSource();
    void fileMayHaveChanged();
    void spawn(concurrency::Task<void> task);

    EditorSession m_session;
    std::string m_imageKey;
    ItemRowsModel m_itemRows;
    HistoryModel m_historyModel;
    WatermarkBarState m_watermark{m_session, this};
    NumberingBarState m_numbering{m_session, this};
    MarkupBarState m_markup{m_session, this};
    SelectedItemState m_selected{m_session, this};
    UndoHistoryState m_undoHistory{m_session, m_historyModel, this};
    PlacingState m_placing{m_session, this};
    PageGridState m_pageGrid{m_session, QString::fromStdString(m_imageKey), this};
    PageTextState m_pageText{m_session, [this] { spawn(m_session.findTextLines()); }, this};
    Derived m_derived;
    std::map<std::int64_t, const imaging::Image*> m_published;
    std::map<std::int64_t, int> m_imageVersions;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::editor
