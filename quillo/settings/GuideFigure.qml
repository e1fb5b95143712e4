import QtQuick
import Qt5Compat.GraphicalEffects
import Quillo.Design
import Quillo.Settings

// One picture of the widgets guide, on rounded corners with a hairline inside
// them: as wide as the picture itself (its implicit width) or as it is given,
// and as tall as its proportions ask at that width.
Item {
    id: figure

    property string name
    property real corner: 14
    readonly property bool hasPicture: picture.status === Image.Ready

    visible: picture.source != ""
    implicitWidth: picture.implicitWidth
    implicitHeight: picture.implicitWidth > 0 ? width * picture.implicitHeight / picture.implicitWidth : 0
    Accessible.ignored: true

    Item {
        id: card
        anchors.fill: parent
        // Rounded clipping needs shaders; the software renderer clips square.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: card.width
                height: card.height
                radius: figure.corner
            }
        }
        Image {
            id: picture
            objectName: "guidePicture"
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            source: GuidePictures.source(figure.name)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: figure.corner
        color: "transparent"
        border.width: 1
        border.color: Theme.separator
    }
}
