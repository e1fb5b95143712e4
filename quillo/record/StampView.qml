import QtQuick
import Quillo.Design

// One achievement as a round paper stamp: inked and tilted once earned (the
// tilt the record sheet prints too), a grey dashed ring with a padlock before.
Item {
    id: stamp

    // An entry of the record's stamps(): id, title, detail, symbol, isMajor,
    // earned, dateText, tilt.
    required property var achievement
    readonly property bool earned: achievement.earned === true

    implicitWidth: 92
    implicitHeight: 92
    Accessible.role: Accessible.StaticText
    Accessible.name: achievement.title
    Accessible.description: earned ? Theme.localized("Earned", "Earned") : achievement.detail

    StampDisc {
        id: disc
        anchors.centerIn: parent
        width: 92
        height: 92
        rotation: stamp.earned ? stamp.achievement.tilt : 0
        earned: stamp.earned
        isMajor: stamp.achievement.isMajor === true

        Column {
            anchors.centerIn: parent
            width: parent.width - 20
            spacing: 2
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: stamp.earned ? stamp.achievement.symbol : "lock"
                size: stamp.earned ? 18 : 15
                color: disc.ink
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: stamp.achievement.title
                font.pixelSize: 9
                font.weight: Font.DemiBold
                font.letterSpacing: 0.3
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 6  // 70 % of 9 points, whole pixels
                elide: Text.ElideRight
                maximumLineCount: 1
                color: disc.ink
            }
            Text {
                width: parent.width
                visible: stamp.earned
                horizontalAlignment: Text.AlignHCenter
                text: stamp.achievement.dateText || ""
                font.pixelSize: 8
                color: Qt.rgba(disc.ink.r, disc.ink.g, disc.ink.b, 0.7)
            }
        }
    }
}
