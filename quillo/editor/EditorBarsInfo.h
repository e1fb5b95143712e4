#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::editor {

// What the editor's bottom bars list and how their read-outs read, for QML.
class EditorBarsInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{shape, title, symbol}]: the seven kinds of field, in order.
    Q_PROPERTY(QVariantList fieldShapes READ fieldShapes CONSTANT)
    // [{form, title, symbol}]: the shape picker's chips.
    Q_PROPERTY(QVariantList shapeChips READ shapeChips CONSTANT)
    // The watermark swatches after the accent, as "#rrggbb".
    Q_PROPERTY(QVariantList watermarkSwatches READ watermarkSwatches CONSTANT)

public:
    explicit EditorBarsInfo(QObject* parent = nullptr) : QObject(parent) { }

    QVariantList fieldShapes() const;
    QVariantList shapeChips() const;
    QVariantList watermarkSwatches() const;

    Q_INVOKABLE QString percentReadout(double fraction) const;
    // The style a shape chip arms: {form, colorHex, opacity, relativeLineWidth, isFilled}.
    Q_INVOKABLE QVariantMap pickedShape(const QString& form, bool filled) const;
};

}  // namespace quillo::editor
