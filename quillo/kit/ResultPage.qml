import QtQuick
import Quillo.Design

// A miniature page of a work order, drawn by its kind: the grey source with
// its "PDF" tag, or a teal-edged result that is smaller, barred, tall,
// locked or an office page.
Item {
    id: page

    property string kind: "generic"
    property string officeText: ""

    readonly property bool isSource: kind === "source"
    readonly property color slateInk: Qt.rgba(15 / 255, 23 / 255, 42 / 255, 1)
    readonly property color slate300: Qt.rgba(203 / 255, 213 / 255, 225 / 255, 1)
    readonly property color slate500: Qt.rgba(100 / 255, 116 / 255, 139 / 255, 1)
    readonly property color teal600: Qt.rgba(13 / 255, 148 / 255, 136 / 255, 1)
    readonly property color teal500: Qt.rgba(20 / 255, 184 / 255, 166 / 255, 1)
    readonly property color lightMint: Qt.rgba(153 / 255, 246 / 255, 228 / 255, 1)
    readonly property color lineColor: isSource ? slate300 : lightMint

    implicitWidth: 42
    implicitHeight: 54
    Accessible.ignored: true
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        id: sheet
        anchors.fill: parent
        radius: 4
        color: "white"
        border.width: 1
        border.color: page.isSource ? page.slate300 : page.teal500
        // Smaller and tall pages shrink about their bottom centre, so both
        // pages of a header stand on one baseline.
        transform: Scale {
            origin.x: sheet.width / 2
            origin.y: sheet.height
            xScale: page.kind === "smaller" ? 0.72 : page.kind === "tall" ? 0.62 : 1
            yScale: page.kind === "smaller" ? 0.72 : 1
        }

        Column {
            x: 6
            y: 7
            width: sheet.width - 12
            spacing: 3
            Rectangle { width: 18; height: 3; color: page.slateInk }
            Repeater {
                model: page.kind === "bars" ? [] : [0, 1, 2]
                Rectangle {
                    required property int index
                    width: index === 2 ? 20 : parent.width
                    height: 2
                    color: page.lineColor
                }
            }
            // Two black bars of different widths between thin grey lines.
            Repeater {
                model: page.kind === "bars" ? [
                    { w: -1, h: 2, c: "line" }, { w: 25, h: 5, c: "bar" },
                    { w: 20, h: 2, c: "line" }, { w: 16, h: 5, c: "bar" }] : []
                Rectangle {
                    required property var modelData
                    width: modelData.w < 0 ? parent.width : modelData.w
                    height: modelData.h
                    radius: modelData.c === "bar" ? 1 : 0
                    color: modelData.c === "bar" ? page.slateInk : page.slate300
                }
            }
        }

        Text {
            visible: page.isSource
            x: 6
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5
            text: Theme.localized("PDF", "PDF")
            font.pixelSize: 6
            font.weight: Font.Black
            font.family: "monospace"
            font.letterSpacing: 1
            color: page.slate500
        }
        SymbolIcon {
            visible: page.kind === "locked"
            x: 6
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5
            name: "lock.fill"
            size: 8
            color: page.teal600
        }
        Text {
            visible: page.kind === "office"
            x: 6
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 3
            text: page.officeText
            font.family: Theme.brandFamily
            font.weight: Theme.brandWeight(Font.Black)
            font.pixelSize: 12
            color: page.teal600
        }
    }
}
