import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillo.Design
import Quillo.Camera

// The confirmation after a capture was saved: what was saved, its first page,
// and the next steps (open, share, the further files, the caller's
// suggestions, done). No navigation bar, no scrolling.
Rectangle {
    id: screen

    required property QtObject saved

    color: Theme.canvas
    Component.onCompleted: saved.appear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.bottomMargin: 18
            spacing: 10
            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                Accessible.role: Accessible.StaticText
                Accessible.name: screen.saved.title
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "checkmark.circle.fill"
                    size: 19
                    color: Theme.success
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.saved.title
                    font.pixelSize: 28 * Theme.textScale.title1
                    font.weight: Font.Bold
                    color: Theme.text
                }
            }
            Text {
                objectName: "summary"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: screen.saved.summary
                font.pixelSize: 13 * Theme.textScale.footnote
                color: Theme.textSecondary
            }
        }

        // Preview: the first page, or a placeholder card.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Item {
                id: pictureFrame
                objectName: "preview"
                visible: screen.saved.image !== ""
                anchors.fill: parent
                anchors.leftMargin: 44
                anchors.rightMargin: 44
                readonly property real aspect: screen.saved.imageAspect
                Rectangle {
                    anchors.centerIn: parent
                    width: Math.min(pictureFrame.width, pictureFrame.height * pictureFrame.aspect)
                    height: width / pictureFrame.aspect
                    radius: 20
                    color: "transparent"
                    PaperShadow { anchors.fill: parent; radius: 18; offsetY: 10; cornerRadius: 20; color: Qt.rgba(0, 0, 0, 0.45) }
                    Image {
                        id: picture
                        anchors.fill: parent
                        source: CaptureImages.source(screen.saved.image)
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 20
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.hairline
                    }
                    Accessible.role: Accessible.Graphic
                    Accessible.name: Theme.localized("Preview of the saved document", "Preview of the saved document")
                    TapHandler { onTapped: screen.saved.open() }
                }
            }
            Rectangle {
                objectName: "placeholder"
                visible: screen.saved.image === ""
                anchors.centerIn: parent
                readonly property real side: Math.min(200, parent.width, parent.height * 0.75)
                width: side
                height: side / 0.75
                radius: 20
                color: Theme.card
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "doc.text"
                    size: 34
                    color: Theme.textTertiary
                }
            }
        }

        // Actions.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 20
            Layout.bottomMargin: 12
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                PrimaryButton {
                    objectName: "openButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: Theme.localized("saved.open", "Open")
                    systemImage: "doc.text"
                    onClicked: screen.saved.open()
                }
                T.AbstractButton {
                    objectName: "shareButton"
                    visible: screen.saved.canShare
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: shareLabel.implicitHeight
                    contentItem: ButtonLabel {
                        id: shareLabel
                        title: Theme.localized("Share", "Share")
                        systemImage: "square.and.arrow.up"
                        tint: Theme.text
                    }
                    background: Rectangle { radius: 12; color: Theme.controlFill }
                    onClicked: screen.saved.share()
                }
            }

            ColumnLayout {
                objectName: "alsoCreated"
                visible: screen.saved.extraFiles.length > 0
                Layout.fillWidth: true
                spacing: 8
                SectionLabel { label: Theme.localized("saved.alsoCreated", "Also created") }
                Repeater {
                    model: screen.saved.extraFiles
                    delegate: T.AbstractButton {
                        id: extra
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        implicitHeight: extraRow.implicitHeight + 20
                        leftPadding: 12
                        rightPadding: 12
                        background: Rectangle { radius: 12; color: Theme.card }
                        contentItem: RowLayout {
                            id: extraRow
                            spacing: 10
                            SymbolIcon { name: "doc"; size: 13; color: Theme.accent }
                            Text {
                                Layout.fillWidth: true
                                text: extra.modelData.name
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                font.pixelSize: 13 * Theme.textScale.footnote
                                color: Theme.text
                            }
                            SymbolIcon {
                                name: "chevron.right"
                                size: 11
                                color: Theme.textFaint
                                mirrorsInRightToLeft: true
                            }
                        }
                        onClicked: screen.saved.openExtra(index)
                    }
                }
            }

            ColumnLayout {
                objectName: "suggestions"
                visible: screen.saved.suggestions.length > 0
                Layout.fillWidth: true
                spacing: 10
                SectionLabel { label: screen.saved.suggestionsLabel }
                FlowRow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: screen.saved.suggestions
                        delegate: SuggestionPill {
                            required property var modelData
                            required property int index
                            title: modelData.title
                            systemImage: modelData.symbol
                            onClicked: screen.saved.runSuggestion(index)
                        }
                    }
                }
            }

            T.AbstractButton {
                objectName: "doneButton"
                Layout.fillWidth: true
                implicitHeight: doneText.implicitHeight + 20
                contentItem: Text {
                    id: doneText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: Theme.localized("Done", "Done")
                    font.pixelSize: 15 * Theme.textScale.body
                    font.weight: Font.DemiBold
                    color: Theme.textSecondary
                }
                onClicked: screen.saved.done()
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: screen.saved.previewURL !== ""
        sourceComponent: FilePreview {
            Component.onCompleted: url = screen.saved.previewURL
            onVisibleChanged: if (!visible) screen.saved.closePreview()
        }
    }
}
