import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// One item of the viewer's bottom bar: a symbol over a short title, the
// whole fifth of the bar taking taps; a spinner in place of the symbol
// while `busy`, when taps are ignored.
Controls.AbstractButton {
    id: item

    property string symbol
    property string title
    property bool busy: false
    // Titles that may shrink to 85 % before they are cut.
    property bool shrinks: true

    enabled: !busy
    Accessible.name: title
    implicitHeight: 22 + 5 + label.implicitHeight

    contentItem: Column {
        spacing: 5
        Item {
            width: parent.width
            height: 22
            SymbolIcon {
                anchors.centerIn: parent
                visible: !item.busy
                name: item.symbol
                size: 19
                font.weight: Font.Medium
                color: Theme.ink
            }
            Controls.BusyIndicator {
                objectName: "busySpinner"
                anchors.centerIn: parent
                visible: item.busy
                running: item.busy
                implicitWidth: 20
                implicitHeight: 20
            }
        }
        Text {
            id: label
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: item.title
            maximumLineCount: 1
            elide: Text.ElideRight
            fontSizeMode: item.shrinks ? Text.HorizontalFit : Text.FixedSize
            minimumPixelSize: 9  // 85 % of the title's size, rounded
            font.pixelSize: 10
            color: Theme.ink
        }
    }
    background: Item { }
}
