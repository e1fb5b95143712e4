import QtQuick

// The translations of the recognised text, each a small white label centred
// where its text was read; items without a translation draw nothing. It
// covers exactly the scanner's view and takes no touches.
Item {
    id: overlay

    property QtObject model: null

    enabled: false

    Repeater {
        model: overlay.model ? overlay.model.items : []
        Rectangle {
            id: label
            required property var modelData
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            radius: 3
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.12)
            border.width: 0.5
            opacity: modelData.hasTranslation ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
            Behavior on y { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

            Text {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                text: label.modelData.translation
                textFormat: Text.PlainText
                color: "black"
                font.pixelSize: label.modelData.fontSize
                font.weight: Font.Medium
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                fontSizeMode: Text.Fit
                minimumPixelSize: Math.max(1, label.modelData.fontSize / 2)
                verticalAlignment: Text.AlignVCenter
                // Right-to-left targets lay out from the right, lines on
                // the trailing edge; a single line is centred either way.
                LayoutMirroring.enabled: overlay.model && overlay.model.targetIsRightToLeft
                horizontalAlignment: lineCount > 1 ? Text.AlignLeft : Text.AlignHCenter
            }
        }
    }
}
