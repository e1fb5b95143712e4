import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The presentation's bar over a tool of its own: "Close" at the leading
// end, the title in the middle, an optional action at the trailing end.
Item {
    id: bar

    property string title
    // The leading button's text: "Close", or "Back" inside a flow's steps.
    property string closeTitle: Theme.localized("Close", "Close")
    // A symbol for the trailing button; none: no button.
    property string actionSymbol
    property string actionName

    signal closed()
    signal actionClicked()

    height: 48

    Controls.AbstractButton {
        objectName: "closeButton"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: closeText.implicitWidth + 8
        implicitHeight: 32
        Accessible.name: closeText.text
        onClicked: bar.closed()
        contentItem: Text {
            id: closeText
            text: bar.closeTitle
            color: Theme.accent
            font.pixelSize: 17
            verticalAlignment: Text.AlignVCenter
        }
    }
    Text {
        anchors.centerIn: parent
        text: bar.title
        color: Theme.ink
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    Controls.AbstractButton {
        objectName: "barAction"
        visible: bar.actionSymbol.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 32
        implicitHeight: 32
        Accessible.name: bar.actionName
        onClicked: bar.actionClicked()
        contentItem: SymbolIcon {
            name: bar.actionSymbol.length > 0 ? bar.actionSymbol : "plus"
            size: 20
            color: Theme.accent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
