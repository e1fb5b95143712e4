#pragma once

#include "quillo/editor/EditorListModels.h"

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace quillo::editor {

class EditorSession;
class MarkupInkSurface;

// The state of the editor's bars as the bars bind to them, one object per
// bar (and for the selection, the armed placement and the page grid), each a
// constant part of the EditorModel (`editor.watermark.text`).
// They read and write the session; the EditorModel tells their signals when
// the session reports a change, so each signal means a real one. Unknown
// names and colours that are not "#rrggbb" change nothing.

// The watermark bar: whether it is open and the pages carry a watermark,
// the text laid over every page and how it looks.
class WatermarkBarState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    Q_PROPERTY(bool isApplied READ isApplied NOTIFY isAppliedChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool tiled READ tiled WRITE setTiled NOTIFY tiledChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)

public:
    WatermarkBarState(EditorSession& session, QObject* parent);

    bool isEditing() const;
    bool isApplied() const;
    QString text() const;
    void setText(const QString& text);
    bool tiled() const;
    void setTiled(bool tiled);
    QString color() const;
    void setColor(const QString& color);
    double size() const;
    void setSize(double size);
    double opacity() const;
    void setOpacity(double opacity);

    // Opens the bar; closing it keeps what is on the pages.
    Q_INVOKABLE void begin();
    Q_INVOKABLE void close();
    // Lays the text over the pages, or takes it off them.
    Q_INVOKABLE void apply();
    Q_INVOKABLE void remove();

signals:
    void isEditingChanged();
    void isAppliedChanged();
    void textChanged();
    void tiledChanged();
    void colorChanged();
    void sizeChanged();
    void opacityChanged();

private:
    EditorSession& m_session;
};

// The numbering bar: whether it is open and the pages carry numbers, how
// the page numbers read, where they sit and look.
class NumberingBarState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    Q_PROPERTY(bool isApplied READ isApplied NOTIFY isAppliedChanged)
    // "plain", "pageN" or "pageNofM".
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY styleChanged)
    // "bottomCenter", "bottomRight", "topCenter", ...
    Q_PROPERTY(QString spot READ spot WRITE setSpot NOTIFY spotChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)

public:
    NumberingBarState(EditorSession& session, QObject* parent);

    bool isEditing() const;
    bool isApplied() const;
    QString style() const;
    void setStyle(const QString& style);
    QString spot() const;
    void setSpot(const QString& spot);
    QString color() const;
    void setColor(const QString& color);
    double size() const;
    void setSize(double size);

    // Opens the bar; closing it keeps what is on the pages.
    Q_INVOKABLE void begin();
    Q_INVOKABLE void close();
    // Numbers the pages, or takes the numbers off them.
    Q_INVOKABLE void apply();
    Q_INVOKABLE void remove();

signals:
    void isEditingChanged();
    void isAppliedChanged();
    void styleChanged();
    void spotChanged();
    void colorChanged();
    void sizeChanged();

private:
    EditorSession& m_session;
};

// The markup bar: whether markup is on, the ink tool, its colour and
// width, and the canvas the strokes are drawn on (an InkSurface for the ink
// layer).
class MarkupBarState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(Tool tool READ toolValue WRITE setToolValue NOTIFY toolChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QObject* surface READ surface CONSTANT)

public:
    // MarkupTool, case for case.
    enum Tool : int { Pen, Highlighter, Eraser };
    Q_ENUM(Tool)

    MarkupBarState(EditorSession& session, QObject* parent);

    bool isActive() const;
    MarkupTool tool() const;
    void setTool(MarkupTool tool);
    Tool toolValue() const { return static_cast<Tool>(tool()); }
    // A number that is no tool changes nothing.
    void setToolValue(Tool tool);
    QString color() const;
    void setColor(const QString& color);
    double width() const;
    void setWidth(double width);
    QObject* surface() const;
    MarkupInkSurface* inkSurface() const { return m_surface; }

    Q_INVOKABLE void begin();
    Q_INVOKABLE void undoLastStroke();
    // Leaves markup without its strokes, or with them on the pages.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void finish();
    // Lays the canvas over a page column of this width; nothing for none or
    // without pages.
    Q_INVOKABLE void layOut(double columnWidth);

signals:
    void isActiveChanged();
    void toolChanged();
    void colorChanged();
    void widthChanged();
    // The canvas's drawing or tool changed.
    void canvasChanged();

private:
    EditorSession& m_session;
    MarkupInkSurface* m_surface = nullptr;  // a child
};

