import QtQuick
import QtQuick.Controls
import Quillo.Capture

// A document camera of its own: the preview with the live outline, a shutter
// that also fires by itself once the page holds still, and Save / Cancel. The
// pages come back straightened, one JPEG each, through `scanner`'s signals.
Item {
    id: view

    required property var controller
    property var scanner: DocumentScanner { }
    readonly property string owner: "00000000-0000-4000-8000-0000000000d0"

    Component.onCompleted: {
        controller.isDetectionEnabled = true
        controller.startCamera(owner)
    }
    Component.onDestruction: controller.stopCamera(owner)

    CameraPreview {
        id: preview
        anchors.fill: parent
        controller: view.controller
    }

    DocumentQuadOverlay {
        anchors.fill: parent
        // Reading detectedQuad makes the binding follow each new quad.
        geometry: view.controller.detectedQuad, view.controller.quadOverlay(width, height)
        isSteady: view.controller.stabilityProgress >= 1
        progress: view.controller.stabilityProgress
    }

    Connections {
        target: view.controller
        function onAutoCaptureTickChanged() {
            view.controller.takePhoto()
            view.controller.rearm()
        }
        function onPhotoCaptured(jpeg) { view.scanner.addPhoto(jpeg) }
        function onCaptureFailed(message) { view.scanner.fail(message) }
    }

    Row {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 24
        spacing: 24

        Button { text: qsTr("Cancel"); onClicked: view.scanner.cancel() }
        Item {
            width: 72
            height: 72
            AutoCaptureRing {
                anchors.fill: parent
                progress: view.controller.stabilityProgress
                isArmed: view.controller.stabilityProgress >= 1
            }
            RoundButton {
                anchors.centerIn: parent
                width: 60
                height: 60
                enabled: view.controller.status === CameraController.Running
                onClicked: view.controller.takePhoto()
            }
        }
        Button {
            text: qsTr("Save (%1)").arg(view.scanner.pageCount)
            enabled: !view.scanner.isBusy
            onClicked: view.scanner.save()
        }
    }
}
