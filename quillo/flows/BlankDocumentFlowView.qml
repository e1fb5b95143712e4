import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Shapes
import Quillo.Design
import Quillo.Kit

// Create a PDF: the page's preview with its ruling, then paper,
// orientation, ruling, page count and name, and "Create and Edit".
Rectangle {
    id: view

    property QtObject model: null

    signal closed()

    color: Theme.background

    FlowBar {
        id: bar
        width: parent.width
        title: view.model ? view.model.title : ""
        onClosed: view.closed()
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: content.implicitHeight + 36
        clip: true
        Controls.ScrollBar.vertical: Controls.ScrollBar { }

        Column {
            id: content
            x: 20
            y: 18
            width: scroller.width - 40
            spacing: 20

            // The page, shaped like the chosen paper, with its ruling.
            Item {
                id: card
                objectName: "previewCard"
                readonly property real ratio: view.model ? view.model.aspectRatio : 1
                property real shownRatio: ratio
                Behavior on shownRatio { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
                width: parent.width
                height: Math.min(230, width / shownRatio)
                PaperShadow {
                    x: page.x
                    y: page.y
                    width: page.width
                    height: page.height
                    radius: 12
                    offsetY: 5
                    cornerRadius: 6
                    color: Qt.rgba(0, 0, 0, 0.12)
                }
                Rectangle {
                    id: page
                    anchors.centerIn: parent
                    height: parent.height
                    width: Math.min(parent.width, height * card.shownRatio)
                    radius: 6
                    color: "white"
                    border.width: 1
                    border.color: Theme.cardBorder
                    clip: true
                    Shape {
                        id: ruling
                        anchors.fill: parent
                        // Lines finer than a pixel, a few pixels apart: drawn
                        // as they are, they land on whole pixels or vanish,
                        // some doubled and some gone (a plaid). Each is drawn
                        // a pixel wide, as faint as its width asks, and
                        // sampled, so every line keeps the same weight.
                        layer.enabled: true
                        layer.samples: 4
                        // Read again for another ruling or page as well as another size.
                        readonly property var marks: view.model
                            ? (view.model.ruling, view.model.pageWidth, view.model.previewMarks(width, height)) : ({})
                        readonly property real lineWidth: marks.lineWidth || 0
                        ShapePath {
                            strokeColor: Qt.rgba(199 / 255, 210 / 255, 218 / 255, Math.min(1, ruling.lineWidth))
                            strokeWidth: ruling.lineWidth > 0 ? Math.max(1, ruling.lineWidth) : 0
                            fillColor: "transparent"
                            PathSvg { path: ruling.marks.lines || "" }
                        }
                        ShapePath {
                            strokeColor: "transparent"
                            fillColor: Qt.rgba(199 / 255, 210 / 255, 218 / 255, 1)
                            PathSvg { path: ruling.marks.dots || "" }
                        }
                    }
                    Text {
                        objectName: "pagesBadge"
                        visible: text.length > 0
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 8
                        text: view.model ? view.model.badgeText : ""
                        color: Theme.textTertiary
                        font.pixelSize: 9
                        font.weight: Font.Black
                        font.letterSpacing: 0.8
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 10
                SectionLabel { label: Theme.localized("flow.blankDocument.section.paper", "Paper") }
                // Reaches out to the screen's edges, so the chips scroll under them.
                ListView {
                    x: -20
                    width: parent.width + 40
                    height: 46
                    orientation: ListView.Horizontal
                    spacing: 8
                    leftMargin: 20
                    rightMargin: 20
                    clip: true
                    model: view.model ? view.model.papers : []
                    delegate: ChoiceChip {
                        required property var modelData
                        objectName: "paper-" + modelData.value
                        title: modelData.title
                        detail: modelData.detail
                        selected: modelData.selected
                        onClicked: view.model.paper = modelData.value
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 10
                SectionLabel { label: Theme.localized("flow.blankDocument.section.orientation", "Orientation") }
                Row {
                    spacing: 8
                    ChoiceChip {
                        objectName: "portrait"
                        width: (content.width - 8) / 2
                        title: Theme.localized("flow.blankDocument.orientation.portrait", "Portrait")
                        selected: view.model !== null && !view.model.isLandscape
                        onClicked: view.model.isLandscape = false
                    }
                    ChoiceChip {
                        objectName: "landscape"
                        width: (content.width - 8) / 2
                        title: Theme.localized("flow.blankDocument.orientation.landscape", "Landscape")
                        selected: view.model !== null && view.model.isLandscape
                        onClicked: view.model.isLandscape = true
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 10
                SectionLabel { label: Theme.localized("flow.blankDocument.section.ruling", "Ruling") }
                Row {
                    spacing: 8
                    Repeater {
                        model: view.model ? view.model.rulings : []
                        ChoiceChip {
                            required property var modelData
                            objectName: "ruling-" + modelData.value
                            width: (content.width - 24) / 4
                            title: modelData.title
                            selected: modelData.selected
                            onClicked: view.model.ruling = modelData.value
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 10
                SectionLabel { label: Theme.localized("flow.blankDocument.section.pages", "Pages") }
                Rectangle {
                    width: parent.width
                    height: 48
                    radius: 12
                    color: Theme.surface
                    Text {
                        objectName: "pageCount"
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: view.model ? view.model.pageCountText : ""
                        color: Theme.text
                        font.pixelSize: 15 * Theme.textScale.body
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 1
                        Repeater {
                            model: [{ symbol: "minus", step: -1, name: "fewerPages" },
                                    { symbol: "plus", step: 1, name: "morePages" }]
                            Controls.AbstractButton {
                                required property var modelData
                                objectName: modelData.name
                                width: 44
                                height: 32
                                enabled: view.model !== null && (modelData.step < 0 ? view.model.pages > 1
                                                                                  : view.model.pages < 50)
                                opacity: enabled ? 1 : 0.4
                                onClicked: view.model.pages = view.model.pages + modelData.step
                                background: Rectangle { radius: 8; color: Theme.fill }
                                contentItem: SymbolIcon {
                                    name: parent.modelData.symbol
                                    size: 14
                                    color: Theme.text
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 10
                SectionLabel { label: Theme.localized("flow.blankDocument.section.name", "Name") }
                Rectangle {
                    width: parent.width
                    height: 48
                    radius: 12
                    color: Theme.surface
                    TextInput {
                        id: nameField
                        objectName: "nameField"
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        verticalAlignment: TextInput.AlignVCenter
                        text: view.model ? view.model.name : ""
                        onTextEdited: view.model.name = text
                        color: Theme.text
                        font.pixelSize: 15 * Theme.textScale.body
                        clip: true
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !parent.text
                            text: Theme.localized("Untitled", "Untitled")
                            color: Theme.textTertiary
                            font: parent.font
                        }
                    }
                }
            }

            Item { width: 1; height: 4 }
            PrimaryButton {
                objectName: "createButton"
                width: parent.width
                title: view.model ? view.model.createTitle : ""
                systemImage: "square.and.pencil"
                isEnabled: view.model !== null && !view.model.isWorking
                onClicked: view.model.createDocument()
            }
        }
    }

    FlowAlert {
        shown: view.model !== null && view.model.hasError
        message: view.model ? view.model.errorMessage : ""
        onCleared: if (view.model) view.model.clearError()
    }
}
