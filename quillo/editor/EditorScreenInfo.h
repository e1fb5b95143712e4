#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::editor {

// What the editor screen's bars, sheets and overlays offer and how they
// read and measure, for QML (EditorScreenBars, the paper sizes and fits).
class EditorScreenInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{title, symbol}]: the forms bar's marks; armed by their place.
    Q_PROPERTY(QVariantList formMarks READ formMarks CONSTANT)
    // "#rrggbb" texts and points, in order.
    Q_PROPERTY(QStringList markupColours READ markupColours CONSTANT)
    Q_PROPERTY(QVariantList markupWidths READ markupWidths CONSTANT)
    // [{tool, title, symbol}]: pen, highlighter, eraser.
    Q_PROPERTY(QVariantList markupTools READ markupTools CONSTANT)
    Q_PROPERTY(QVariantList textSizes READ textSizes CONSTANT)
    // The numbering swatches after the accent.
    Q_PROPERTY(QStringList numberingSwatches READ numberingSwatches CONSTANT)
    // [{style, title}] and [{spot, symbol}].
    Q_PROPERTY(QVariantList numberStyles READ numberStyles CONSTANT)
    Q_PROPERTY(QVariantList numberSpots READ numberSpots CONSTANT)
    // [{paper, title, dimensions}] without 4 × 6 in; [{fit, title, detail}].
    Q_PROPERTY(QVariantList paperSizes READ paperSizes CONSTANT)
    Q_PROPERTY(QVariantList paperFits READ paperFits CONSTANT)
    Q_PROPERTY(double scrubberInset READ scrubberInset CONSTANT)

public:
    explicit EditorScreenInfo(QObject* parent = nullptr) : QObject(parent) { }

    QVariantList formMarks() const;
    QStringList markupColours() const;
    QVariantList markupWidths() const;
    QVariantList markupTools() const;
    QVariantList textSizes() const;
    QStringList numberingSwatches() const;
    QVariantList numberStyles() const;
    QVariantList numberSpots() const;
    QVariantList paperSizes() const;
    QVariantList paperFits() const;
    double scrubberInset() const;

    Q_INVOKABLE bool showsScrubber(bool markingUp, int pageCount) const;
    Q_INVOKABLE int scrubbedPage(double y, double height, int pageCount) const;
    Q_INVOKABLE double scrubberThumbY(double height, int pageCount, int currentPage) const;
    Q_INVOKABLE double scrubberTrack(double height) const;
    Q_INVOKABLE QRectF lineBox(double x, double y, double width, double height, double pageWidth,
                               double pageHeight) const;
    Q_INVOKABLE QString textFindingText(bool finding, int lineCount) const;
    // [{number, label}], newest first.
    Q_INVOKABLE QVariantList historyRows(const QStringList& labels) const;
    Q_INVOKABLE QString historyTitle(int steps) const;
    Q_INVOKABLE QString lineWidthAccessibility(double width) const;
    Q_INVOKABLE QString numberSizeReadout(double fraction) const;
    Q_INVOKABLE QString resizeToText(const QString& paperTitle) const;
    Q_INVOKABLE QString paperTitle(const QString& paper) const;
    Q_INVOKABLE QString fitDetail(const QString& fit) const;
};

}  // namespace quillo::editor
