import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// The editor's title row: back, the name (tap to rename), the items badge,
// share and more.
Rectangle {
    id: bar

    required property DocumentEditorScreen screen
    readonly property EditorModel editor: screen.model

    implicitHeight: 50
    color: Theme.barBackground

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.hairline
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12

        Controls.AbstractButton {
            objectName: "backButton"
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            Accessible.name: Theme.localized("Back", "Back")
            onClicked: bar.screen.leave()
            contentItem: SymbolIcon {
                name: "chevron.left"
                size: 17
                mirrorsInRightToLeft: true
                color: Theme.inkSecondary
            }
        }
        // The name and the badge, centred in what back, share and more
        // leave: no spacer of the row takes a spacing from the name.
        Item {
            objectName: "titleGroup"
            Layout.fillWidth: true
            Layout.fillHeight: true
            RowLayout {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                spacing: 12
                Controls.AbstractButton {
                    id: renameButton
                    objectName: "renameButton"
                    // the name takes what the fixed buttons leave, elided in the middle
                    Layout.maximumWidth: implicitWidth
                    Layout.fillWidth: true
                    padding: 0
                    // Whole points: the layout hands out whole points, and a name
                    // a fraction of a point short of its width is elided.
                    implicitWidth: Math.ceil(nameText.implicitWidth) + 6 + Math.ceil(pencil.implicitWidth)
                    implicitHeight: 34
                    Accessible.name: bar.screen.rename.accessibleName
                    onClicked: bar.screen.rename.begin()
                    contentItem: Item {
                        // elide in the middle: the name gives way, the pencil stays
                        Text {
                            id: nameText
                            objectName: "titleName"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(Math.ceil(implicitWidth), parent.width - Math.ceil(pencil.width) - 6)
                            text: bar.editor.name
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font.pixelSize: Theme.scaled(15, "body")
                            font.weight: Font.DemiBold
                            color: Theme.ink
                        }
                        SymbolIcon {
                            id: pencil
                            x: nameText.width + 6
                            anchors.verticalCenter: parent.verticalCenter
                            name: "pencil"
                            size: 11
                            color: Theme.inkTertiary
                        }
                    }
                }
                Controls.AbstractButton {
                    id: badge
                    objectName: "itemBadge"
                    visible: bar.editor.pageCount >= 1
                    Layout.preferredWidth: badgeText.implicitWidth + 18
                    Layout.preferredHeight: 22
                    Accessible.name: bar.screen.itemBadgeAccessibleName
                    onClicked: bar.screen.tapItemBadge()
                    readonly property bool hasItems: bar.editor.itemCount > 0
                    background: Rectangle {
                        radius: height / 2
                        color: badge.hasItems ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16) : "transparent"
                        border.width: badge.hasItems ? 0 : 1
                        border.color: Theme.inkFaint
                    }
                    contentItem: Text {
                        id: badgeText
                        text: bar.screen.itemBadgeText
                        font.pixelSize: 10
                        font.weight: Font.Black
                        font.letterSpacing: 0.8
                        color: badge.hasItems ? Theme.accent : Theme.inkTertiary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
        Controls.AbstractButton {
            objectName: "shareButton"
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            Accessible.name: Theme.localized("Share", "Share")
            onClicked: bar.screen.share()
            contentItem: SymbolIcon { name: "square.and.arrow.up"; size: 17; color: Theme.ink }
        }
        Controls.AbstractButton {
            objectName: "moreButton"
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            Accessible.name: Theme.localized("More", "More")
            onClicked: bar.screen.openMore()
            contentItem: SymbolIcon { name: "ellipsis.circle"; size: 17; color: Theme.ink }
        }
    }
}
