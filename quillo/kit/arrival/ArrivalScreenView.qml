import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Arrival
import Quillo.Design

// Where every tool lands: the saved stamp, the first page with its sheets,
// its facts and paper, sharing, the next tools and "Keep editing".
Rectangle {
    id: view

    property QtObject screen: null
    // Compact sizes on short screens.
    readonly property bool compact: height < 700
    readonly property real pageWidth: compact ? 132 : 170
    readonly property real pageHeight: compact ? 176 : 226

    color: Theme.background
    Component.onCompleted: if (screen) screen.appear()

    Item {
        id: bar
        width: parent.width
        height: 54
        Controls.AbstractButton {
            objectName: "backButton"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: back.implicitWidth
            implicitHeight: 32
            onClicked: view.screen.close()
            contentItem: Row {
                id: back
                spacing: 3
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.left"; size: 15; color: Theme.secondaryInk; mirrorsInRightToLeft: true
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.localized("Documents", "Documents")
                    color: Theme.secondaryInk
                    font.pixelSize: 15 * Theme.textScale.body
                }
            }
            background: Item { }
        }
        Rectangle {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: stamp.implicitWidth + 18
            height: 24
            radius: 12
            color: Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.16)
            Text {
                id: stamp
                anchors.centerIn: parent
                text: Theme.localized("SAVED", "SAVED")
                color: Theme.success
                font.pixelSize: 10
                font.weight: Font.Black
                font.letterSpacing: 0.8
            }
        }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: content.implicitHeight
        clip: true
        Controls.ScrollBar.vertical: Controls.ScrollBar { }

        Column {
            id: content
            width: scroller.width

            // The first page, with a sheet behind it for each further page (two at most).
            Item {
                width: parent.width
                height: (view.compact ? 196 : 246) + 26
                Item {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: 13
                    width: view.pageWidth
                    height: view.pageHeight
                    Repeater {
                        model: [2, 1]
                        Rectangle {
                            required property int modelData
                            x: modelData * 7
                            y: modelData * 7
                            width: view.pageWidth
                            height: view.pageHeight
                            radius: 6
                            color: Theme.surface
                            border.width: 1
                            border.color: Theme.outline
                            opacity: view.screen && modelData <= view.screen.sheetsBehind ? 1 : 0
                        }
                    }
                    Rectangle {
                        objectName: "frontPage"
                        anchors.fill: parent
                        radius: 6
                        color: Qt.rgba(0.86, 0.86, 0.86, 1)
                        clip: true
                        Image {
                            objectName: "pageImage"
                            anchors.fill: parent
                            fillMode: Image.PreserveAspectFit
                            asynchronous: false
                            source: view.screen ? view.screen.pageImage : ""
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 6
                            color: "transparent"
                            border.width: 1
                            border.color: Theme.outline
                        }
                        CornerFold {
                            visible: view.screen && view.screen.liveItemCount > 0
                            anchors.right: parent.right
                            anchors.top: parent.top
                            width: 20
                            height: 20
                            fillColor: Theme.accent
                        }
                    }
                }
            }

            Text {
                objectName: "title"
                x: 32
                width: parent.width - 64
                topPadding: 22
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: view.screen ? view.screen.name : ""
                color: Theme.ink
                font.pixelSize: 22
                font.weight: Font.DemiBold
                TapHandler { onTapped: view.screen.startRename() }
            }
            Column {
                objectName: "facts"
                width: parent.width
                topPadding: 10
                spacing: 4
                Repeater {
                    model: view.screen ? [view.screen.factsLine].concat(view.screen.paperLabel ? [view.screen.paperLabel] : []) : []
                    Text {
                        required property string modelData
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        color: Theme.tertiaryInk
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        font.family: "monospace"
                    }
                }
            }

            // Back to the tool whose picker started the scan.
            Controls.AbstractButton {
                objectName: "returnButton"
                visible: view.screen !== null && view.screen.showsReturn
                x: 20
                width: parent.width - 40
                height: visible ? 52 + 22 : 0
                topPadding: 22
                onClicked: view.screen.continueAfterScan()
                contentItem: Row {
                    spacing: 8
                    leftPadding: (width - implicitWidth) / 2
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: view.screen ? view.screen.returnTitle : ""
                        color: Theme.onAccent
                        font.pixelSize: 15 * Theme.textScale.body
                        font.weight: Font.DemiBold
                    }
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.right"; size: 15; color: Theme.onAccent; mirrorsInRightToLeft: true
                    }
                }
                background: Item {
                    Rectangle { y: 22; width: parent.width; height: 52; radius: 26; color: Theme.accent }
                }
            }

            Item {
                width: parent.width
                height: 52 + (view.screen && view.screen.showsReturn ? 10 : 22)
                Rectangle {
                    objectName: "shareButton"
                    readonly property bool primary: !(view.screen && view.screen.showsReturn)
                    x: 20
                    y: parent.height - 52
                    width: parent.width - 40
                    height: 52
                    radius: 26
                    color: primary ? Theme.accent : Theme.surface
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "square.and.arrow.up"; size: 15
                            color: parent.parent.primary ? Theme.onAccent : Theme.ink
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Theme.localized("Share", "Share")
                            color: parent.parent.primary ? Theme.onAccent : Theme.ink
                            font.pixelSize: 15 * Theme.textScale.body
                            font.weight: Font.DemiBold
                        }
                    }
                    TapHandler { onTapped: view.screen.share() }
                }
            }

            Grid {
                id: tiles
                x: 20
                topPadding: 14 + 18
                width: parent.width - 40
                columns: 3
                columnSpacing: 10
                rowSpacing: 10
                Repeater {
                    model: view.screen ? view.screen.tiles : []
                    Controls.AbstractButton {
                        id: tile
                        required property var modelData
                        required property int index
                        objectName: "tile" + index
                        width: (tiles.width - 20) / 3
                        height: view.compact ? 64 : 76
                        Accessible.name: modelData.title
                        onClicked: view.screen.activateTile(index)
                        contentItem: Column {
                            spacing: 7
                            topPadding: (tile.height - implicitHeight) / 2
                            Item {
                                width: tile.width
                                height: 22
                                SymbolIcon {
                                    anchors.centerIn: parent
                                    visible: !tile.modelData.busy
                                    name: tile.modelData.symbol; size: 19; color: Theme.ink
                                }
                                Controls.BusyIndicator {
                                    anchors.centerIn: parent
                                    width: 22; height: 22
                                    visible: tile.modelData.busy
                                    running: visible
                                }
                            }
                            Text {
                                width: tile.width
                                horizontalAlignment: Text.AlignHCenter
                                text: tile.modelData.title
                                color: Theme.secondaryInk
                                font.pixelSize: view.compact ? 12 : 13
                            }
                        }
                        background: Rectangle { radius: 12; color: Theme.surface }
                    }
                }
            }

            Item {
                width: parent.width
                height: 60 + 18 + 28
                Controls.AbstractButton {
                    objectName: "keepEditing"
                    x: 20
                    y: 18
                    width: parent.width - 40
                    height: 60
                    onClicked: view.screen.keepEditing()
                    contentItem: Item {
                        SymbolIcon {
                            id: sliders
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            name: "slider.horizontal.3"; size: 14; color: Theme.ink
                        }
                        Column {
                            anchors.left: sliders.right
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                text: Theme.localized("Keep editing", "Keep editing")
                                color: Theme.ink
                                font.pixelSize: 15 * Theme.textScale.body
                            }
                            Text {
                                visible: text.length > 0
                                text: view.screen ? view.screen.liveCountText : ""
                                color: Theme.accent
                                font.pixelSize: 9
                                font.weight: Font.Black
                                font.letterSpacing: 0.7
                            }
                        }
                        SymbolIcon {
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"; size: 13; color: Theme.tertiaryInk; mirrorsInRightToLeft: true
                        }
                    }
                    background: Rectangle { radius: 20; color: Theme.surface }
                }
            }
        }
    }

    // The extracted text.
    Rectangle {
        objectName: "textSheet"
        anchors.fill: parent
        visible: view.screen !== null && view.screen.presented === ArrivalScreen.TextSheet
        color: Theme.background
        Item {
            id: sheetBar
            width: parent.width
            height: 48
            Text {
                anchors.centerIn: parent
                text: Theme.localized("Text", "Text")
                color: Theme.ink
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            Controls.AbstractButton {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: done.implicitWidth
                implicitHeight: 32
                onClicked: view.screen.dismissSheet()
                contentItem: Text {
                    id: done
                    text: Theme.localized("Done", "Done")
                    color: Theme.accent
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        Flickable {
            anchors.top: sheetBar.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: textBody.implicitHeight + 40
            clip: true
            TextEdit {
                id: textBody
                x: 20
                y: 20
                width: parent.width - 40
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                textFormat: TextEdit.PlainText
                text: view.screen ? view.screen.presentedText : ""
                color: Theme.ink
                font.pixelSize: 15 * Theme.textScale.body
            }
        }
    }

    Controls.Dialog {
        id: mailAlert
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        visible: view.screen !== null && view.screen.mailUnavailable
        title: Theme.localized("Mail isn't set up", "Mail isn't set up")
        contentWidth: 240
        contentHeight: mailText.implicitHeight
        Controls.Label {
            id: mailText
            width: 240
            wrapMode: Text.Wrap
            text: Theme.localized("Add an account in the Mail app, or use Share to send this another way.",
                                  "Add an account in the Mail app, or use Share to send this another way.")
        }
        standardButtons: Controls.Dialog.Ok
        onClosed: if (view.screen) view.screen.mailUnavailable = false
    }

    Controls.Dialog {
        id: rename
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        visible: view.screen !== null && view.screen.isRenaming
        title: Theme.localized("Rename", "Rename")
        Controls.TextField {
            width: rename.availableWidth
            placeholderText: Theme.localized("Name", "Name")
            text: view.screen ? view.screen.renameText : ""
            onTextEdited: view.screen.renameText = text
        }
        standardButtons: Controls.Dialog.Save | Controls.Dialog.Cancel
        onAccepted: view.screen.saveRename()
        onRejected: view.screen.isRenaming = false
    }
}
