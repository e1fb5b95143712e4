#pragma once

#include <QObject>
#include <QString>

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

}  // namespace quillo::editor
