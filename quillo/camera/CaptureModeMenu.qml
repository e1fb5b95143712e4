import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// AUTO or MANUAL in a capsule; its menu switches automatic capture and, while
// it is on, how long it waits once the page is steady.
Controls.AbstractButton {
    id: capsule

    required property QtObject model

    objectName: "captureModeMenu"
    implicitWidth: label.implicitWidth + 28
    implicitHeight: 30
    Accessible.name: model.settings.autoCapture
                     ? Theme.localized("camera.scanner.captureModeAutomaticLabel", "Capture mode: automatic")
                     : Theme.localized("camera.scanner.captureModeManualLabel", "Capture mode: manual")
    background: Rectangle { radius: height / 2; color: Theme.chipFill }
    contentItem: Row {
        id: label
        spacing: 5
        anchors.centerIn: parent
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: capsule.model.settings.autoCapture ? Theme.localized("camera.scanner.autoBadge", "AUTO")
                                            : Theme.localized("camera.scanner.manualBadge", "MANUAL")
            font.pixelSize: 12
            font.weight: Font.Black
            font.letterSpacing: 0.8
            color: Theme.ink
        }
        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevron.down"; size: 9; color: Theme.ink }
    }
    onClicked: menu.open()

    // A speed, shown only while automatic capture is on.
    component SpeedItem: ChoiceItem {
        property string value
        visible: capsule.model.settings.autoCapture
        height: visible ? implicitHeight : 0
        marked: capsule.model.settings.patience === value
        onTriggered: capsule.model.settings.patience = value
    }
    // A choice with a check mark drawn from the state, not toggled by the item.
    component ChoiceItem: Controls.MenuItem {
        id: choice
        property bool marked
        property string title
        text: (marked ? "\u2713  " : "     ") + Theme.controlText(title)
    }

    Controls.Menu {
        id: menu
        objectName: "captureModeMenuPopup"
        y: capsule.height + 4
        Controls.MenuSeparator { contentItem: Text { text: Theme.localized("Capture", "Capture"); font.pixelSize: 12; color: Theme.inkMuted } }
        ChoiceItem {
            objectName: "autoCaptureOn"
            title: Theme.localized("Auto", "Auto")
            marked: capsule.model.settings.autoCapture
            onTriggered: capsule.model.settings.autoCapture = true
        }
        ChoiceItem {
            objectName: "autoCaptureOff"
            title: Theme.localized("Manual", "Manual")
            marked: !capsule.model.settings.autoCapture
            onTriggered: capsule.model.settings.autoCapture = false
        }
        Controls.MenuSeparator {
            visible: capsule.model.settings.autoCapture
            height: visible ? implicitHeight : 0
            contentItem: Text { text: Theme.localized("Speed", "Speed"); font.pixelSize: 12; color: Theme.inkMuted }
        }
        SpeedItem { value: "snappy"; title: Theme.localized("patience.snappy.title", "Snappy") }
        SpeedItem { value: "balanced"; title: Theme.localized("patience.balanced.title", "Balanced") }
        SpeedItem { value: "relaxed"; title: Theme.localized("patience.relaxed.title", "Relaxed") }
    }
}
