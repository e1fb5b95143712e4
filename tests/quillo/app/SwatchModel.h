#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::test {

// A colour (a name or #rrggbb) for Swatch.qml to fill itself with; fixtures
// set it. QtCore only, as every model.
class SwatchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)

public:
    using QObject::QObject;

    QString color() const { return m_color; }
    void setColor(const QString& color);

signals:
    void colorChanged();

private:
    QString m_color = QStringLiteral("black");
};

}  // namespace quillo::test
