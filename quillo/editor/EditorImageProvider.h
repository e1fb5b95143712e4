#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

namespace quillo::editor {

// Serves the editors' page pictures as "image://quilloeditor/<key>/<page>/<version>",
// straight from the pictures in memory: the QImage shares their pixels.
class EditorImageProvider final : public QQuickImageProvider {
public:
    EditorImageProvider();

    static void install(QQmlEngine& engine);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace quillo::editor
