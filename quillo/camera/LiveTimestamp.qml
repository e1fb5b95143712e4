import QtQuick
import Quillo.Design

// The clock-in stamp over the viewfinder in the timestamp mode: it ticks
// once a second while shown, follows a drag that starts after 10 points,
// and is stored where it is dropped (kept within its bounds by the model).
Item {
    id: layer

    required property QtObject model
    property real widthFraction: 0.52
    property var rows: model.timestampRows()
    property real dragX: 0
    property real dragY: 0
    readonly property real w: Math.min(width, height) * widthFraction
    readonly property var chrome: model.chrome

    Timer {
        interval: 1000
        repeat: true
        running: layer.visible
        onTriggered: layer.rows = layer.model.timestampRows()
    }
    Connections {
        target: layer.model.session
        function onTimestampPlaceChanged() { layer.rows = layer.model.timestampRows() }
    }

    Item {
        id: stamp
        objectName: "liveTimestamp"
        width: layer.w + 8
        height: column.height + 8
        x: layer.chrome.timestampX * layer.width + layer.dragX - width / 2
        y: layer.chrome.timestampY * layer.height + layer.dragY - height / 2
        Accessible.name: Theme.localized("Timestamp. Drag to move.", "Timestamp. Drag to move.")

        Column {
            id: column
            anchors.centerIn: parent
            width: layer.w
            Rectangle {
                width: layer.w
                height: header.implicitHeight + layer.w * 0.06
                color: Theme.accent
                Text {
                    id: header
                    anchors.centerIn: parent
                    width: layer.w
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: layer.rows.header
                    font.pixelSize: layer.w * 0.085
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
            Rectangle {
                width: layer.w
                height: time.implicitHeight + layer.w * 0.024
                color: Qt.rgba(1, 1, 1, 0.94)
                Text {
                    id: time
                    anchors.centerIn: parent
                    text: layer.rows.time
                    textFormat: Text.PlainText
                    font.pixelSize: layer.w * 0.2
                    font.weight: Font.Bold
                    color: "black"
                }
            }
            Item { width: 1; height: layer.w * 0.02 }
            Text {
                width: layer.w
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: layer.rows.date
                textFormat: Text.PlainText
                font.pixelSize: layer.w * 0.068
                font.weight: Font.Medium
                color: "white"
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.8)
            }
            Text {
                visible: layer.rows.place !== ""
                width: layer.w
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                text: layer.rows.place
                textFormat: Text.PlainText
                font.pixelSize: layer.w * 0.068
                font.weight: Font.Medium
                color: "white"
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.8)
            }
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.35)
        }
        DragHandler {
            id: drag
            target: null
            dragThreshold: 10
            onTranslationChanged: if (active) { layer.dragX = translation.x; layer.dragY = translation.y }
            onActiveChanged: if (!active) {
                layer.model.dropTimestamp(translation.x, translation.y, layer.width, layer.height)
                layer.dragX = 0
                layer.dragY = 0
            }
        }
    }
}
