import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Capture
import Quillo.EditorScreen

// The editor's full-screen camera for new pages: the live picture with the
// page's outline, the count of shots and the shutter; Cancel and "Add N" at
// the top. Without a camera, "No camera" in place of the picture. Its model
// is the visit of the add-pages camera that the app opened.
Rectangle {
    id: view

    required property QtObject model
    readonly property var camera: model.camera

    color: "black"
    Component.onCompleted: model.appear()
    Component.onDestruction: model.disappear()

    Item {
        id: cameraLayer
        objectName: "cameraLayer"
        anchors.fill: parent
        visible: !view.model.showsUnavailable

        CameraPreview {
            objectName: "addPagesPreview"
            anchors.fill: parent
            controller: view.camera
            isActive: cameraLayer.visible
        }
        DocumentQuadOverlay {
            objectName: "addPagesQuad"
            anchors.fill: parent
            visible: view.camera.detectedQuad.length === 4
            geometry: {
                const tick = view.camera.detectedQuad  // follows the outline as it moves
                return view.camera.quadOverlay(width, height)
            }
            isSteady: view.camera.stabilityProgress >= 1
            progress: 0
            dark: Theme.dark
        }
        Column {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 14
            Rectangle {
                objectName: "pageCountCapsule"
                visible: view.model.pageCount > 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: countText.implicitWidth + 28
                height: countText.implicitHeight + 14
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.55)
                Text {
                    id: countText
                    anchors.centerIn: parent
                    text: view.model.pageCountText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
            Controls.AbstractButton {
                objectName: "shutter"
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: 82
                implicitHeight: 82 + 30
                enabled: view.model.canShoot
                Accessible.name: Theme.localized("Capture a page", "Capture a page")
                onClicked: view.model.shoot()
                contentItem: Item {
                    opacity: parent.enabled ? 1 : 0.4
                    Rectangle {
                        y: 0
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 82; height: 82; radius: 41
                        color: "transparent"
                        border.width: 3
                        border.color: "white"
                        Rectangle { anchors.centerIn: parent; width: 68; height: 68; radius: 34; color: "white" }
                    }
                }
            }
        }
    }

    Column {
        objectName: "noCamera"
        visible: view.model.showsUnavailable
        anchors.centerIn: parent
        spacing: 10
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "camera"; size: 44; color: Qt.rgba(1, 1, 1, 0.6)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Theme.localized("No camera", "No camera")
            font.pixelSize: 22
            font.weight: Font.Bold
            color: "white"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Theme.localized("Add pages from Photos instead.", "Add pages from Photos instead.")
            font.pixelSize: 15
            color: Qt.rgba(1, 1, 1, 0.6)
        }
    }

    // The navigation bar.
    Item {
        width: parent.width
        height: 50
        Controls.AbstractButton {
            objectName: "cameraCancel"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: cancelText.implicitWidth
            implicitHeight: 32
            onClicked: view.model.cancel()
            contentItem: Text {
                id: cancelText
                text: Theme.localized("Cancel", "Cancel")
                font.pixelSize: 17
                color: "white"
                verticalAlignment: Text.AlignVCenter
            }
        }
        Controls.AbstractButton {
            objectName: "cameraAdd"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: addText.implicitWidth
            implicitHeight: 32
            enabled: view.model.canAdd
            onClicked: view.model.add()
            contentItem: Text {
                id: addText
                text: view.model.addTitle
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: parent.enabled ? "white" : Qt.rgba(1, 1, 1, 0.35)
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    EditorAlert {
        objectName: "cameraError"
        title: Theme.localized("That didn't work", "That didn't work")
        message: view.model.errorMessage
        visible: view.model.errorMessage !== ""
        buttons: [{ text: Theme.localized("OK", "OK"), role: "cancel" }]
        onChosen: view.model.errorMessage = ""
    }
}
