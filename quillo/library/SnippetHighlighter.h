#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::library {

// Draws one range of a plain-text TextEdit's text bold in a colour of its own:
// the matched words of a search snippet. The text stays plain, so nothing
// of a page's text is ever read as markup.
class SnippetHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ quickDocument WRITE setQuickDocument NOTIFY documentChanged)
    // In UTF-16 units of the text; a length of 0 highlights nothing.
    Q_PROPERTY(int start READ start WRITE setStart NOTIFY rangeChanged)
    Q_PROPERTY(int length READ length WRITE setLength NOTIFY rangeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit SnippetHighlighter(QObject* parent = nullptr);

    QQuickTextDocument* quickDocument() const { return m_document; }
    void setQuickDocument(QQuickTextDocument* document);
    int start() const { return m_start; }
    void setStart(int start);
    int length() const { return m_length; }
    void setLength(int length);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

signals:
    void documentChanged();
    void rangeChanged();
    void colorChanged();

protected:
    void highlightBlock(const QString& text) override;

private:
    QPointer<QQuickTextDocument> m_document;
    int m_start = 0;
    int m_length = 0;
    QColor m_color;
};

}  // namespace quillo::library
