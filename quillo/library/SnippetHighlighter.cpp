/*
 * Formats one character range of a text document bold and, when a valid colour is set, in that
 * colour. The range setters store a changed value, emit its signal and rehighlight; Qt then calls
 * highlightBlock for each block, which formats only its own share of the range.
 */
#include "quillo/library/SnippetHighlighter.h"

#include <QTextCharFormat>
#include <QTextDocument>

#include <algorithm>

namespace quillo::library {

SnippetHighlighter::SnippetHighlighter(QObject* parent) : QSyntaxHighlighter(parent) { }

void SnippetHighlighter::setQuickDocument(QQuickTextDocument* document)
{
    if (m_document == document)
        return;
    m_document = document;
    // The base class attaches here and schedules its own first pass, so no rehighlight is needed.
    setDocument(document ? document->textDocument() : nullptr);
    emit documentChanged();
}

void SnippetHighlighter::setStart(int start)
{
    if (m_start == start)
        return;
    m_start = start;
    emit rangeChanged();
    rehighlight();
}

void SnippetHighlighter::setLength(int length)
{
    if (m_length == length)
        return;
    m_length = length;
    emit rangeChanged();
    rehighlight();
}

void SnippetHighlighter::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    rehighlight();
}

void SnippetHighlighter::highlightBlock(const QString& text)
{
    if (m_length <= 0)
        return;
    // The range counts from the start of the whole text; a block holds part of it.
    const int offset = currentBlock().position();
    // With start 12, length 5 and a four-character block at position 10, begin is 2 and end is
    // min(7, 4) = 4.
    const int begin = std::max(m_start - offset, 0);
    const int end = std::min(m_start + m_length - offset, static_cast<int>(text.size()));
    if (begin >= end)
        return;
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    if (m_color.isValid())
        format.setForeground(m_color);
    setFormat(begin, end - begin, format);
}

}  // namespace quillo::library
