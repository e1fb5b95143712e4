#pragma once

#include <QString>

#include <memory>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace quillo::design::test {
class QmlHarness;
}

namespace quillo::camera::test {

// Builds `body` (QML of Quillo.Camera) with `model` as the context property
// `property`, and shows it in a phone-sized offscreen window; the built item,
// or nothing when it did not build. `root` and `window` keep them.
QQuickItem* showInWindow(design::test::QmlHarness& harness, const QString& body, const char* property, QObject* model,
                         std::unique_ptr<QObject>& root, std::unique_ptr<QQuickWindow>& window);

}  // namespace quillo::camera::test
