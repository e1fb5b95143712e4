#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QQuickItem;

class QQmlEngine;

namespace quillo::design::test {

// One QML engine over the Quillo.Design module under the offscreen platform,
// collecting every warning Qt prints while it is alive.
class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    QQmlEngine& engine();
    // Builds `qml` in a window of the given size in the given appearance and
    // returns the rendered frame once its images have loaded or failed and
    // `ready` (when given) holds for the built item; errors and warnings go
    // to warnings().
    QImage render(const QString& qml, int width, int height, const QString& appearance,
                  const std::function<bool(QQuickItem&)>& ready = {});
    QStringList takeWarnings();
    // Builds `qml` without a window, for reading its properties.
    std::unique_ptr<QObject> create(const QString& qml);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Every item below `root` in the visual tree, the delegates of views and
// repeaters among them (they are not QObject children of the view).
std::vector<QQuickItem*> itemsBelow(QQuickItem& root);

// The process's Qt application, created once.
void ensureApplication();

}  // namespace quillo::design::test
