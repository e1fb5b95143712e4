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

// The markup bar's state, as the views compare its ink tool.
struct MarkupBarStateForeign {
    Q_GADGET
    QML_FOREIGN(quillo::editor::MarkupBarState)
    QML_NAMED_ELEMENT(MarkupBarState)
    QML_UNCREATABLE("The editor's model makes its markup bar's state.")
};

}  // namespace quillo::editor
