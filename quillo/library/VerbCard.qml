import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design

// One task card of the Home tab on a folded surface; the primary card is
// dark with the accent icon disc.
Controls.AbstractButton {
    id: card

    required property var job
    property bool isPrimary: false

    signal tapped()

    objectName: "verb-" + job.id
    implicitHeight: Math.max(60, content.implicitHeight + 16)
    Accessible.name: job.title
    onClicked: card.tapped()

    background: FoldedSurface {
        fold: 14
        radius: 16
        tint: Theme.accent
        fill: card.isPrimary ? Theme.text : Theme.surface
        isDark: card.isPrimary
    }

    contentItem: Item {
        RowLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 12
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            Rectangle {
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                radius: 16
                color: card.isPrimary ? Theme.accent : Qt.alpha(Theme.accent, 0.14)
                SymbolIcon {
                    anchors.centerIn: parent
                    name: card.job.symbol
                    size: 15
                    font.weight: Font.DemiBold
                    color: card.isPrimary ? Theme.onAccent : Theme.accent
                }
            }
            Text {
                Layout.fillWidth: true
                text: card.job.title
                font.pixelSize: 13  // 12.5 points, rounded to whole pixels
                font.weight: Font.DemiBold
                color: card.isPrimary ? Theme.onAccent : Theme.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
