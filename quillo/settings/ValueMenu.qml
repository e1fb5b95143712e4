import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A value and its chooser: the current title in the accent colour with an
// up-down chevron; the menu lists the options with the current one marked.
Controls.AbstractButton {
    id: menuButton

    property string title
    property string current
    // [{ raw, title }]
    property var options: []
    signal chosen(string raw)

    implicitWidth: content.implicitWidth
    implicitHeight: 32
    Accessible.name: title
    onClicked: menu.open()
    background: Item { }
    contentItem: Row {
        id: content
        spacing: 5
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: menuButton.title
            color: Theme.accent
            font.pixelSize: Theme.scaled(13, "footnote")
            font.weight: Font.DemiBold
        }
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.up.chevron.down"
            size: 11
            color: Theme.accent
        }
    }
    Controls.Menu {
        id: menu
        y: menuButton.height
        Repeater {
            model: menuButton.options
            delegate: Controls.MenuItem {
                required property var modelData
                text: Theme.controlText(modelData.title)
                checkable: true
                checked: modelData.raw === menuButton.current
                onTriggered: menuButton.chosen(modelData.raw)
            }
        }
    }
}
