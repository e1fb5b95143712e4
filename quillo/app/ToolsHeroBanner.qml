import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Quillo.Design

// The built-in scanner card at the top of the Tools tab.
Controls.AbstractButton {
    id: banner

    signal tapped()

    implicitHeight: row.implicitHeight + 32
    Accessible.name: Theme.localized("Scan a document", "Scan a document")
    Accessible.description: Theme.localized("Opens the scanner", "Opens the scanner")
    onClicked: banner.tapped()

    scale: pressed ? 0.98 : 1
    Behavior on scale {
        SpringAnimation { spring: 5; damping: 0.6 }
    }

    background: Rectangle {
        radius: 20
        color: Theme.surface
        border.width: 1
        border.color: Theme.hairline
    }

    contentItem: Item {
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 16
            spacing: 14

            // A page inside viewfinder brackets.
            Item {
                Layout.preferredWidth: 52
                Layout.preferredHeight: 52
                Accessible.ignored: true
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Qt.alpha(Theme.accent, 0.12)
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 20
                    height: 26
                    radius: 3
                    color: Theme.surface
                    border.width: 1
                    border.color: Qt.alpha(Theme.accent, 0.45)
                }
                Shape {
                    anchors.centerIn: parent
                    width: 34
                    height: 34
                    ShapePath {
                        fillColor: "transparent"
                        strokeColor: Theme.accent
                        strokeWidth: 2
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                        PathSvg { path: ShapePaths.cornerBrackets(34, 34, 0.32) }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    text: Theme.localized("SCANNER", "SCANNER")
                    font.pixelSize: Theme.scaled(11, "caption2")
                    font.weight: Font.Bold
                    font.letterSpacing: Theme.rtlSafeTracking(1.4, banner.LayoutMirroring.enabled)
                    color: Theme.accent
                }
                Text {
                    Layout.fillWidth: true
                    text: Theme.localized("Scan a document", "Scan a document")
                    font.pixelSize: 19
                    font.weight: Font.Bold
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: Theme.localized("Edges found and straightened, shadows cleaned up.",
                                          "Edges found and straightened, shadows cleaned up.")
                    font.pixelSize: Theme.scaled(13, "footnote")
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                }
            }

            SymbolIcon {
                name: "chevron.right"
                size: 14
                mirrorsInRightToLeft: true
                color: Theme.textSecondary
                font.weight: Font.DemiBold
            }
        }
    }
}
