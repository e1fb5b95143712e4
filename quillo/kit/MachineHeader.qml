import QtQuick
import Quillo.Design

// The work order: source page, conveyor, the dark machine with the tool's
// symbol, conveyor, result page; the title and description under it. Every
// size is fixed, whatever the user's text size.
Column {
    id: header

    property var order: ({ title: "", description: "", input: "", output: "" })
    property string symbol: "doc"
    property string result: "generic"
    property string resultText: ""

    spacing: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: order.title + ", " + order.description

    component Caption: Text {
        width: 84
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 8  // 7.5 on the whole pixel the font takes
        font.bold: true
        font.family: "monospace"
        font.letterSpacing: Theme.rtlSafeTracking(1, LayoutMirroring.enabled)
        maximumLineCount: 1
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 5
        elide: Text.ElideRight
    }

    Row {
        topPadding: 6
        anchors.horizontalCenter: parent.horizontalCenter
        Column {
            width: 84
            spacing: 7
            ResultPage { kind: "source"; width: 42; height: 54; anchors.horizontalCenter: parent.horizontalCenter }
            Caption { text: header.order.input; color: Qt.rgba(100 / 255, 116 / 255, 139 / 255, 1) }
        }
        Item {
            width: 40
            height: 33
            Conveyor { y: 21; width: 40; height: 12 }
        }
        Rectangle {
            width: 54
            height: 54
            radius: 15
            color: Qt.rgba(15 / 255, 23 / 255, 42 / 255, 1)
            SymbolIcon {
                anchors.centerIn: parent
                name: header.symbol
                size: 24
                color: Qt.rgba(94 / 255, 234 / 255, 212 / 255, 1)
            }
        }
        Item {
            width: 40
            height: 33
            Conveyor { y: 21; width: 40; height: 12 }
        }
        Column {
            width: 84
            spacing: 7
            ResultPage {
                kind: header.result
                officeText: header.resultText
                width: 42
                height: 54
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Caption { text: header.order.output; color: Qt.rgba(13 / 255, 148 / 255, 136 / 255, 1) }
        }
    }

    Column {
        width: parent.width
        spacing: 5
        Text {
            width: parent.width - 16
            x: 8
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: header.order.title
            color: Theme.ink
            font.family: Theme.brandFamily
            font.weight: Theme.brandWeight(Font.Black)
            font.pixelSize: 21
            font.letterSpacing: -0.5
        }
        Text {
            width: parent.width - 16
            x: 8
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: header.order.description
            color: Theme.inkSecondary
            font.family: Theme.brandFamily
            font.weight: Theme.brandWeight(Font.Medium)
            font.pixelSize: 11  // 10.5 on the whole pixel the font takes
        }
    }
}
