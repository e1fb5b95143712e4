import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A segmented picker: one segment per title, the chosen one filled. The
// choice lives with the caller; a tap reports its index through `chosen`.
Column {
    id: control

    property string label
    property var titles: []
    property int selectedIndex: 0

    signal chosen(int index)

    spacing: 6

    Text {
        visible: control.label.length > 0
        text: control.label
        color: Theme.inkSecondary
        font.pixelSize: 13 * Theme.textScale.footnote
    }
    Rectangle {
        width: control.width
        height: 34
        radius: 9
        color: Theme.fill
        Row {
            anchors.fill: parent
            anchors.margins: 2
            Repeater {
                model: control.titles
                Controls.AbstractButton {
                    id: segment
                    required property string modelData
                    required property int index
                    objectName: "segment" + index
                    width: (control.width - 4) / Math.max(1, control.titles.length)
                    height: parent.height
                    Accessible.name: modelData
                    onClicked: control.chosen(index)
                    background: Rectangle {
                        radius: 7
                        color: segment.index === control.selectedIndex ? Theme.card : "transparent"
                    }
                    contentItem: Text {
                        text: segment.modelData
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.ink
                        font.pixelSize: 13 * Theme.textScale.footnote
                        font.weight: segment.index === control.selectedIndex ? Font.DemiBold : Font.Normal
                    }
                }
            }
        }
    }
}
