import QtQuick
import Quillo.Design

// The announcement of a newly earned stamp over every tab: it drops in from
// the top, its stamp lands with a spring, and after 2.6 seconds it clears the
// record's `justEarned` and slides away. Removed early (the window closing),
// its announcement clears the stamp at once. It takes no taps.
Item {
    id: banner

    // The record (AchievementStoreModel).
    required property QtObject record
    readonly property var achievement: record.justEarned
    readonly property bool showing: achievement !== undefined && achievement.id !== undefined

    implicitHeight: card.height + 8
    visible: opacity > 0
    opacity: showing ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }

    // A fresh announcement for every stamp shown.
    Loader {
        id: life
        active: banner.showing
        sourceComponent: Item {
            readonly property QtObject announcement: banner.record.makeAnnouncement()
            Component.onCompleted: {
                landing.start()
                announcement.start()
            }
            Component.onDestruction: announcement.destroy()
        }
    }

    // The stamp lands: it shrinks from 1.9 to its size, turns from 14 to -5
    // degrees and fades in, overshooting a little as a spring would.
    NumberAnimation {
        id: landing
        target: banner
        property: "landed"
        from: 0
        to: 1
        duration: 320
        easing.type: Easing.OutBack
    }
    property real landed: 0

    Rectangle {
        id: card
        objectName: "stampBanner"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        y: 8 - (banner.showing ? 0 : height + 16)
        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
        height: row.implicitHeight + 28
        radius: 16
        color: "#E8EDF2"
        border.width: 1
        border.color: "#CBD5E1"

        Row {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14

            StampDisc {
                id: disc
                width: 58
                height: 58
                anchors.verticalCenter: parent.verticalCenter
                ringInset: 5
                isMajor: banner.showing && banner.achievement.isMajor === true
                scale: 1.9 - 0.9 * banner.landed
                rotation: 14 - 19 * banner.landed
                opacity: Math.min(1, banner.landed)
                SymbolIcon {
                    anchors.centerIn: parent
                    name: banner.showing ? banner.achievement.symbol : "circle"
                    size: 19
                    font.weight: Font.Medium
                    color: disc.ink
                }
            }
            Column {
                width: row.width - disc.width - row.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: Theme.localized("New stamp", "New stamp")
                    font.pixelSize: 10
                    font.weight: Font.Black
                    font.letterSpacing: 1.1
                    color: "#94A3B8"
                }
                Text {
                    width: parent.width
                    text: banner.showing ? banner.achievement.title : ""
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: "#0F172A"
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: banner.showing ? banner.achievement.detail : ""
                    font.pixelSize: 12
                    color: "#334155"
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }
}
