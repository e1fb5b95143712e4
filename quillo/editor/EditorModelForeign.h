#pragma once

#include "quillo/editor/EditorModel.h"

#include <QtQml/qqml.h>

namespace quillo::editor {

// The editor's model as the views' property type; screens hand it in.
struct EditorModelForeign {
    Q_GADGET
    QML_FOREIGN(quillo::editor::EditorModel)
    QML_NAMED_ELEMENT(EditorModel)
    QML_UNCREATABLE("The editor screen makes the editor's model.")
};

}  // namespace quillo::editor
