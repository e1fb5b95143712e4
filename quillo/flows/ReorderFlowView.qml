import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Arrival
import Quillo.Kit

// Reorder Pages: the picker, then the pages as tiles to drag (after a long
// press), turn and remove, the result's name and the save. The tiles only
// report: which tile a drag started on and which one it entered; the order
// is the model's.
Rectangle {
    id: view

    property QtObject model: null

    signal closed()

    color: Theme.background
    Component.onCompleted: if (model) model.appear()

    FlowBar {
        id: bar
        width: parent.width
        title: view.model && view.model.isChosen ? view.model.title : ""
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
        id: editor
        objectName: "editorPhase"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: view.model !== null && view.model.isChosen
        readonly property QtObject pages: view.model ? view.model.pages : null
        readonly property int selectedRow: pages ? pages.selectedPosition : -1

        Text {
            id: hint
            x: 20
            y: 10
            width: parent.width - 40
            wrapMode: Text.Wrap
            text: Theme.localized("Drag to reorder. Tap a page to rotate or remove it.",
                                  "Drag to reorder. Tap a page to rotate or remove it.")
            color: Theme.inkTertiary
            font.pixelSize: 13 * Theme.textScale.footnote
        }

        GridView {
            id: grid
            objectName: "pageGrid"
            anchors.top: hint.bottom
            anchors.topMargin: 10
            anchors.bottom: actions.top
            x: 20
            width: parent.width - 40
            clip: true
            readonly property int columns: Math.max(1, Math.floor((width + 12) / (92 + 12)))
            cellWidth: width / columns
            cellHeight: cellWidth / 0.74 + 12
            model: editor.pages
            Controls.ScrollBar.vertical: Controls.ScrollBar { }
            move: Transition { NumberAnimation { properties: "x,y"; duration: 220; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }
            moveDisplaced: Transition { NumberAnimation { properties: "x,y"; duration: 220 } }

            // The tile whose place in the layout holds a point of `item`
            // (not where a moving tile is drawn meanwhile, so a tile sliding
            // under a still finger is not entered again); none in a gap.
            function tileAt(item, x, y) {
                const p = grid.contentItem.mapFromItem(item, x, y)
                const column = Math.floor(p.x / cellWidth)
                const row = Math.floor(p.y / cellHeight)
                const inside = p.x - column * cellWidth, below = p.y - row * cellHeight
                if (column < 0 || column >= columns || row < 0 || inside < 6 || inside > cellWidth - 6
                        || below > cellHeight - 12)
                    return null
                return itemAtIndex(row * columns + column)
            }

            delegate: Item {
                id: cell
                required property int index
                required property var entryId
                required property string thumbnail
                required property int rotation
                required property string badge
                required property bool isSelected
                required property bool isDragging
                objectName: "page" + index
                width: grid.cellWidth
                height: grid.cellHeight

                Rectangle {
                    id: tile
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: cell.width - 12
                    height: width / 0.74
                    radius: 6
                    color: Theme.tile
                    opacity: cell.isDragging ? 0.25 : 1
                    border.width: cell.isSelected ? 2 : 1
                    border.color: cell.isSelected ? Theme.accent : Theme.stroke
                    clip: true
                    Image {
                        anchors.fill: parent
                        anchors.margins: 3
                        source: cell.thumbnail
                        fillMode: Image.PreserveAspectFit
                        rotation: cell.rotation
                        Behavior on rotation { RotationAnimation { duration: 220; direction: RotationAnimation.Clockwise } }
                        visible: status === Image.Ready
                    }
                    Controls.BusyIndicator {
                        anchors.centerIn: parent
                        running: cell.thumbnail.length === 0
                        visible: running
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 4
                        width: badgeText.implicitWidth + 10
                        height: badgeText.implicitHeight + 4
                        radius: height / 2
                        color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.8)
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: cell.badge
                            color: Theme.inkSecondary
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                }
                // A tap selects the tile; a long press lifts it, and so
                // does a mouse drag at once (the wheel scrolls for a mouse);
                // the ghost then follows the finger or the mouse until
                // release, the lifted page taking the place of each tile it
                // enters. A swipe of a finger that starts moving at once
                // scrolls the grid; a lifted tile's press is never taken
                // over by it. A release (on a tile or in a gap) ends the drag
                // and moves nothing.
                MouseArea {
                    id: press
                    objectName: "pagePress"
                    property bool lifted: false
                    property bool byMouse: false
                    property point start
                    anchors.fill: parent
                    preventStealing: lifted || byMouse
                    function lift(x, y) {
                        lifted = true
                        grid.interactive = false
                        editor.pages.startDrag(cell.entryId)
                        ghost.source = cell.thumbnail
                        ghost.rotationAngle = cell.rotation
                        ghost.follow(press, x, y)
                        ghost.visible = true
                    }
                    onPressed: mouse => {
                        byMouse = mouse.source === Qt.MouseEventNotSynthesized
                        start = Qt.point(mouse.x, mouse.y)
                    }
                    onClicked: editor.pages.select(cell.index)
                    onPressAndHold: mouse => lift(mouse.x, mouse.y)
                    onPositionChanged: mouse => {
                        if (!lifted && byMouse
                                && Math.hypot(mouse.x - start.x, mouse.y - start.y) > Qt.styleHints.startDragDistance)
                            lift(mouse.x, mouse.y)
                        if (!lifted)
                            return
                        ghost.follow(press, mouse.x, mouse.y)
                        const entered = grid.tileAt(press, mouse.x, mouse.y)
                        if (entered)
                            editor.pages.dragEntered(entered.entryId)
                    }
                    onPressedChanged: if (!pressed && !lifted) {
                        byMouse = false
                    } else if (!pressed && lifted) {
                        byMouse = false
                        lifted = false
                        ghost.visible = false
                        grid.interactive = true
                        editor.pages.endDrag()
                    }
                }
            }
        }

        // What a drag carries: the tile at 92 points, under the finger.
        Rectangle {
            id: ghost
            property alias source: ghostImage.source
            property real rotationAngle: 0
            visible: false
            width: 92
            height: 92 / 0.74
            radius: 6
            color: Theme.tile
            border.color: Theme.accent
            z: 10
            // Centred on a point of `item`.
            function follow(item, x, y) {
                const p = editor.mapFromItem(item, x, y)
                ghost.x = p.x - ghost.width / 2
                ghost.y = p.y - ghost.height / 2
            }
            Image {
                id: ghostImage
                anchors.fill: parent
                anchors.margins: 3
                fillMode: Image.PreserveAspectFit
                rotation: ghost.rotationAngle
            }
        }

        Column {
            id: actions
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            x: 20
            width: parent.width - 40
            spacing: 10
            Row {
                id: actionRow
                objectName: "actionRow"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 22
                visible: editor.pages !== null && editor.selectedRow >= 0 && editor.selectedRow < editor.pages.count
                height: visible ? 40 : 0
                Controls.AbstractButton {
                    objectName: "rotateButton"
                    height: 40
                    implicitWidth: rotateLabel.implicitWidth
                    onClicked: editor.pages.rotate(editor.selectedRow)
                    contentItem: ButtonLabel { id: rotateLabel; title: Theme.localized("Rotate", "Rotate"); systemImage: "rotate.right"; tint: Theme.ink }
                }
                Controls.AbstractButton {
                    objectName: "deleteButton"
                    height: 40
                    implicitWidth: deleteLabel.implicitWidth
                    onClicked: editor.pages.remove(editor.selectedRow)
                    contentItem: ButtonLabel { id: deleteLabel; title: Theme.localized("Delete", "Delete"); systemImage: "trash"; tint: Theme.danger }
                }
            }
            Rectangle {
                width: parent.width
                height: nameField.implicitHeight + 24
                radius: 12
                color: Theme.card
                TextInput {
                    id: nameField
                    objectName: "nameField"
                    anchors.fill: parent
                    anchors.margins: 12
                    text: view.model ? view.model.name : ""
                    onTextEdited: view.model.name = text
                    color: Theme.ink
                    font.pixelSize: 15 * Theme.textScale.body
                    clip: true
                    Text {
                        visible: !parent.text
                        text: Theme.localized("Name", "Name")
                        color: Theme.inkTertiary
                        font: parent.font
                    }
                }
            }
            PrimaryButton {
                objectName: "saveButton"
                width: parent.width
                title: view.model ? view.model.saveTitle : ""
                onClicked: view.model.saveResult()
            }
        }
    }

    Rectangle {
        objectName: "busy"
        visible: view.model !== null && view.model.isWorking
        anchors.centerIn: parent
        width: 60
        height: 60
        radius: 12
        color: Theme.panel
        Controls.BusyIndicator { anchors.centerIn: parent; running: parent.visible }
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
