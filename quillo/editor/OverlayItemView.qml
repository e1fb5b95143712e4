import QtQuick
import QtQuick.Shapes
import Quillo.Design

// Draws one overlay item by its kind in whatever frame it is given; every
// measure comes in `look` from the canvas's item list (ItemLook), so what is
// drawn here matches what the saved file gets. Nothing here positions,
// turns or selects the item.
Item {
    id: view

    required property string kind
    required property var look
    // For a blurred region: the page's blurred picture, the page's size and
    // where the frame sits on the page, so the picture lines up with the page.
    property string blurSource: ""
    property size pageSize: Qt.size(0, 0)
    property point frameOrigin: Qt.point(0, 0)
    property real contentAngle: 0

    Text {
        visible: view.kind === "text"
        anchors.fill: parent
        text: view.kind === "text" ? view.look.text : ""
        color: view.kind === "text" ? view.look.color : "transparent"
        font.family: "Noto Sans"
        font.pixelSize: view.kind === "text" ? view.look.fontSize : 4
        font.bold: view.kind === "text" && view.look.bold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // A watermark keeps to one line, centred and overflowing its frame.
        wrapMode: view.kind === "text" && view.look.oneLine ? Text.NoWrap : Text.Wrap
    }

    Repeater {
        model: view.kind === "tiledText" ? view.look.tiles : []
        delegate: Text {
            required property point modelData
            x: modelData.x
            y: modelData.y
            text: view.look.text
            color: view.look.color
            font.family: "Noto Sans"
            font.pixelSize: view.look.fontSize
            font.bold: view.look.bold
        }
    }

    Loader {
        anchors.fill: parent
        active: view.kind === "shape"
        sourceComponent: Shape {
            id: shape
            readonly property var look: view.look
            readonly property real w: width
            readonly property real h: height
            readonly property real lw: look.lineWidth

            // Rectangles: filled, or outlined inside the frame; a highlight fills the frame.
            ShapePath {
                id: box
                readonly property bool drawn: shape.look.form === "rectangle" || shape.look.form === "highlight"
                readonly property bool outlined: shape.look.form === "rectangle" && !shape.look.filled
                readonly property real inset: outlined ? shape.lw / 2 : 0
                strokeWidth: drawn && outlined ? shape.lw : -1
                strokeColor: drawn && outlined ? shape.look.color : "transparent"
                fillColor: drawn && !outlined ? shape.look.color : "transparent"
                joinStyle: ShapePath.MiterJoin
                startX: inset
                startY: inset
                PathLine { x: shape.w - box.inset; y: box.inset }
                PathLine { x: shape.w - box.inset; y: shape.h - box.inset }
                PathLine { x: box.inset; y: shape.h - box.inset }
                PathLine { x: box.inset; y: box.inset }
            }
            ShapePath {
                id: oval
                strokeWidth: shape.look.form === "ellipse" && !shape.look.filled ? shape.lw : -1
                strokeColor: shape.look.form === "ellipse" && !shape.look.filled ? shape.look.color : "transparent"
                fillColor: shape.look.form === "ellipse" && shape.look.filled ? shape.look.color : "transparent"
                readonly property real inset: shape.look.filled ? 0 : shape.lw / 2
                PathAngleArc {
                    centerX: shape.w / 2
                    centerY: shape.h / 2
                    radiusX: Math.max(0, shape.w / 2 - oval.inset)
                    radiusY: Math.max(0, shape.h / 2 - oval.inset)
                    startAngle: 0
                    sweepAngle: shape.look.form === "ellipse" ? 360 : 0
                }
            }
            // Lines and arrows run along the frame's width.
            ShapePath {
                strokeWidth: shape.look.form === "line" || shape.look.form === "arrow" ? shape.lw : -1
                strokeColor: shape.look.form === "line" || shape.look.form === "arrow" ? shape.look.color : "transparent"
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.MiterJoin
                miterLimit: 10
                startX: 0
                startY: shape.h / 2
                PathLine { x: shape.look.shaftEnd.x; y: shape.look.shaftEnd.y }
            }
            ShapePath {
                strokeWidth: -1
                fillColor: shape.look.form === "arrow" ? shape.look.color : "transparent"
                startX: shape.look.tip.x
                startY: shape.look.tip.y
                PathLine { x: shape.look.baseTop.x; y: shape.look.baseTop.y }
                PathLine { x: shape.look.baseBottom.x; y: shape.look.baseBottom.y }
                PathLine { x: shape.look.tip.x; y: shape.look.tip.y }
            }
        }
    }

    // A blurred region: the page's one blurred copy seen through the frame,
    // turned back so it lines up with the page, darkened.
    Item {
        visible: view.kind === "blur"
        anchors.fill: parent
        clip: true
        Image {
            x: -view.frameOrigin.x
            y: -view.frameOrigin.y
            width: view.pageSize.width
            height: view.pageSize.height
            source: view.kind === "blur" ? view.blurSource : ""
            smooth: true
            transform: Rotation {
                origin.x: view.frameOrigin.x + view.width / 2
                origin.y: view.frameOrigin.y + view.height / 2
                angle: -view.contentAngle
            }
        }
        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: view.kind === "blur" ? view.look.darkness : 0
        }
    }

    Image {
        visible: view.kind === "image" && view.look.source !== ""
        x: view.kind === "image" ? view.look.imageX : 0
        y: view.kind === "image" ? view.look.imageY : 0
        width: view.kind === "image" ? view.look.imageWidth : 0
        height: view.kind === "image" ? view.look.imageHeight : 0
        source: view.kind === "image" ? view.look.source : ""
        fillMode: Image.Stretch
        smooth: true
        asynchronous: true
    }

    Loader {
        anchors.fill: parent
        active: view.kind === "field"
        sourceComponent: FormFieldPlaceholder { look: view.look }
    }
}
