/*
 * Publishes a model to QML, builds an item from source text and shows it at 393 × 852, returning
 * null when the root is not an item.
 */
#include "tests/quillo/camera/CaptureViewsSupport.h"

#include "tests/quillo/design/QmlHarness.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo::camera::test {

QQuickItem* showInWindow(design::test::QmlHarness& harness, const QString& body, const char* property, QObject* model,
                         std::unique_ptr<QObject>& root, std::unique_ptr<QQuickWindow>& window)
{
    // Set before the item is created, because its bindings look the name up while they are built.
    harness.engine().rootContext()->setContextProperty(QString::fromLatin1(property), model);
    root = harness.create(QStringLiteral("import QtQuick\nimport Quillo.Camera\n") + body);
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (!item)
        return nullptr;
    window = std::make_unique<QQuickWindow>();
    window->resize(393, 852);
    // This sets the visual parent only; root still owns the item.
    item->setParentItem(window->contentItem());
    item->setSize(QSizeF(393, 852));
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return item;
}

}  // namespace quillo::camera::test
