import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Camera

// Close at the leading edge; the capture-mode menu (or the mode's title), the
// lens switch of the ID photo, the flash and the capture settings at the
// trailing edge.
RowLayout {
    id: bar

    required property QtObject model
    readonly property QtObject camera: model.camera
    // Floating over the camera's picture (the mega scan) the bar has no
    // backdrop of its own: it draws in the light ink of the dark appearance,
    // with a faint shadow, so it reads over any picture in either appearance.
    property bool overPicture: false
    readonly property color ink: overPicture ? Qt.rgba(245 / 255, 246 / 255, 247 / 255, 1) : Theme.ink
    readonly property color inkMuted: overPicture ? Qt.rgba(245 / 255, 246 / 255, 247 / 255, 0.75) : Theme.inkMuted

    spacing: 4
    height: 48

    component BarButton: Controls.AbstractButton {
        id: button
        property string symbol
        property color tint: bar.ink
        property real size: 16
        Layout.preferredWidth: 44
        Layout.preferredHeight: 44
        Accessible.role: Accessible.Button
        contentItem: SymbolIcon {
            name: button.symbol
            size: button.size
            color: button.tint
            style: bar.overPicture ? Text.Raised : Text.Normal
            styleColor: Qt.rgba(0, 0, 0, 0.45)
        }
    }

    BarButton {
        objectName: "closeCamera"
        symbol: "xmark"
        size: 17
        Accessible.name: Theme.localized("Close the camera", "Close the camera")
        onClicked: bar.model.closeScreen()
    }
    Item { Layout.fillWidth: true }

    CaptureModeMenu {
        visible: bar.model.settings.showsCaptureModeMenu
        model: bar.model
    }
    Text {
        visible: !bar.model.settings.showsCaptureModeMenu
        text: bar.model.modeTitle.toUpperCase()
        font.pixelSize: 12
        font.weight: Font.Black
        font.letterSpacing: 0.8
        color: bar.inkMuted
        style: bar.overPicture ? Text.Raised : Text.Normal
        styleColor: Qt.rgba(0, 0, 0, 0.45)
        Layout.preferredHeight: 30
        verticalAlignment: Text.AlignVCenter
    }
    BarButton {
        objectName: "switchCamera"
        visible: bar.model.mode === CameraScreenModel.IDPhoto
        symbol: "arrow.triangle.2.circlepath.camera"
        Accessible.name: bar.camera && bar.camera.usesFrontCamera
                         ? Theme.localized("camera.scanner.switchToBackCamera", "Switch to the back camera")
                         : Theme.localized("camera.scanner.switchToFrontCamera", "Switch to the front camera")
        onClicked: bar.model.switchCamera()
    }
    BarButton {
        objectName: "topFlash"
        visible: bar.camera !== null && bar.camera.isTorchAvailable
        readonly property bool on: bar.camera !== null && bar.camera.isTorchOn
        symbol: on ? "bolt.fill" : "bolt.slash"
        tint: on ? Theme.accent : bar.ink
        Accessible.name: on ? Theme.localized("camera.scanner.turnFlashOff", "Turn the flash off")
                            : Theme.localized("camera.scanner.turnFlashOn", "Turn the flash on")
        onClicked: bar.model.toggleTorch()
    }
    BarButton {
        objectName: "captureSettings"
        symbol: "slider.horizontal.3"
        size: 17
        tint: bar.model.settings.showsPanel ? Theme.accent : bar.ink
        Accessible.name: Theme.localized("Capture settings", "Capture settings")
        onClicked: bar.model.settings.toggleCaptureSettings()
    }
}
