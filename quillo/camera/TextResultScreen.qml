import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Camera

// The text of a text capture: read from every page, editable, copied or
// saved as a text file through the result actions bar.
Rectangle {
    id: screen

    required property QtObject result

    color: Theme.canvas
    Component.onCompleted: result.appear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: 50
            BarSurface { anchors.fill: parent; atTop: true }
            Text {
                anchors.centerIn: parent
                text: Theme.localized("Extract Text", "Extract Text")
                font.pixelSize: 17 * Theme.textScale.headline
                font.weight: Font.DemiBold
                color: Theme.text
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                objectName: "reading"
                visible: screen.result.isWorking && screen.result.text === ""
                anchors.centerIn: parent
                spacing: 10
                Controls.BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                    palette.dark: Theme.accent
                }
                Text {
                    text: Theme.localized("Reading…", "Reading…")
                    font.pixelSize: 15 * Theme.textScale.body
                    color: Theme.textSecondary
                }
            }
            Flickable {
                id: flick
                visible: !(screen.result.isWorking && screen.result.text === "")
                anchors.fill: parent
                anchors.margins: 8
                contentHeight: editor.implicitHeight
                clip: true
                TextEdit {
                    id: editor
                    objectName: "textEditor"
                    width: flick.width
                    wrapMode: TextEdit.Wrap
                    selectByMouse: true
                    text: screen.result.text
                    onTextChanged: if (text !== screen.result.text) screen.result.text = text
                    font.pixelSize: 13 * Theme.textScale.footnote
                    color: Theme.text
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 8
            Text {
                objectName: "characterCount"
                text: screen.result.characterCountText
                font.pixelSize: 12 * Theme.textScale.caption1
                color: Theme.textSecondary
            }
            Item { Layout.fillWidth: true }
            Controls.Button {
                objectName: "copyButton"
                implicitHeight: 34
                contentItem: Row {
                    spacing: 6
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "doc.on.doc"; size: 13; color: Theme.accent }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Theme.localized("Copy", "Copy")
                        font.pixelSize: 15 * Theme.textScale.body
                        color: Theme.accent
                    }
                }
                background: Rectangle { radius: 8; color: Qt.alpha(Theme.accent, 0.14) }
                onClicked: screen.result.copy()
            }
        }

        Text {
            objectName: "saveError"
            visible: screen.result.saveError !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 6
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.result.saveError
            font.pixelSize: 12 * Theme.textScale.caption1
            color: Theme.danger
        }

        ResultActionsBar {
            Layout.fillWidth: true
            outputs: screen.result.outputs
            extraOutputs: screen.result.extraOutputs
            isWorking: screen.result.isWorking
            saveTitle: Theme.localized("camera.modeEditors.saveAsTextFile", "Save as text file")
            onSave: screen.result.save()
            onOpen: screen.result.open()
            onShare: screen.result.share()
            onOpenExtra: (index) => screen.result.openExtra(index)
            onDone: screen.result.done()
        }
    }

    Loader {
        anchors.fill: parent
        active: screen.result.previewURL !== ""
        sourceComponent: FilePreview {
            Component.onCompleted: url = screen.result.previewURL
            onVisibleChanged: if (!visible) screen.result.closePreview()
        }
    }
}
