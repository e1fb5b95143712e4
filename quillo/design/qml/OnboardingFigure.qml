import QtQuick
import QtQuick.Shapes
import Quillo.Design

// The drawing of one onboarding sheet ("scan", "edit", "convert", "phone") at
// scale `s`, centred in its box.
Item {
    id: figure

    required property string kind
    property real s: 1

    implicitWidth: 300 * s
    implicitHeight: 150 * s

    // A white rounded sheet over the paper shadow (ink at 12 %, blur 8, 4 down).
    component Sheet: Rectangle {
        color: "white"
        radius: 6 * figure.s
        PaperShadow {
            z: -1
            anchors.fill: parent
            radius: 8 * figure.s
            offsetY: 4 * figure.s
            cornerRadius: parent.radius
        }
    }

    component Bar: Rectangle {
        height: 4 * figure.s
        radius: 1.5 * figure.s
        color: PaperPalette.haze
    }

    Loader {
        anchors.centerIn: parent
        sourceComponent: figure.kind === "scan" ? scan
                       : figure.kind === "edit" ? edit
                       : figure.kind === "convert" ? convert
                       : phone
    }

    Component {
        id: scan
        Item {
            width: 96 * figure.s
            height: 124 * figure.s

            Rectangle {
                width: parent.width
                height: parent.height
                radius: 6 * figure.s
                color: PaperPalette.mist
                rotation: -6
                x: -14 * figure.s
                y: 6 * figure.s
            }
            Sheet {
                anchors.fill: parent
            }
            Column {
                x: 14 * figure.s
                y: 14 * figure.s
                spacing: 7 * figure.s
                Repeater {
                    model: [40, 56, 48, 64, 56, 48]
                    Bar {
                        required property real modelData
                        width: modelData * figure.s
                    }
                }
            }
            Shape {
                x: -6 * figure.s
                y: -6 * figure.s
                width: parent.width + 12 * figure.s
                height: parent.height + 12 * figure.s
                ShapePath {
                    strokeColor: PaperPalette.teal
                    strokeWidth: 3 * figure.s
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.MiterJoin
                    miterLimit: 10
                    PathSvg { path: ShapePaths.cornerBrackets(96 * figure.s, 124 * figure.s, figure.s) }
                }
            }
        }
    }

    Component {
        id: edit
        Item {
            width: 150 * figure.s
            height: 110 * figure.s

            Sheet {
                anchors.fill: parent
            }
            Column {
                anchors.centerIn: parent
                width: 120 * figure.s
                spacing: 8 * figure.s

                Bar { width: 90 * figure.s }
                Bar { width: 110 * figure.s }
                Rectangle {
                    width: 70 * figure.s
                    height: 9 * figure.s
                    radius: 2 * figure.s
                    color: PaperPalette.mintGlow
                    Bar {
                        x: 4 * figure.s
                        anchors.verticalCenter: parent.verticalCenter
                        width: 60 * figure.s
                    }
                }
                Item {
                    width: 80 * figure.s
                    height: 26 * figure.s
                    SignatureStroke {
                        y: 4 * figure.s
                        width: 80 * figure.s
                        height: 22 * figure.s
                        lineWidth: 1.8 * figure.s
                    }
                }
            }
            SymbolIcon {
                name: "pencil.tip"
                size: 30 * figure.s
                color: PaperPalette.teal
                rotation: -30
                x: parent.width / 2 + 62 * figure.s - width / 2
                y: parent.height / 2 + 28 * figure.s - height / 2
            }
        }
    }

    Component {
        id: convert
        Item {
            width: tiles.width
            height: tiles.height

            Row {
                id: tiles
                spacing: 12 * figure.s
                Repeater {
                    model: ["W", "X", "P"]
                    Sheet {
                        required property string modelData
                        width: 64 * figure.s
                        height: 80 * figure.s
                        Text {
                            anchors.centerIn: parent
                            text: parent.modelData
                            color: parent.modelData === "W" ? Qt.rgba(43 / 255, 87 / 255, 154 / 255, 1)
                                 : parent.modelData === "X" ? Qt.rgba(33 / 255, 115 / 255, 70 / 255, 1)
                                 : Qt.rgba(210 / 255, 71 / 255, 38 / 255, 1)
                            font.family: Theme.brandFamily
                            font.weight: Theme.brandWeight(Font.ExtraBold)
                            font.pixelSize: 26 * figure.s
                        }
                    }
                }
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: -height / 2 - 22 * figure.s
                width: badge.implicitWidth + 16 * figure.s
                height: badge.implicitHeight + 6 * figure.s
                radius: height / 2
                color: PaperPalette.foam
                border.width: 1.5 * figure.s
                border.color: Qt.alpha(PaperPalette.deepTeal, 0.7)
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: Theme.localized("PDF", "PDF")
                    color: PaperPalette.deepTeal
                    font.family: "DejaVu Sans Mono"
                    font.weight: Font.Bold
                    font.pixelSize: 9 * figure.s
                    font.letterSpacing: 1.2 * figure.s
                }
            }
        }
    }

    Component {
        id: phone
        Rectangle {
            width: 78 * figure.s
            height: 140 * figure.s
            radius: 18 * figure.s
            color: PaperPalette.ink

            Rectangle {
                anchors.centerIn: parent
                width: 66 * figure.s
                height: 126 * figure.s
                radius: 13 * figure.s
                color: "white"
                Column {
                    anchors.centerIn: parent
                    spacing: 6 * figure.s
                    QlMark {
                        width: 28 * figure.s
                        height: 28 * figure.s
                        anchors.horizontalCenter: parent.horizontalCenter
                    }
                    SymbolIcon {
                        name: "lock.fill"
                        size: 14 * figure.s
                        color: PaperPalette.teal
                        topPadding: 6 * figure.s
                        anchors.horizontalCenter: parent.horizontalCenter
                    }
                }
            }
        }
    }
}
