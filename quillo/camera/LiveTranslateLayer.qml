import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Translate

// Over the live text scanner: the translated lines, the language chip that
// opens the target sheet, and the pill that says what the scanner does or
// why nothing translates.
Item {
    id: chromeLayer

    required property QtObject model
    readonly property var chrome: model.live.chrome

    onWidthChanged: model.live.setViewSize(width, height)
    onHeightChanged: model.live.setViewSize(width, height)
    Component.onCompleted: model.live.setViewSize(width, height)

    LiveTranslateOverlay {
        anchors.fill: parent
        model: chromeLayer.model.live.translation
    }

    Rectangle {
        objectName: "languageChip"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 14
        width: chipRow.implicitWidth + 28
        height: 34
        radius: 17
        color: Qt.rgba(0, 0, 0, 0.55)
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 8
            Text { objectName: "sourceName"; text: chromeLayer.chrome.source; font.pixelSize: 12; font.weight: Font.DemiBold; color: Qt.rgba(1, 1, 1, 0.85); anchors.verticalCenter: parent.verticalCenter }
            SymbolIcon { name: "arrow.right"; size: 10; color: Qt.rgba(1, 1, 1, 0.5); anchors.verticalCenter: parent.verticalCenter }
            Controls.AbstractButton {
                objectName: "targetButton"
                implicitWidth: targetRow.implicitWidth
                implicitHeight: 30
                onClicked: chromeLayer.model.live.showsLanguages = true
                contentItem: Row {
                    id: targetRow
                    spacing: 4
                    Text { text: chromeLayer.chrome.target; font.pixelSize: 12; font.weight: Font.DemiBold; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    SymbolIcon { name: "chevron.down"; size: 9; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }

    Rectangle {
        objectName: "liveFailure"
        visible: chromeLayer.chrome.pill === "failure"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        width: parent.width - 60
        height: failureText.implicitHeight + 24
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.6)
        Text {
            id: failureText
            anchors.centerIn: parent
            width: parent.width - 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: chromeLayer.chrome.pillText
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "white"
        }
    }
    Rectangle {
        objectName: "liveStatus"
        visible: chromeLayer.chrome.pill === "status"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        width: statusRow.implicitWidth + 24
        height: 30
        radius: 15
        color: Qt.rgba(0, 0, 0, 0.45)
        Row {
            id: statusRow
            anchors.centerIn: parent
            spacing: 7
            Controls.BusyIndicator {
                visible: chromeLayer.chrome.spinner
                running: visible
                width: 16
                height: 16
                palette.dark: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text { text: chromeLayer.chrome.pillText; font.pixelSize: 12; color: Qt.rgba(1, 1, 1, 0.85); anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
