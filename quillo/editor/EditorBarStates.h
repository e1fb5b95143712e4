#pragma once

#include "quillo/editor/EditorListModels.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace quillo::editor {

class EditorSession;
class MarkupInkSurface;

// The settings of the editor's bars as the bars bind to them, one object per
// bar, each a constant part of the EditorModel (`editor.watermark.text`).
// They read and write the session; the EditorModel tells their signals when
// the session reports a change, so each signal means a real one. Unknown
// names and colours that are not "#rrggbb" change nothing.

// The watermark bar: the text laid over every page and how it looks.
class WatermarkBarState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool tiled READ tiled WRITE setTiled NOTIFY tiledChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)

public:
    WatermarkBarState(EditorSession& session, QObject* parent);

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

signals:
    void textChanged();
    void tiledChanged();
    void colorChanged();
    void sizeChanged();
    void opacityChanged();

private:
    EditorSession& m_session;
};

// The numbering bar: how the page numbers read, where they sit and look.
class NumberingBarState final : public QObject {
    Q_OBJECT
    // "plain", "pageN" or "pageNofM".
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY styleChanged)
    // "bottomCenter", "bottomRight", "topCenter", ...
    Q_PROPERTY(QString spot READ spot WRITE setSpot NOTIFY spotChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)

public:
    NumberingBarState(EditorSession& session, QObject* parent);

    QString style() const;
    void setStyle(const QString& style);
    QString spot() const;
    void setSpot(const QString& spot);
    QString color() const;
    void setColor(const QString& color);
    double size() const;
    void setSize(double size);

signals:
    void styleChanged();
    void spotChanged();
    void colorChanged();
    void sizeChanged();

private:
    EditorSession& m_session;
};

// The markup bar: the ink tool, its colour and width, and the canvas the
// strokes are drawn on (an InkSurface for the ink layer).
class MarkupBarState final : public QObject {
    Q_OBJECT
    // "pen", "highlighter" or "eraser".
    Q_PROPERTY(QString tool READ tool WRITE setTool NOTIFY toolChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QObject* surface READ surface CONSTANT)

public:
    MarkupBarState(EditorSession& session, QObject* parent);

    QString tool() const;
    void setTool(const QString& tool);
    QString color() const;
    void setColor(const QString& color);
    double width() const;
    void setWidth(double width);
    QObject* surface() const;
    MarkupInkSurface* inkSurface() const { return m_surface; }

signals:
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
// show it, and what they change of it. One signal for all of it, as the
// selection changes them together; without a selection every value is its
// empty default and every change does nothing.
class SelectedItemState final : public QObject {
    Q_OBJECT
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

    Q_INVOKABLE void toggleBold();
    Q_INVOKABLE void setFontSize(int points);
    Q_INVOKABLE void setColor(const QString& color);
    Q_INVOKABLE void setOpacity(double opacity);
    Q_INVOKABLE void duplicate();
    Q_INVOKABLE void remove();

signals:
    void changed();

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

signals:
    void changed();
    void labelsChanged();

private:
    EditorSession& m_session;
    HistoryModel& m_rows;
};

// The text finding bar and the page's text boxes: the lines of text found
// on the visible page, as rectangles in page fractions, and the edit of one
// of them. Finding runs as a task of the EditorModel's.
class PageTextState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isFinding READ isFinding NOTIFY isFindingChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY linesChanged)
    // [{index, string, x, y, width, height}]: the found lines.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY linesChanged)

public:
    // Starts the finding; the caller keeps the task until it ends.
    using Start = std::function<void()>;

    PageTextState(EditorSession& session, Start find, QObject* parent);

    bool isFinding() const;
    int lineCount() const;
    QVariantList lines() const;

    Q_INVOKABLE void find() { m_find(); }
    // The found line at `index` turned into a text item to edit; any other index does nothing.
    Q_INVOKABLE void editLine(int index);
    Q_INVOKABLE void end();

signals:
    void isFindingChanged();
    void linesChanged();

private:
    EditorSession& m_session;
    Start m_find;
};

}  // namespace quillo::editor
