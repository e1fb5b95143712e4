/*
 * Runs when QML creates the element, before its properties are set; finding "quilloeditor" in the
 * engine skips both providers that EditorImageProvider::install adds.
 */
#include "quillo/editor/EditorImageInstaller.h"

#include "quillo/editor/EditorImageProvider.h"
#include "quillo/editor/PageGridImages.h"

#include <QQmlEngine>

namespace quillo::editor {

void EditorImageInstaller::classBegin()
{
    QQmlEngine* engine = qmlEngine(this);
    if (engine && !engine->imageProvider(QStringLiteral("quilloeditor")))
        EditorImageProvider::install(*engine);
    if (engine)
        PageGridImageProvider::install(*engine);
}

}  // namespace quillo::editor
