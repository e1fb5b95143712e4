import QtQuick
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// Over the visible page while page text is edited: a tinted box over every
// found line; a tap hands the line to the model to edit in place.
Item {
    id: boxes

    required property EditorModel editor

    Repeater {
        model: boxes.editor.pageText.lines
        delegate: Rectangle {
            required property var modelData
            readonly property rect box: EditorScreenInfo.lineBox(modelData.x, modelData.y, modelData.width,
                                                                 modelData.height, boxes.width, boxes.height)
            objectName: "lineBox-" + modelData.index
            x: box.x; y: box.y; width: box.width; height: box.height
            color: Qt.alpha(Theme.accent, 0.16)
            border.width: 1
            border.color: Qt.alpha(Theme.accent, 0.85)
            Accessible.role: Accessible.Button
            Accessible.name: Theme.localized("editor.canvas.editLineAccessibility", "Edit: %@").replace("%@", modelData.string)
            TapHandler { onTapped: boxes.editor.pageText.editLine(modelData.index) }
        }
    }
}
