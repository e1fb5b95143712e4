import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects
import Quillo.Design
import Quillo.Camera

// Four corners over the photo, dragged by their dots or by the edges between
// them, with a loupe at the top while a finger is down.
Rectangle {
    id: screen

    required property QtObject crop

    color: Theme.canvas

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // The working overlay and the error alert take every tap while shown.
        enabled: !screen.crop.isWorking && screen.crop.errorMessage === ""

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: Theme.bar
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                Text {
                    objectName: "cancelButton"
                    text: Theme.localized("Cancel", "Cancel")
                    font.pixelSize: 15
                    color: Theme.textSecondary
                    TapHandler { onTapped: screen.crop.cancel() }
                }
                Item { Layout.fillWidth: true }
                Text {
                    text: Theme.localized("Adjust the corners", "Adjust the corners")
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    objectName: "doneButton"
                    implicitWidth: done.implicitWidth + 40
                    implicitHeight: done.implicitHeight + 16
                    radius: height / 2
                    color: Theme.accent
                    Text {
                        id: done
                        anchors.centerIn: parent
                        text: Theme.localized("Done", "Done")
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.onAccent
                    }
                    TapHandler { onTapped: screen.crop.applyLater() }
                }
            }
        }

        Item {
            id: canvas
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12

            // The photo at its aspect fit, the outline and handles on it. Named
            // apart: inside an item `layer` is the item's own layer property.
            Item {
                id: photoLayer
                objectName: "photoLayer"
                readonly property size fitted: screen.crop.fittedSize(Qt.size(canvas.width, canvas.height))
                width: fitted.width
                height: fitted.height
                anchors.centerIn: parent

                Image {
                    id: photo
                    anchors.fill: parent
                    source: CaptureImages.source(screen.crop.image)
                    sourceSize: Qt.size(photoLayer.width * 2, photoLayer.height * 2)
                    asynchronous: true
                }

                Shape {
                    id: outline
                    anchors.fill: parent
                    visible: screen.crop.corners.length === 4
                    readonly property var p: screen.crop.corners.map(c => Qt.point(c.x * photoLayer.width, c.y * photoLayer.height))
                    ShapePath {
                        fillRule: ShapePath.OddEvenFill
                        fillColor: Qt.rgba(0, 0, 0, 0.55)
                        strokeColor: "transparent"
                        startX: 0; startY: 0
                        PathLine { x: photoLayer.width; y: 0 }
                        PathLine { x: photoLayer.width; y: photoLayer.height }
                        PathLine { x: 0; y: photoLayer.height }
                        PathLine { x: 0; y: 0 }
                        PathMove { x: outline.p.length ? outline.p[0].x : 0; y: outline.p.length ? outline.p[0].y : 0 }
                        PathLine { x: outline.p.length ? outline.p[1].x : 0; y: outline.p.length ? outline.p[1].y : 0 }
                        PathLine { x: outline.p.length ? outline.p[2].x : 0; y: outline.p.length ? outline.p[2].y : 0 }
                        PathLine { x: outline.p.length ? outline.p[3].x : 0; y: outline.p.length ? outline.p[3].y : 0 }
                        PathLine { x: outline.p.length ? outline.p[0].x : 0; y: outline.p.length ? outline.p[0].y : 0 }
                    }
                    ShapePath {
                        fillColor: "transparent"
                        strokeColor: Theme.accent
                        strokeWidth: 2
                        joinStyle: ShapePath.RoundJoin
                        startX: outline.p.length ? outline.p[0].x : 0; startY: outline.p.length ? outline.p[0].y : 0
                        PathLine { x: outline.p.length ? outline.p[1].x : 0; y: outline.p.length ? outline.p[1].y : 0 }
                        PathLine { x: outline.p.length ? outline.p[2].x : 0; y: outline.p.length ? outline.p[2].y : 0 }
                        PathLine { x: outline.p.length ? outline.p[3].x : 0; y: outline.p.length ? outline.p[3].y : 0 }
                        PathLine { x: outline.p.length ? outline.p[0].x : 0; y: outline.p.length ? outline.p[0].y : 0 }
                    }
                }

                // Edges first, so corners lie above them.
                Repeater {
                    model: screen.crop.corners.length === 4 ? 4 : 0
                    Item {
                        required property int index
                        readonly property var a: screen.crop.corners[index]
                        readonly property var b: screen.crop.corners[(index + 1) % 4]
                        width: 44; height: 44
                        x: (a.x + b.x) / 2 * photoLayer.width - 22
                        y: (a.y + b.y) / 2 * photoLayer.height - 22
                        objectName: "edge" + index
                        Accessible.name: "Edge " + (index + 1)
                        Rectangle {
                            anchors.centerIn: parent
                            width: index % 2 === 0 ? 34 : 12
                            height: index % 2 === 0 ? 12 : 34
                            radius: 6
                            color: Theme.accent
                            border.color: "white"
                            border.width: 2
                        }
                        DragHandler {
                            target: null
                            dragThreshold: 10
                            onCentroidChanged: if (active) {
                                const p = photoLayer.mapFromItem(parent, centroid.position)
                                screen.crop.dragEdge(index, p, Qt.size(photoLayer.width, photoLayer.height))
                            }
                            onActiveChanged: if (!active) screen.crop.endDrag()
                        }
                    }
                }
                Repeater {
                    model: screen.crop.corners.length === 4 ? 4 : 0
                    Item {
                        required property int index
                        width: 44; height: 44
                        x: screen.crop.corners[index].x * photoLayer.width - 22
                        y: screen.crop.corners[index].y * photoLayer.height - 22
                        objectName: "corner" + index
                        Accessible.name: "Corner " + (index + 1)
                        Rectangle {
                            anchors.centerIn: parent
                            width: 18; height: 18; radius: 9
                            color: Theme.accent
                            border.color: "white"
                            border.width: 2
                        }
                        DragHandler {
                            target: null
                            dragThreshold: 10
                            onCentroidChanged: if (active) {
                                const p = photoLayer.mapFromItem(parent, centroid.position)
                                screen.crop.dragCorner(index, p, Qt.size(photoLayer.width, photoLayer.height))
                            }
                            onActiveChanged: if (!active) screen.crop.endDrag()
                        }
                    }
                }
            }

            // The loupe: the spot under the finger at 2.6 times, at the top of the canvas.
            Item {
                objectName: "loupe"
                visible: screen.crop.hasActivePoint && photo.status === Image.Ready
                width: 128; height: 128
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                Rectangle {
                    anchors.fill: parent
                    radius: 64
                    color: "black"
                    clip: true
                    // Clipped to the circle, not to its square.
                    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                    layer.effect: OpacityMask {
                        maskSource: Rectangle { width: 128; height: 128; radius: 64 }
                    }
                    Image {
                        readonly property real m: 2.6
                        width: photoLayer.width * m
                        height: photoLayer.height * m
                        x: 64 - width / 2 + (0.5 - screen.crop.activePoint.x) * width
                        y: 64 - height / 2 + (0.5 - screen.crop.activePoint.y) * height
                        source: photo.source
                        sourceSize: Qt.size(photoLayer.width * 3, photoLayer.height * 3)
                    }
                    Rectangle { anchors.centerIn: parent; width: parent.width; height: 1.5; color: Theme.accent }
                    Rectangle { anchors.centerIn: parent; width: 1.5; height: parent.height; color: Theme.accent }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 64
                    color: "transparent"
                    border.color: "white"
                    border.width: 3
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: tools.implicitHeight + 24
            color: Theme.bar
            RowLayout {
                id: tools
                anchors.fill: parent
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                ToolbarButton { symbol: "rotate.left"; title: Theme.localized("manualCrop.left", "Left"); onClicked: screen.crop.rotateLater(-1) }
                ToolbarButton { symbol: "rotate.right"; title: Theme.localized("manualCrop.right", "Right"); onClicked: screen.crop.rotateLater(1) }
                ToolbarButton { symbol: "wand.and.stars"; title: Theme.localized("manualCrop.auto", "Auto"); onClicked: screen.crop.autoDetectLater() }
                ToolbarButton { symbol: "square.dashed"; title: Theme.localized("manualCrop.all", "All"); onClicked: screen.crop.resetCorners() }
            }
        }
    }

    BusyOverlay { visible: screen.crop.isWorking; label: ""; dimming: 0.4 }

    ErrorAlert {
        message: screen.crop.errorMessage
        onDismissed: screen.crop.dismissError()
    }
}
