import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillo.Design

// A tile naming one place to bring a document from.
T.AbstractButton {
    id: control

    property string title
    required property string symbol

    implicitWidth: Math.max(icon.implicitWidth, caption.implicitWidth) + 16
    implicitHeight: column.implicitHeight + 36
    Layout.fillWidth: true

    contentItem: Item {
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 9

            SymbolIcon {
                id: icon
                name: control.symbol
                size: 22
                color: Theme.accent
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                id: caption
                width: parent.width
                text: control.title
                color: Theme.textSecondary
                font.pixelSize: 12 * Theme.textScale.caption1
                horizontalAlignment: Text.AlignHCenter
                // One line: shrink to 85 % before eliding.
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(font.pixelSize * 0.85)
                elide: Text.ElideRight
            }
        }
    }
    background: Rectangle {
        radius: 12
        color: Theme.surface
    }
}
