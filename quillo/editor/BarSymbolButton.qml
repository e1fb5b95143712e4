import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A bar button that shows only a symbol; `accessibleName` says what it does.
Controls.AbstractButton {
    id: button

    required property string symbol
    property string accessibleName
    property color tint: Theme.ink
    property real symbolSize: 16
    property bool bold: false
    // A filled disc behind the symbol (the Done buttons).
    property color disc: "transparent"

    implicitWidth: 34
    implicitHeight: 32
    objectName: symbol
    Accessible.name: accessibleName
    background: Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height)
        height: width
        radius: width / 2
        color: button.disc
    }
    contentItem: SymbolIcon {
        name: button.symbol
        size: button.symbolSize
        font.bold: button.bold
        color: button.tint
        opacity: button.enabled ? 1 : 0.35
    }
}
