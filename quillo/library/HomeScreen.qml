import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Viewer

// The Home tab: the wordmark, the question, the ask field with its camera
// button, the six task cards and, once the library has documents outside the
// vault, the three most recent ones and the way to the Files tab. A recent
// document opens in the viewer on the tab's own stack.
Controls.StackView {
    id: stack

    required property QtObject environment
    // The viewer fills the window: the tab bar hides while it shows.
    readonly property bool hidesTabBar: currentItem !== null && currentItem.objectName === "documentViewer"
    readonly property QtObject model: environment.makeHomeScreen()
    readonly property QtObject library: environment.library

    signal openTools()
    signal openFiles()
    signal openSearch()

    objectName: "homeScreen"
    Component.onCompleted: model.appear()
    onVisibleChanged: if (visible) model.appear()

    initialItem: Rectangle {
        color: Theme.canvas

        Flickable {
            id: page
            anchors.fill: parent
            contentHeight: blocks.implicitHeight + 12
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            // Pulled down past the top: the library reloads.
            onDragEnded: if (contentY < -60) stack.model.appear()

            ColumnLayout {
                id: blocks
                x: 20
                y: 4
                width: page.width - 40
                spacing: 24

                // The ask block. A plain column: a layout keeps the height of
                // the title's first, narrow measure.
                Column {
                    Layout.fillWidth: true
                    topPadding: 4
                    spacing: 12

                    QlWordmark {
                        size: 28
                    }
                    Item {
                        width: parent.width
                        height: askTitle.implicitHeight
                        Text {
                            id: askTitle
                            width: parent.width
                            // The word between the double asterisks reads as marked
                            // with a highlighter rather than as bold.
                            text: Theme.localized("home.ask.title", "What do you want to **do**?")
                                  .replace(/\*\*(.+?)\*\*/g, "<span style='background-color:"
                                           + Qt.alpha(Theme.accent, 0.28) + "'>$1</span>")
                            textFormat: Text.RichText
                            font.pixelSize: 26
                            font.weight: Font.Bold
                            color: Theme.text
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 50
                        radius: 25
                        color: Theme.surface

                        Controls.AbstractButton {
                            objectName: "askField"
                            anchors.left: parent.left
                            anchors.right: cameraButton.left
                            anchors.rightMargin: 8
                            height: parent.height
                            Accessible.name: prompt.text
                            onClicked: stack.openSearch()
                            contentItem: Row {
                                leftPadding: 14
                                spacing: 8
                                SymbolIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "magnifyingglass"
                                    size: 15
                                    font.weight: Font.DemiBold
                                    color: Theme.textTertiary
                                }
                                Text {
                                    id: prompt
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 14 - 15 - 8
                                    text: Theme.localized("home.ask.prompt", "Sign the lease… or find a word inside")
                                    font.pixelSize: Theme.scaled(14, "callout")
                                    color: Theme.textTertiary
                                    elide: Text.ElideRight
                                }
                            }
                        }
                        Controls.AbstractButton {
                            id: cameraButton
                            objectName: "cameraButton"
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            implicitWidth: 38
                            implicitHeight: 38
                            Accessible.name: Theme.localized("tool.item.scan.title", "Scan")
                            onClicked: stack.model.scan()
                            contentItem: Rectangle {
                                radius: 19
                                color: Theme.text
                                SymbolIcon {
                                    anchors.centerIn: parent
                                    name: "camera.fill"
                                    size: 15
                                    font.weight: Font.DemiBold
                                    color: Theme.canvas
                                }
                            }
                        }
                    }
                }

                // The task cards, two columns.
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 10
                    Repeater {
                        model: stack.model.jobs
                        delegate: VerbCard {
                            required property var modelData
                            required property int index
                            job: modelData
                            isPrimary: index === 0
                            Layout.fillWidth: true
                            Layout.preferredWidth: 10
                            onTapped: stack.model.perform(modelData.id)
                        }
                    }
                }

                // Pick up where you left off.
                ColumnLayout {
                    objectName: "continueBlock"
                    Layout.fillWidth: true
                    visible: stack.library.recentDocuments.count > 0
                    spacing: 10

                    Text {
                        text: Theme.localized("home.continue.title", "Pick up where you left off")
                        font.pixelSize: Theme.scaled(15, "body")
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: recentColumn.implicitHeight
                        radius: 20
                        color: Theme.surface
                        Column {
                            id: recentColumn
                            width: parent.width
                            Repeater {
                                model: stack.library.recentDocuments
                                delegate: Column {
                                    id: recentItem
                                    required property var document
                                    required property int index
                                    width: recentColumn.width
                                    ContinueRow {
                                        width: recentItem.width
                                        document: recentItem.document
                                        onTapped: stack.push(viewerPage, { document: recentItem.document })
                                    }
                                    Rectangle {
                                        visible: recentItem.index < stack.library.recentDocuments.count - 1
                                        x: 68
                                        width: recentItem.width - 68
                                        height: 1
                                        color: Theme.rule
                                    }
                                }
                            }
                        }
                    }
                    Controls.AbstractButton {
                        objectName: "everythingElse"
                        Layout.topMargin: 2
                        Accessible.name: everything.text
                        onClicked: stack.openFiles()
                        contentItem: Row {
                            spacing: 3
                            Text {
                                id: everything
                                text: Theme.localized("home.continue.everything", "Everything else")
                                font.pixelSize: Theme.scaled(13, "footnote")
                                font.weight: Font.DemiBold
                                color: Theme.accent
                            }
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chevron.right"
                                size: 10
                                font.weight: Font.Bold
                                color: Theme.accent
                                mirrorsInRightToLeft: true
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: viewerPage
        DocumentViewerScreen {
            property var document: ({})
            property int openingPage: -1
            model: stack.environment.makeDocumentViewer(document, openingPage)
            editorScreen: stack.environment.editorScreen
            onClosed: stack.pop()
        }
    }
}
