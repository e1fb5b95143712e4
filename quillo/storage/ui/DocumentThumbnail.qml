import QtQuick
import Qt5Compat.GraphicalEffects
import Quillo.Design
import Quillo.Storage

// A document's first page on a rounded card, with the document symbol while
// the picture loads and when the document has none. The caller sizes it.
Item {
    id: thumbnail

    // The document's path in the library, "Work/Scan.pdf".
    property string relativePath
    // "grid" (460 pixels on the longer side) or "list" (210).
    property string size: "grid"
    property real cornerRadius: 8
    // A document without a picture is answered with a single clear pixel.
    readonly property bool hasImage: picture.status === Image.Ready && picture.implicitWidth > 1

    Accessible.ignored: true

    PaperShadow {
        anchors.fill: parent
        radius: 3
        offsetY: 1
        cornerRadius: thumbnail.cornerRadius
        color: Qt.rgba(0, 0, 0, 0.10)
    }

    Item {
        id: card
        anchors.fill: parent
        // Rounded clipping needs shaders; the software renderer clips square.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && thumbnail.cornerRadius > 0
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: card.width
                height: card.height
                radius: thumbnail.cornerRadius
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: thumbnail.cornerRadius
            color: Theme.placeholder
        }

        SymbolIcon {
            objectName: "placeholderSymbol"
            anchors.centerIn: parent
            name: "doc"
            size: thumbnail.size === "list" ? 16 : 26
            color: Theme.textFaint
            opacity: thumbnail.hasImage ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
        }

        Image {
            id: picture
            objectName: "picture"
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            // The store keeps its own caches, keyed by the file's date; Qt's
            // cache would show a changed document's old picture.
            cache: false
            source: Thumbnails.source(thumbnail.relativePath, thumbnail.size)
            opacity: thumbnail.hasImage ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: thumbnail.cornerRadius
        color: "transparent"
        border.width: 1
        border.color: Theme.hairline
    }
}
