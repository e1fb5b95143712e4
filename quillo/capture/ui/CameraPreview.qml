import QtQuick

// The live camera picture, filling its area (cropped at the edges), with tap
// to focus. Attaching only shows the session; starting and stopping it is the
// controller's owner protocol.
Rectangle {
    id: preview

    required property var controller
    property bool isActive: true
    // Called with the camera's point of interest (0 to 1, sensor orientation).
    property var onTapToFocus: function (point) { preview.controller.focusAt(point.x, point.y) }

    color: "black"

    Image {
        anchors.fill: parent
        visible: preview.isActive
        fillMode: Image.PreserveAspectCrop
        cache: false
        asynchronous: false
        // Frames come at the size shown (covering it), so the window draws
        // each one as it comes rather than scaling the sensor's picture.
        sourceSize: Qt.size(Math.ceil(width), Math.ceil(height))
        // A new number per frame makes the provider hand out the latest one.
        source: preview.isActive ? "image://quillocamera/" + preview.controller.previewFrame : ""
    }

    TapHandler {
        onTapped: function (eventPoint) {
            const p = eventPoint.position
            preview.onTapToFocus(preview.controller.devicePointAt(p.x, p.y, preview.width, preview.height))
        }
    }
}
