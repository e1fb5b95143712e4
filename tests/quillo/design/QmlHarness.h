#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QQuickItem;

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

// The first visible item named `name` in the visual tree below `item` (items
// made by loaders are no QObject children); nothing without one.
QQuickItem* findVisibleItem(QQuickItem* item, const QString& name);

// Whether the window showing `item` has yet to lay out a change: a
// positioner moves what it holds only when the window polishes.
bool hasPendingLayout(const QQuickItem* item);

// The point at `at` (fractions of its width and height) of `item` in its
// window; meaningful once hasPendingLayout() is false.
QPoint scenePoint(const QQuickItem* item, QPointF at = {0.5, 0.5});

// Whether a visible item under `item` (itself included) shows exactly `text`.
bool showsText(QQuickItem* item, const QString& text);

}  // namespace quillo::design::test
