import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import QtQuick.Templates as T
import Quillo.Design

// One onboarding sheet: heading, figure, title, line, ticked points and, on the
// last sheet, the opt-in and the signature block; a folded corner at the
// bottom trailing edge; leaning a little.
Item {
    id: card

    required property var sheet
    required property int sheetIndex
    required property OnboardingModel onboarding
    property real s: 1
    readonly property bool isLast: sheetIndex === onboarding.sheetCount - 1

    Item {
        id: paper
        anchors.fill: parent
        anchors.leftMargin: 20 * card.s
        anchors.rightMargin: 20 * card.s
        anchors.topMargin: 8 * card.s
        anchors.bottomMargin: 8 * card.s
        rotation: card.onboarding.cardRotation(card.sheetIndex)

        PaperShadow {
            anchors.fill: parent
            radius: 17 * card.s
            offsetY: 7 * card.s
            cornerRadius: 6 * card.s
            color: Qt.alpha(PaperPalette.ink, 0.14)
        }
        Shape {
            id: paperShape
            anchors.fill: parent
            ShapePath {
                fillColor: "white"
                strokeColor: "transparent"
                PathSvg {
                    path: ShapePaths.roundedRect(paperShape.width, paperShape.height, 6 * card.s, 6 * card.s,
                                                 18 * card.s, 6 * card.s)
                }
            }
        }
        // The dog-ear; the cut covers the sheet's corner, so no clipping is needed.
        FoldCut {
            width: 110 * card.s
            height: 110 * card.s
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
        FoldFlap {
            width: 110 * card.s
            height: 110 * card.s
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 22 * card.s
            anchors.rightMargin: 22 * card.s
            anchors.topMargin: 22 * card.s
            anchors.bottomMargin: 18 * card.s
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: card.sheet.heading
                    color: PaperPalette.pewter
                    font.family: "DejaVu Sans Mono"
                    font.weight: Font.DemiBold
                    font.pixelSize: 9 * card.s
                    font.letterSpacing: 1.6
                    Layout.alignment: Qt.AlignBaseline
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    visible: card.sheet.stamp !== ""
                    rotation: -7
                    implicitWidth: stampText.implicitWidth + 16 * card.s
                    implicitHeight: stampText.implicitHeight + 8 * card.s
                    radius: 7 * card.s
                    color: PaperPalette.foam
                    border.width: 2 * card.s
                    border.color: Qt.alpha(PaperPalette.deepTeal, 0.75)
                    Text {
                        id: stampText
                        anchors.centerIn: parent
                        text: card.sheet.stamp
                        color: Qt.alpha(PaperPalette.deepTeal, 0.85)
                        font.family: "DejaVu Sans Mono"
                        font.weight: Font.Bold
                        font.pixelSize: 8.5 * card.s
                        font.letterSpacing: 1.2
                    }
                }
            }

            OnboardingFigure {
                kind: card.sheet.figure
                s: card.s
                Layout.fillWidth: true
                Layout.preferredHeight: 150 * card.s
                Layout.topMargin: 18 * card.s
            }

            Text {
                text: card.sheet.title
                color: PaperPalette.ink
                font.family: Theme.brandFamily
                font.weight: Theme.brandWeight(Font.Black)
                font.pixelSize: 24 * card.s
                font.letterSpacing: -0.4
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
                Layout.topMargin: 14 * card.s
            }
            Text {
                text: card.sheet.line
                color: PaperPalette.steel
                font.family: Theme.brandFamily
                font.weight: Theme.brandWeight(Font.Medium)
                font.pixelSize: 12 * card.s
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
                Layout.topMargin: 4 * card.s
            }
            DashedRule {
                lineWidth: 1.5
                Layout.fillWidth: true
                Layout.topMargin: 14 * card.s
            }
            ColumnLayout {
                spacing: 9 * card.s
                Layout.topMargin: 14 * card.s
                Repeater {
                    model: card.sheet.points
                    RowLayout {
                        required property string modelData
                        spacing: 9 * card.s
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 1 * card.s
                            implicitWidth: 14 * card.s
                            implicitHeight: 14 * card.s
                            radius: 3 * card.s
                            color: "transparent"
                            border.width: 1.5 * card.s
                            border.color: PaperPalette.haze
                            SymbolIcon {
                                anchors.centerIn: parent
                                name: "checkmark"
                                size: 8 * card.s
                                color: PaperPalette.teal
                            }
                        }
                        // A point longer than the card is wide wraps inside it.
                        Text {
                            objectName: "sheetPoint"
                            text: parent.modelData
                            color: PaperPalette.slate
                            font.family: Theme.brandFamily
                            font.weight: Theme.brandWeight(Font.DemiBold)
                            font.pixelSize: 11.5 * card.s
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }

            Item { Layout.fillHeight: true; Layout.minimumHeight: 10 * card.s }

            // The opt-in, on the last sheet only.
            DashedRule {
                visible: card.isLast
                lineWidth: 1.5
                Layout.fillWidth: true
                Layout.topMargin: 0
            }
            T.AbstractButton {
                visible: card.isLast
                Layout.fillWidth: true
                Layout.topMargin: 14 * card.s
                implicitHeight: optIn.implicitHeight + 14 * card.s
                onClicked: card.onboarding.toggleNotifications()
                contentItem: Item {
                    RowLayout {
                        id: optIn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        spacing: 10 * card.s
                        Rectangle {
                            readonly property bool on: card.onboarding.wantsNotifications
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 20 * card.s
                            implicitHeight: 20 * card.s
                            radius: 5 * card.s
                            border.width: 1.5 * card.s
                            border.color: on ? PaperPalette.deepTeal : PaperPalette.haze
                            color: on ? PaperPalette.deepTeal : "transparent"
                            Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
                            SymbolIcon {
                                anchors.centerIn: parent
                                visible: parent.on
                                name: "checkmark"
                                size: 10 * card.s
                                color: "white"
                            }
                        }
                        ColumnLayout {
                            spacing: 2 * card.s
                            Layout.fillWidth: true
                            Text {
                                text: card.onboarding.texts.optInTitle
                                color: PaperPalette.ink
                                font.family: Theme.brandFamily
                                font.weight: Theme.brandWeight(Font.DemiBold)
                                font.pixelSize: 11.5 * card.s
                            }
                            Text {
                                text: card.onboarding.texts.optInLine
                                color: PaperPalette.steel
                                font.family: Theme.brandFamily
                                font.pixelSize: 10 * card.s
                            }
                        }
                    }
                }
            }

            // The signature block.
            DashedRule {
                visible: card.isLast
                lineWidth: 1.5
                Layout.fillWidth: true
                Layout.topMargin: 6 * card.s
            }
            Text {
                visible: card.isLast
                text: card.onboarding.texts.signHere
                color: PaperPalette.pewter
                font.family: "DejaVu Sans Mono"
                font.weight: Font.DemiBold
                font.pixelSize: 8.5 * card.s
                font.letterSpacing: 1.4
                Layout.topMargin: 12 * card.s
            }
            RowLayout {
                visible: card.isLast
                spacing: 10 * card.s
                Layout.fillWidth: true
                Layout.topMargin: 2 * card.s
                Layout.rightMargin: 84 * card.s
                SignatureStroke {
                    id: signature
                    Layout.preferredWidth: 120 * card.s
                    Layout.preferredHeight: 34 * card.s
                    Layout.alignment: Qt.AlignBottom
                    lineWidth: 2.2 * card.s
                    trim: card.onboarding.isSigned ? 1 : 0
                    Behavior on trim { NumberAnimation { duration: 450; easing.type: Easing.OutQuad } }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    implicitHeight: 1.5 * card.s
                    color: PaperPalette.ink
                }
            }
        }
    }
}
