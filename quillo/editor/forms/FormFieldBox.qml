import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The box over one field of a drawn page: tinted, outlined (thicker while
// focused) and showing the answer: a tick, a dot, the signature or the text.
// It covers the field's own look in the drawn page, so that an answer the
// file shows already is not drawn twice.
Controls.AbstractButton {
    id: box

    required property var field
    required property QtObject screen
    property real pageWidth
    property real pageHeight

    readonly property color tint: Theme.accent
    function faded(opacity) { return Qt.rgba(tint.r, tint.g, tint.b, opacity) }

    objectName: "field-" + field.id
    x: pageWidth * field.x
    y: pageHeight * field.y
    width: Math.max(pageWidth * field.width, 10)
    height: Math.max(pageHeight * field.height, 10)
    enabled: field.enabled
    Accessible.name: field.accessibleName
    Accessible.description: field.accessibleValue
    onClicked: screen.tapField(field.id)

    background: Rectangle {
        radius: 2
        color: "white"  // the paper the page is drawn on

        Rectangle {
            anchors.fill: parent
            radius: 2
            color: box.faded(box.field.focused ? 0.18 : 0.09)
            border.width: box.field.focused ? 2 : 1
            border.color: box.field.focused ? box.tint : box.faded(0.45)
        }
    }
    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            visible: (box.field.kind === "checkbox" || box.field.kind === "radio") && box.field.on
            name: box.field.kind === "checkbox" ? "checkmark" : "circle.fill"
            size: Math.max(Math.min(box.width, box.height) * 0.6, 6)
            font.bold: true
            color: Theme.accent
        }
        Image {
            id: signature
            anchors.fill: parent
            anchors.margins: 2
            visible: box.field.kind === "signature" && status === Image.Ready
            source: box.field.kind === "signature" ? box.field.signature : ""
            fillMode: Image.PreserveAspectFit
        }
        SymbolIcon {
            anchors.centerIn: parent
            visible: box.field.kind === "signature" && signature.status !== Image.Ready
            name: "signature"
            size: Math.min(box.height * 0.5, 15)
            color: box.faded(0.7)
        }
        Text {
            anchors.fill: parent
            anchors.leftMargin: 3
            anchors.rightMargin: 3
            visible: box.field.kind !== "checkbox" && box.field.kind !== "radio" && box.field.kind !== "signature"
                     && box.field.text !== ""
            text: box.field.text
            textFormat: Text.PlainText
            color: Theme.primaryText
            font.pixelSize: Math.max(6, Math.min(box.height * 0.62, 13))
            fontSizeMode: Text.Fit
            minimumPixelSize: font.pixelSize / 2
            wrapMode: box.field.kind === "multilineText" ? Text.Wrap : Text.NoWrap
            maximumLineCount: box.field.kind === "multilineText" ? 1000 : 1
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: box.field.rtl ? Text.AlignRight : Text.AlignLeft
            LayoutMirroring.enabled: box.field.rtl
        }
    }
}
