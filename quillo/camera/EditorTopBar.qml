import QtQuick
import QtQuick.Layouts
import Quillo.Design

// The result editors' top bar: a back control, the title between two
// flexible spaces, and a trailing control, on the bar colour with a hairline
// along its bottom.
Item {
    id: bar

    property string backTitle
    property string title
    default property alias trailing: trailingSlot.data
    signal back()

    implicitHeight: row.implicitHeight + 20
    BarSurface { anchors.fill: parent; atTop: true }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 12
        Row {
            objectName: "backControl"
            spacing: 4
            topPadding: 6
            bottomPadding: 6
            Accessible.role: Accessible.Button
            Accessible.name: bar.backTitle
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.left"
                size: 15
                color: Theme.textSecondary
                mirrorsInRightToLeft: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: bar.backTitle
                font.pixelSize: 15 * Theme.textScale.body
                color: Theme.textSecondary
            }
            TapHandler { onTapped: bar.back() }
        }
        Item { Layout.fillWidth: true }
        Text {
            text: bar.title
            font.pixelSize: 15 * Theme.textScale.body
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Item { Layout.fillWidth: true }
        Item {
            id: trailingSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
