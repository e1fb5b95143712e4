import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Camera

// The chrome laid on the viewfinder: at the top the card format chip with
// its found badge, at the bottom the zoom stops and the card template rail
// with its hint. Everything comes from the model's chrome.
Item {
    id: chromeLayer

    required property QtObject model
    property real topInset: 14
    property real bottomInset: 32
    property Item pageControls: null
    // The live stamp's resting box, which the zoom capsule keeps clear of;
    // empty without a stamp.
    property rect avoid: Qt.rect(0, 0, 0, 0)
    readonly property var chrome: model.chrome

    Rectangle {
        objectName: "cardSizeChip"
        visible: chromeLayer.chrome.cardSizeLabel !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: chromeLayer.topInset
        width: chipRow.implicitWidth + 24
        height: chipRow.implicitHeight + 14
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.45)
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 8
            Text {
                text: chromeLayer.chrome.cardSizeLabel
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.family: "monospace"
                font.letterSpacing: 0.6
                color: Qt.rgba(1, 1, 1, 0.75)
            }
            Text {
                objectName: "cardBadge"
                text: chromeLayer.chrome.cardBadge
                font.pixelSize: 11
                font.weight: Font.Black
                font.letterSpacing: 0.8
                color: chromeLayer.chrome.cardFound ? Theme.success : Qt.rgba(1, 1, 1, 0.6)
                Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutQuad } }
            }
        }
    }

    // Never shown with the template rail; it stands where the stamp leaves room.
    Rectangle {
        objectName: "zoomStops"
        visible: chromeLayer.chrome.showsZoomStops
        readonly property rect place: chromeLayer.model.viewfinder.zoomCapsuleFrame(chromeLayer.width, chromeLayer.height,
                                                                          stops.implicitWidth + 6, 32,
                                                                          chromeLayer.bottomInset, chromeLayer.avoid)
        x: place.x
        y: place.y
        width: place.width
        height: place.height
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.45)
        Row {
            id: stops
            anchors.centerIn: parent
            Repeater {
                model: chromeLayer.chrome.zoomStops
                Controls.AbstractButton {
                    required property var modelData
                    width: 36
                    height: 26
                    Accessible.name: modelData.label
                    Accessible.checked: modelData.selected
                    onClicked: chromeLayer.model.chooseZoomStop(modelData.step)
                    background: Rectangle { radius: height / 2; color: parent.modelData.selected ? Theme.accent : "transparent" }
                    contentItem: Text {
                        text: parent.modelData.label
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 13
                        font.weight: parent.modelData.selected ? Font.Bold : Font.Medium
                        color: parent.modelData.selected ? Theme.onAccent : "white"
                    }
                }
            }
        }
    }

    // The card template rail with its hint, in the ID-card mode.
    Column {
        objectName: "cardTemplateRail"
        visible: chromeLayer.model.mode === CameraScreenModel.IDCard
        anchors.bottom: parent.bottom
        anchors.bottomMargin: chromeLayer.bottomInset
        width: parent.width
        spacing: 10
        Flickable {
            width: parent.width
            height: 30
            contentWidth: templates.implicitWidth + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: templates
                x: Math.max(16, (parent.parent.width - implicitWidth) / 2)
                spacing: 6
                Repeater {
                    model: chromeLayer.chrome.templates
                    Controls.AbstractButton {
                        required property var modelData
                        objectName: "template_" + modelData.raw
                        implicitWidth: templateLabel.implicitWidth + 26
                        implicitHeight: 30
                        Accessible.name: modelData.title
                        Accessible.checked: modelData.selected
                        onClicked: chromeLayer.model.selectCardTemplateNamed(modelData.raw)
                        background: Rectangle { radius: height / 2; color: parent.modelData.selected ? Theme.accent : Qt.rgba(0, 0, 0, 0.45) }
                        contentItem: Text {
                            id: templateLabel
                            text: parent.modelData.title
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: parent.modelData.selected ? Theme.onAccent : "white"
                        }
                    }
                }
            }
        }
        Rectangle {
            objectName: "cardHint"
            anchors.horizontalCenter: parent.horizontalCenter
            width: hint.implicitWidth + 24
            height: 26
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.45)
            Text {
                id: hint
                anchors.centerIn: parent
                text: chromeLayer.chrome.cardHint
                font.pixelSize: 10
                font.weight: Font.Black
                font.letterSpacing: 0.8
                color: Qt.rgba(1, 1, 1, 0.85)
            }
        }
    }
}