// The item inspector and the text editing bar: the selected item as they
// show it, the text item typed into in place, and what they change of them.
// One signal for the item's look, as the selection changes it all together;
// the selection's id and page and the typed-into item's id have their own.
// Without a selection every value is its empty default (an empty id, page
// -1) and every change does nothing.
class SelectedItemState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString id READ id NOTIFY idChanged)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    // The text item typed into in place and its text.
    Q_PROPERTY(QString editingID READ editingID NOTIFY editingIDChanged)
    Q_PROPERTY(QString editingText READ editingText WRITE setEditingText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isText READ isText NOTIFY changed)
    Q_PROPERTY(bool isBlur READ isBlur NOTIFY changed)
    Q_PROPERTY(bool isField READ isField NOTIFY changed)
    Q_PROPERTY(bool hasColor READ hasColor NOTIFY changed)
    // {label, name, required} of the selected form field; empty for none.
    Q_PROPERTY(QVariantMap field READ field NOTIFY changed)
    Q_PROPERTY(QString color READ color NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(bool isBold READ isBold NOTIFY changed)
    Q_PROPERTY(int fontPointSize READ fontPointSize NOTIFY changed)

public:
    SelectedItemState(EditorSession& session, QObject* parent);

    bool exists() const;
    QString id() const;
    int page() const;
    QString editingID() const;
    QString editingText() const;
    void setEditingText(const QString& text);
    QString title() const;
    bool isText() const;
    bool isBlur() const;
    bool isField() const;
    bool hasColor() const;
    QVariantMap field() const;
    QString color() const;
    double opacity() const;
    bool isBold() const;
    int fontPointSize() const;

    // The item of that id on that page; an id that is no item's changes nothing.
    Q_INVOKABLE void select(const QString& id, int page);
    // No item selected (a setter that tells only a change).
    Q_INVOKABLE void deselect();
    // Typing into the text item of that id in place; none: nothing.
    Q_INVOKABLE void beginTextEditing(const QString& id, int page);
    Q_INVOKABLE void endTextEditing();
    Q_INVOKABLE void toggleBold();
    Q_INVOKABLE void setFontSize(int points);
    Q_INVOKABLE void setColor(const QString& color);
    Q_INVOKABLE void setOpacity(double opacity);
    Q_INVOKABLE void duplicate();
    Q_INVOKABLE void remove();

signals:
    void changed();
    void idChanged();
    void pageChanged();
    void editingIDChanged();

private:
    EditorSession& m_session;
};

// The undo and redo buttons and the history sheet: whether a step can be
// taken back or done again, their labels, and the steps undo can take back,
// oldest first (as texts and as a list model). The EditorModel tells
// `changed` when the labels or the possibility changed and `labelsChanged`
// when the history's steps did.
class UndoHistoryState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(QString undoLabel READ undoLabel NOTIFY changed)
    Q_PROPERTY(QString redoLabel READ redoLabel NOTIFY changed)
    Q_PROPERTY(QStringList labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(quillo::editor::HistoryModel* rows READ rows CONSTANT)

public:
    UndoHistoryState(EditorSession& session, HistoryModel& rows, QObject* parent);

    bool canUndo() const;
    bool canRedo() const;
    QString undoLabel() const;
    QString redoLabel() const;
    QStringList labels() const;
    HistoryModel* rows() const { return &m_rows; }

    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();

signals:
    void changed();
    void labelsChanged();

private:
    EditorSession& m_session;
    HistoryModel& m_rows;
};

// The text finding bar and the page's text boxes: whether the bar is open,
// the lines of text found on the visible page, as rectangles in page
// fractions, and the edit of one of them. Finding runs as a task of the
// EditorModel's.
class PageTextState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    Q_PROPERTY(bool isFinding READ isFinding NOTIFY isFindingChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY linesChanged)
    // [{index, string, x, y, width, height}]: the found lines.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY linesChanged)

public:
    // Starts the finding; the caller keeps the task until it ends.
    using Start = std::function<void()>;

    PageTextState(EditorSession& session, Start find, QObject* parent);

    bool isEditing() const;
    bool isFinding() const;
    int lineCount() const;
    QVariantList lines() const;

    Q_INVOKABLE void find() { m_find(); }
    // The found line at `index` turned into a text item to edit; any other index does nothing.
    Q_INVOKABLE void editLine(int index);
    Q_INVOKABLE void end();

signals:
    void isEditingChanged();
    void isFindingChanged();
    void linesChanged();

private:
    EditorSession& m_session;
    Start m_find;
};

// The placement armed by a tool: whether an item waits for a tap on a page,
// the hint shown meanwhile, and the size (page fractions) and rotation the
// item takes. One signal for all of it, as arming changes them together.
class PlacingState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QSizeF size READ size NOTIFY changed)
    Q_PROPERTY(double rotation READ rotation NOTIFY changed)

public:
    PlacingState(EditorSession& session, QObject* parent);

    bool isActive() const;
    QString hint() const;
    QSizeF size() const;
    double rotation() const;

    // The armed item put down at that spot of the page (page fractions).
    Q_INVOKABLE void place(int page, double x, double y);
    // Arms a form field of the shape ("text", "checkbox", ...); an unknown shape arms nothing.
    Q_INVOKABLE void startField(const QString& shape);

signals:
    void changed();

private:
    EditorSession& m_session;
};

// The page grid: whether it shows in place of the pages, and where its
// thumbnails come from: "image://quillogrid/<key>/<page>/<revision>", the
// revision moving on whenever the library file may have changed.
class PageGridState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShown READ isShown WRITE setShown NOTIFY isShownChanged)
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    PageGridState(EditorSession& session, QString key, QObject* parent);

    bool isShown() const;
    void setShown(bool shown);
    QString key() const { return m_key; }
    int revision() const { return m_revision; }
    // The library file may have changed: the thumbnails are asked for anew.
    void advance();

signals:
    void isShownChanged();
    void revisionChanged();

private:
    EditorSession& m_session;
    QString m_key;
    int m_revision = 0;
};

}  // namespace quillo::editor
