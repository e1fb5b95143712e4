import QtQuick
import Quillo.Design

// A form field placed by the form builder, before the document is saved: a
// tinted outline with the field's symbol, label and "*" when required (from
// 15 points tall), or a toggle's circle or square.
Item {
    id: placeholder

    required property var look

    // The outline, filled faintly and stroked inside the frame.
    Rectangle {
        readonly property real side: Math.min(placeholder.width, placeholder.height)
        anchors.centerIn: parent
        width: placeholder.look.isCircle ? side : placeholder.width
        height: placeholder.look.isCircle ? side : placeholder.height
        radius: placeholder.look.isCircle ? side / 2 : placeholder.look.cornerRadius
        color: Qt.alpha(Theme.accent, 0.07)
        border.width: 1
        border.color: Qt.alpha(Theme.accent, 0.85)
    }

    SymbolIcon {
        visible: placeholder.look.isToggle
        anchors.centerIn: parent
        name: placeholder.look.toggleSymbol
        size: placeholder.look.toggleSymbolSize
        color: Qt.alpha(Theme.accent, 0.55)
    }

    Row {
        visible: placeholder.look.showsLabelRow
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 5
        spacing: 4
        // Right to left: the parts run from the right, the row stays against the left edge.
        layoutDirection: placeholder.look.isRTL ? Qt.RightToLeft : Qt.LeftToRight
        LayoutMirroring.enabled: false

        SymbolIcon {
            name: placeholder.look.symbol
            size: placeholder.look.fontSize
            font.weight: Font.DemiBold
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: placeholder.look.label
            font.family: "Noto Sans"
            font.pixelSize: placeholder.look.fontSize
            font.weight: Font.Medium
            color: Theme.accent
            maximumLineCount: 1
            elide: Text.ElideRight
            // What the symbol and the "*" leave of the padded width.
            width: Math.min(implicitWidth, Math.max(0, placeholder.width - 10 - 2 * (placeholder.look.fontSize + 4)))
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: placeholder.look.required
            text: Theme.localized("*", "*")
            font.family: "Noto Sans"
            font.pixelSize: placeholder.look.fontSize
            font.bold: true
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
