import QtQuick
import QtQuick.Window

// The host's window around its board.
Window {
    id: window

    required property var board

    width: 800
    height: 1000
    visible: true
    title: qsTr("Quillo Widgets")
    color: view.color

    WidgetBoardView {
        id: view
        anchors.fill: parent
        board: window.board
    }
}
