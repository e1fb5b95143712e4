import QtQuick
import Quillo.Design

// A recommended tool's place in its list: the first three in accent circles.
Item {
    id: badge

    required property int rank
    readonly property bool leads: rank <= 3

    implicitWidth: 24
    implicitHeight: 24
    Accessible.name: Theme.localized("Rank %lld", "Rank %lld").replace("%lld", rank)

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: badge.leads ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.9) : Theme.raised
    }
    Text {
        anchors.centerIn: parent
        text: Theme.localized("%lld", "%lld").replace("%lld", badge.rank)
        font.pixelSize: 12
        font.weight: Font.Bold
        color: badge.leads ? Theme.onAccent : Theme.textTertiary
    }
}
