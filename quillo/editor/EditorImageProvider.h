#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

namespace quillo::editor {

// Serves the editors' page pictures as "image://quilloeditor/<key>/<page>/<version>",
// straight from the pictures in memory: the QImage shares their pixels.
class EditorImageProvider final : public QQuickImageProvider {
public:
    EditorImageProvider();

    // Installs this provider and the one of the placed pictures ("quilloitem").
    static void install(QQmlEngine& engine);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// Serves the pictures placed on pages as "image://quilloitem/<payload id>",
// each decoded once (ItemImageBoard).
class ItemImageProvider final : public QQuickImageProvider {
public:
    ItemImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace quillo::editor
