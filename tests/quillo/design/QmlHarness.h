#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;

class QQmlEngine;
class QQuickItem;

namespace quillo::design::test {

// One QML engine over the Quillo.Design module under the offscreen platform,
// collecting every warning Qt prints while it is alive.
class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    QQmlEngine& engine();
    // Builds `qml` in a window of the given size in the given appearance and
    // returns the rendered frame; errors and warnings go to warnings().
    QImage render(const QString& qml, int width, int height, const QString& appearance);
    QStringList takeWarnings();
    // Builds `qml` without a window, for reading its properties.
    std::unique_ptr<QObject> create(const QString& qml);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The process's Qt application, created once.
void ensureApplication();

// The first visible item named `name` in the visual tree below `item` (items
// made by loaders are no QObject children); nothing without one.
QQuickItem* findVisibleItem(QQuickItem* item, const QString& name);

}  // namespace quillo::design::test
