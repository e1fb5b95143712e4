import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import Quillo.Design
import Quillo.Arrival
import Quillo.Kit

// Extract Pages: the picker, then the chosen document's pages to select,
// the output choice with what it will make, and "Extract".
Rectangle {
    id: view

    property QtObject model: null

    signal closed()

    color: Theme.background
    Component.onCompleted: if (model) model.appear()

    FlowBar {
        id: bar
        width: parent.width
        title: view.model ? view.model.title : ""
        onClosed: view.closed()
    }

    Loader {
        objectName: "pickerPhase"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: view.model !== null && !view.model.isChosen
        sourceComponent: DocumentPickerStepView { picker: view.model.picker }
    }

    Item {
        id: pagesPhase
        objectName: "pagesPhase"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: view.model !== null && view.model.isChosen

        ListView {
            id: chips
            width: parent.width
            height: 52
            orientation: ListView.Horizontal
            spacing: 8
            leftMargin: 20
            rightMargin: 20
            model: view.model ? view.model.chips : []
            delegate: Controls.AbstractButton {
                required property var modelData
                objectName: "chip-" + modelData.value
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                height: 34
                implicitWidth: chipText.implicitWidth + 28
                Accessible.name: modelData.title
                onClicked: view.model.chip(modelData.value)
                contentItem: Text {
                    id: chipText
                    text: parent.modelData.title
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.text
                    font.pixelSize: 13 * Theme.textScale.footnote
                    font.weight: Font.DemiBold
                }
                background: Rectangle { radius: height / 2; color: Theme.fill }
            }
        }

        // Cells are made only as they come on screen: each asks for its own
        // thumbnail, and one that scrolls away first withdraws the ask.
        GridView {
            id: grid
            objectName: "pageGrid"
            anchors.top: chips.bottom
            anchors.bottom: bottomBar.top
            x: 20
            width: parent.width - 40
            topMargin: 14
            bottomMargin: 14
            clip: true
            cacheBuffer: 0
            cellWidth: width / 3
            cellHeight: 150 + 12
            model: view.model ? view.model.pages : null
            Controls.ScrollBar.vertical: Controls.ScrollBar { }
            delegate: Item {
                id: cell
                required property int index
                required property string pageNumber
                required property string thumbnail
                required property bool isSelected
                width: grid.cellWidth
                height: grid.cellHeight
                Component.onCompleted: view.model.cellShown(index)
                Component.onDestruction: if (view.model) view.model.cellHidden(index)

                Controls.AbstractButton {
                    objectName: "page-" + cell.pageNumber
                    x: 5
                    width: parent.width - 10
                    height: 150
                    Accessible.name: cell.pageNumber
                    Accessible.checked: cell.isSelected
                    onClicked: view.model.toggleAt(cell.index)
                    background: Rectangle {
                        radius: 8
                        color: "white"
                        clip: true
                        Image {
                            anchors.fill: parent
                            anchors.margins: 4
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            source: cell.thumbnail
                            visible: status === Image.Ready
                        }
                        Controls.BusyIndicator {
                            anchors.centerIn: parent
                            running: cell.thumbnail.length === 0
                            visible: running
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: "transparent"
                            border.width: cell.isSelected ? 2.5 : 1
                            border.color: cell.isSelected ? Theme.accent : Theme.cardBorder
                        }
                    }
                    contentItem: Item {
                        Rectangle {
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 7
                            width: 19
                            height: 19
                            radius: 9.5
                            color: "white"
                            SymbolIcon {
                                anchors.centerIn: parent
                                name: cell.isSelected ? "checkmark.circle.fill" : "circle"
                                size: 19
                                color: cell.isSelected ? Theme.accent : Theme.textQuaternary
                            }
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: 6
                            width: numberText.implicitWidth + 12
                            height: 18
                            radius: 9
                            color: Qt.rgba(0, 0, 0, 0.55)
                            Text {
                                id: numberText
                                anchors.centerIn: parent
                                text: cell.pageNumber
                                color: "white"
                                font.pixelSize: 10
                                font.weight: Font.Black
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: bottomBar
            anchors.bottom: parent.bottom
            width: parent.width
            height: barContent.implicitHeight + 22
            color: Theme.barBackground
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
            Column {
                id: barContent
                x: 20
                y: 12
                width: parent.width - 40
                spacing: 12
                SegmentedChoice {
                    objectName: "outputChoice"
                    width: parent.width
                    titles: [Theme.localized("Into one document", "Into one document"),
                             Theme.localized("One file per page", "One file per page")]
                    selectedIndex: view.model && view.model.splitsApart ? 1 : 0
                    onChosen: index => view.model.splitsApart = index === 1
                }
                Text {
                    objectName: "outcome"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: view.model ? view.model.outcomeText : ""
                    color: Theme.textSecondary
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
                PrimaryButton {
                    objectName: "extractButton"
                    width: parent.width
                    title: Theme.localized("flow.extractPages.extract", "Extract")
                    systemImage: "scissors"
                    isEnabled: view.model !== null && view.model.canExtract
                    onClicked: view.model.startExtract()
                }
            }
        }
    }

    // Working: the screen is covered until the extraction ends.
    Rectangle {
        objectName: "busy"
        anchors.fill: parent
        visible: view.model !== null && view.model.isWorking
        color: Qt.rgba(0, 0, 0, 0.35)
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: 80
            height: 80
            radius: 20
            color: Theme.surfaceFloating
            Controls.BusyIndicator { anchors.centerIn: parent; running: parent.visible }
        }
    }

    FileDialog {
        id: importer
        fileMode: FileDialog.OpenFile
        nameFilters: ["PDF (*.pdf *.PDF)"]
        onAccepted: view.model.importFileUrls([selectedFile.toString()])
        onRejected: view.model.isImporting = false
    }
    Connections {
        target: view.model
        function onIsImportingChanged() {
            if (view.model.isImporting)
                DialogPresenter.open(importer)
        }
    }

    FlowAlert {
        shown: view.model !== null && view.model.hasError
        message: view.model ? view.model.errorMessage : ""
        onCleared: if (view.model) view.model.clearError()
    }

    Loader {
        objectName: "arrivalCover"
        anchors.fill: parent
        active: view.model !== null && view.model.arrival !== null
        sourceComponent: ArrivalScreenView { screen: view.model.arrival }
    }
}
