import QtQuick

// One widget of the board on the board's backdrop, or the scan control when
// no widget is given: what the widgets guide pictures.
Rectangle {
    id: view

    required property var board
    property var widget: null

    color: board.dark ? "#0b0c0e" : "#e6e9ee"
    implicitWidth: (widget ? widget.width : control.implicitWidth) + 32
    implicitHeight: (widget ? widget.height : control.implicitHeight) + 32
    LayoutMirroring.enabled: board.rightToLeft
    LayoutMirroring.childrenInherit: true

    Loader {
        anchors.centerIn: parent
        active: view.widget !== null
        sourceComponent: tile
    }
    Component {
        id: tile
        WidgetTile { board: view.board; widget: view.widget }
    }
    ScanControlTile {
        id: control
        visible: !view.widget
        anchors.centerIn: parent
        board: view.board
    }
}
