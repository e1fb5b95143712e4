import QtQuick
import Quillo.Design

// Print: the queue the document goes to; the scheduler does the rest.
ToolFlowView {
    id: view

    property QtObject model: null

    flow: model ? model.flow : null
    Component.onCompleted: if (model) model.appear()
    controls: Component {
        NoteText {
            objectName: "queueLine"
            text: view.model.queueLine
        }
    }
}
