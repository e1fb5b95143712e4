import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Signatures: the saved ones on white cards, two a row, each deleted from
// its menu; the signature sheet makes a new one.
Rectangle {
    id: view

    property QtObject model: null

    signal closed()

    color: Theme.background
    Component.onCompleted: if (model) model.appear()

    FlowBar {
        id: bar
        width: parent.width
        title: Theme.localized("Signatures", "Signatures")
        actionSymbol: "plus"
        actionName: Theme.localized("New signature", "New signature")
        onClosed: view.closed()
        onActionClicked: view.model.startMaking()
    }

    Column {
        objectName: "emptyState"
        visible: view.model !== null && view.model.showsEmptyState
        anchors.centerIn: parent
        width: parent.width
        spacing: 14
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "signature"
            size: 44
            color: Theme.accent
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Theme.localized("No signatures yet", "No signatures yet")
            color: Theme.ink
            font.pixelSize: 15 * Theme.textScale.headline
            font.weight: Font.DemiBold
        }
        Text {
            x: 40
            width: parent.width - 80
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Theme.localized("flow.signatures.empty.detail",
                                  "Draw one, type one, or photograph the one you already sign with. It is kept here and offered whenever you sign a document.")
            color: Theme.inkSecondary
            font.pixelSize: 13 * Theme.textScale.footnote
        }
        Item { width: 1; height: 6 }
        Controls.AbstractButton {
            objectName: "createButton"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: createText.implicitWidth + 44
            implicitHeight: 46
            onClicked: view.model.startMaking()
            background: Rectangle { radius: height / 2; color: Theme.accent }
            contentItem: Text {
                id: createText
                text: Theme.localized("Create a signature", "Create a signature")
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.onAccent
                font.pixelSize: 15 * Theme.textScale.body
                font.weight: Font.DemiBold
            }
        }
    }

    GridView {
        id: grid
        objectName: "signatureGrid"
        visible: view.model !== null && !view.model.showsEmptyState
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 20
        x: 20
        width: parent.width - 40
        clip: true
        cellWidth: width / 2
        cellHeight: 104 + 12
        model: view.model ? view.model.signatures : []
        Controls.ScrollBar.vertical: Controls.ScrollBar { }
        delegate: Item {
            id: cell
            required property var modelData
            required property int index
            objectName: "signature" + index
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                x: cell.index % 2 === 0 ? 0 : 6
                width: cell.width - 6
                height: 104
                radius: 20
                color: "white"
                border.width: 1
                border.color: Theme.stroke
                Image {
                    anchors.fill: parent
                    anchors.margins: 14
                    source: cell.modelData.image
                    fillMode: Image.PreserveAspectFit
                }
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: menu.popup()
            }
            TapHandler { onLongPressed: menu.popup() }
            Controls.Menu {
                id: menu
                Controls.MenuItem {
                    objectName: "deleteItem"
                    text: Theme.localized("Delete", "Delete")
                    onTriggered: view.model.deleteSignature(cell.index)
                }
            }
        }
    }

    // The signature sheet over the screen, or its stand-in while the app
    // has none to offer.
    Rectangle {
        objectName: "sheet"
        visible: view.model !== null && view.model.isMaking
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.35)
        TapHandler { onTapped: view.model.dismissSheet() }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.height * 0.7
            radius: 16
            color: Theme.raised
            TapHandler { }  // taps on the sheet stay on it
            Loader {
                id: sheetLoader
                anchors.fill: parent
                active: view.model !== null && view.model.isMaking && view.model.sheet !== null
                onActiveChanged: if (active) setSource(view.model.sheetView, {"model": view.model.sheet})
            }
            Column {
                visible: !sheetLoader.active
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 16
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Theme.localized("flow.signatures.noSheet", "Signatures can't be drawn here yet.")
                    color: Theme.inkSecondary
                    font.pixelSize: 15 * Theme.textScale.body
                }
                SecondaryButton {
                    objectName: "sheetCancel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    title: Theme.localized("Cancel", "Cancel")
                    onClicked: view.model.sheetDone()
                }
            }
        }
    }
}
