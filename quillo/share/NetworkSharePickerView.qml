import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The chooser's sheet: a stack of folder levels over one selection, and the
// bar with the chosen count, their size and "Share".
Rectangle {
    id: sheet

    required property QtObject picker
    // The folder to show on top of the root when the sheet opens; "" for the root alone.
    property string startFolder

    signal cancelled()

    objectName: "networkSharePicker"
    color: Theme.backdrop
    Component.onCompleted: {
        picker.appear()
        if (startFolder.length > 0)
            stack.push(levelPage, { folderPath: startFolder }, Controls.StackView.Immediate)
    }

    Item {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        Controls.AbstractButton {
            objectName: "backButton"
            visible: stack.depth > 1
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 32
            implicitHeight: 32
            Accessible.name: Theme.localized("Back", "Back")
            onClicked: stack.pop()
            contentItem: SymbolIcon {
                name: "chevron.left"
                size: 17
                mirrorsInRightToLeft: true
                color: Theme.accent
            }
        }
        Controls.AbstractButton {
            objectName: "cancelButton"
            visible: stack.depth <= 1
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: cancelText.implicitWidth + 8
            implicitHeight: 32
            Accessible.name: cancelText.text
            onClicked: sheet.cancelled()
            contentItem: Text {
                id: cancelText
                text: Theme.localized("Cancel", "Cancel")
                color: Theme.accent
                font.pixelSize: 17
                verticalAlignment: Text.AlignVCenter
            }
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 160
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            text: stack.currentItem ? stack.currentItem.level.title : ""
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.ink
        }
    }

    Controls.StackView {
        id: stack
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        clip: true
        initialItem: levelPage
    }
    Component {
        id: levelPage
        PickerLevelPage {
            level: sheet.picker.makeLevel(folderPath)
            onOpenFolder: path => stack.push(levelPage, { folderPath: path })
        }
    }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.max(counts.implicitHeight, shareButton.implicitHeight) + 24
        BarBackground { anchors.fill: parent }
        Column {
            id: counts
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "chosenCount"
                text: sheet.picker.countText
                font.pixelSize: 15 * Theme.textScale.body
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            Text {
                visible: sheet.picker.sizeText.length > 0
                text: sheet.picker.sizeText
                font.pixelSize: 12 * Theme.textScale.caption1
                color: Theme.inkTertiary
            }
        }
        Controls.AbstractButton {
            id: shareButton
            objectName: "shareButton"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            enabled: sheet.picker.canShare
            implicitWidth: shareText.implicitWidth + 44
            implicitHeight: shareText.implicitHeight + 20
            Accessible.name: shareText.text
            onClicked: sheet.picker.share()
            background: Rectangle {
                radius: height / 2
                color: shareButton.enabled ? Theme.accent : Theme.track
            }
            contentItem: Text {
                id: shareText
                text: Theme.localized("Share", "Share")
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 15 * Theme.textScale.body
                font.weight: Font.DemiBold
                color: shareButton.enabled ? Theme.onAccent : Theme.inkTertiary
            }
        }
    }
}
