import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The ink choices, the current one ringed in the accent.
Row {
    id: dots

    property QtObject model: null

    spacing: 10
    Repeater {
        model: dots.model ? dots.model.inks : []
        delegate: Controls.AbstractButton {
            id: dot
            required property string modelData
            required property int index
            readonly property bool current: dots.model.inkIndex === index
            objectName: "inkDot-" + index
            width: 24
            height: 24
            Accessible.name: Theme.localized("Ink colour", "Ink colour")
            onClicked: dots.model.selectInk(index)
            background: Rectangle {
                radius: width / 2
                color: dot.modelData
                border.width: dot.current ? 2.5 : 1
                // The ring keeps a dark ink in sight on a dark sheet.
                border.color: dot.current ? Theme.accent : Theme.textFaint
            }
        }
    }
}
