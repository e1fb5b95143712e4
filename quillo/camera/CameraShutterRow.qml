import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Capture
import Quillo.Design
import Quillo.Camera

// All tools, the shutter of the mode and the trailing control: Finish once a
// page is taken, else the look of the next page (or the flash in the live
// modes).
RowLayout {
    id: row

    required property QtObject model
    readonly property QtObject camera: model.camera
    readonly property real progress: camera ? camera.stabilityProgress : 0

    spacing: 0

    component RoundButton: Controls.AbstractButton {
        id: round
        property string symbol
        property color tint: Theme.ink
        property real size: 18
        implicitWidth: 58
        implicitHeight: 58
        Accessible.role: Accessible.Button
        background: Rectangle { radius: width / 2; color: Theme.chipFill }
        contentItem: SymbolIcon { name: round.symbol; size: round.size; color: round.tint }
    }

    Item {
        Layout.preferredWidth: 104
        Layout.fillHeight: true
        RoundButton {
            objectName: "allTools"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            symbol: "square.grid.2x2.fill"
            size: 19
            Accessible.name: Theme.localized("All tools", "All tools")
            onClicked: row.model.openAllTools()
        }
    }
    Item { Layout.fillWidth: true }

    Item {
        implicitWidth: 72
        implicitHeight: 72
        Controls.AbstractButton {
            objectName: "shutter"
            visible: row.model.shooting.shutterKind === CameraShooting.Shot
            anchors.fill: parent
            enabled: row.model.shooting.canShoot
            Accessible.name: Theme.localized("Capture", "Capture")
            onClicked: row.model.shooting.shootLater()
            contentItem: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 58 * row.model.shooting.shutterScale
                    height: width
                    radius: width / 2
                    color: Theme.ink
                    opacity: parent.parent.enabled ? 1 : 0.4
                    Behavior on width { NumberAnimation { duration: 60; easing.type: Easing.OutQuad } }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: 3
                    border.color: Theme.ink
                }
                AutoCaptureRing {
                    anchors.fill: parent
                    progress: row.progress
                    isArmed: row.progress >= 1
                    dark: Theme.dark
                }
            }
        }
        Controls.AbstractButton {
            objectName: "keepTranslation"
            visible: row.model.shooting.shutterKind === CameraShooting.Keep
            anchors.fill: parent
            enabled: !row.model.shooting.isProcessingCapture
            onClicked: row.model.live.requestCapture()
            Accessible.name: Theme.localized("camera.liveTranslate.keep", "Keep this as a translated document")
            contentItem: Item {
                Rectangle { anchors.centerIn: parent; width: 58; height: 58; radius: 29; color: Theme.ink }
                Rectangle { anchors.fill: parent; radius: width / 2; color: "transparent"; border.width: 3; border.color: Theme.ink }
                SymbolIcon { anchors.centerIn: parent; name: "doc.badge.arrow.up"; size: 20; color: Theme.backdrop }
            }
        }
        Item {
            objectName: "liveBadge"
            visible: row.model.shooting.shutterKind === CameraShooting.Live
            anchors.fill: parent
            Accessible.ignored: true
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: Theme.inkDim
            }
            Text {
                anchors.centerIn: parent
                text: Theme.localized("LIVE", "LIVE")
                font.pixelSize: 10
                font.weight: Font.Black
                font.letterSpacing: 0.8
                color: Theme.inkFaint
            }
        }
    }

    Item { Layout.fillWidth: true }
    Item {
        Layout.preferredWidth: 104
        Layout.fillHeight: true
        Controls.AbstractButton {
            objectName: "finish"
            visible: row.model.trailingControl === CameraScreenModel.Finish
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: 44
            implicitWidth: finishText.implicitWidth + 36
            Accessible.name: finishText.text
            onClicked: row.model.covers.finish()
            background: Rectangle { radius: height / 2; color: Theme.accent }
            contentItem: Text {
                id: finishText
                text: Theme.localized("camera.scanner.finishLabel", "Finish")
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.onAccent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        RoundButton {
            objectName: "flash"
            visible: row.model.trailingControl === CameraScreenModel.Flash
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool on: row.camera !== null && row.camera.isTorchOn
            symbol: on ? "bolt.fill" : "bolt.slash"
            tint: on ? Theme.accent : Theme.ink
            Accessible.name: on ? Theme.localized("camera.scanner.turnFlashOff", "Turn the flash off")
                                : Theme.localized("camera.scanner.turnFlashOn", "Turn the flash on")
            onClicked: row.model.toggleTorch()
        }
        Controls.AbstractButton {
            objectName: "look"
            visible: row.model.trailingControl === CameraScreenModel.Look
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 58
            implicitHeight: 58
            Accessible.name: Theme.localized("Look", "Look")
            onClicked: row.model.settings.openCaptureSettings()
            readonly property color tint: row.model.looks.hasPreset ? Theme.accent : Theme.ink
            background: Rectangle { radius: width / 2; color: Theme.chipFill }
            contentItem: Column {
                spacing: 2
                topPadding: 11
                SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; name: row.model.looks.shownSymbol; size: 17; color: parent.parent.tint }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 52
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: row.model.looks.shownTitle
                    font.pixelSize: 9
                    font.weight: Font.DemiBold
                    color: parent.parent.tint
                }
            }
        }
    }
}
