import QtQuick
import Quillo.Design

// The clock-in stamp over the viewfinder in the timestamp mode: it ticks
// once a second while shown, follows a drag that starts after 10 points,
// and is stored where it is dropped (kept within its bounds by the model).
Item {
    id: chromeLayer

    required property QtObject model
    property real widthFraction: 0.52
    property var rows: model.timestampRows()
    property real dragX: 0
    property real dragY: 0
    readonly property real w: Math.min(width, height) * widthFraction
    readonly property var chrome: model.chrome
    // Where the stamp rests at its stored place, whatever a drag shows meanwhile.
    readonly property rect restingBox: Qt.rect(chrome.timestampX * width - stamp.width / 2,
                                               chrome.timestampY * height - stamp.height / 2,
                                               stamp.width, stamp.height)

    Timer {
        interval: 1000
        repeat: true
        running: chromeLayer.visible
        onTriggered: chromeLayer.rows = chromeLayer.model.timestampRows()
    }
    Connections {
        target: chromeLayer.model.session
        function onTimestampPlaceChanged() { chromeLayer.rows = chromeLayer.model.timestampRows() }
    }

    Item {
        id: stamp
        objectName: "liveTimestamp"
        width: chromeLayer.w + 8
        height: column.height + 8
        x: chromeLayer.chrome.timestampX * chromeLayer.width + chromeLayer.dragX - width / 2
        y: chromeLayer.chrome.timestampY * chromeLayer.height + chromeLayer.dragY - height / 2
        Accessible.name: Theme.localized("Timestamp. Drag to move.", "Timestamp. Drag to move.")

        Column {
            id: column
            anchors.centerIn: parent
            width: chromeLayer.w
            Rectangle {
                width: chromeLayer.w
                height: header.implicitHeight + chromeLayer.w * 0.06
                color: Theme.accent
                Text {
                    id: header
                    anchors.centerIn: parent
                    width: chromeLayer.w
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: chromeLayer.rows.header
                    font.pixelSize: chromeLayer.w * 0.085
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
            Rectangle {
                width: chromeLayer.w
                height: time.implicitHeight + chromeLayer.w * 0.024
                color: Qt.rgba(1, 1, 1, 0.94)
                Text {
                    id: time
                    anchors.centerIn: parent
                    text: chromeLayer.rows.time
                    textFormat: Text.PlainText
                    font.pixelSize: chromeLayer.w * 0.2
                    font.weight: Font.Bold
                    color: "black"
                }
            }
            Item { width: 1; height: chromeLayer.w * 0.02 }
            Text {
                width: chromeLayer.w
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: chromeLayer.rows.date
                textFormat: Text.PlainText
                font.pixelSize: chromeLayer.w * 0.068
                font.weight: Font.Medium
                color: "white"
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.8)
            }
            Text {
                visible: chromeLayer.rows.place !== ""
                width: chromeLayer.w
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                text: chromeLayer.rows.place
                textFormat: Text.PlainText
                font.pixelSize: chromeLayer.w * 0.068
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
            onTranslationChanged: if (active) { chromeLayer.dragX = translation.x; chromeLayer.dragY = translation.y }
            onActiveChanged: if (!active) {
                chromeLayer.model.dropTimestamp(translation.x, translation.y, chromeLayer.width, chromeLayer.height)
                chromeLayer.dragX = 0
                chromeLayer.dragY = 0
            }
        }
    }
}
