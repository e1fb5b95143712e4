import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Camera

// The bottom panel of the mega scan: the strip count and thumbnails ending in
// the next strip's slot, then undo, capture and stitch. It keeps nothing:
// the strips are the session's pages.
Item {
    id: controls

    required property QtObject model
    readonly property QtObject session: model.session
    readonly property var chrome: model.chrome
    readonly property int count: session.pageCount
    readonly property bool capturing: model.shooting.isProcessingCapture

    implicitHeight: panel.height + 10

    Rectangle {
        id: panel
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        height: content.implicitHeight + 26
        radius: 22
        // A plain fill stands in for the blur of the panel.
        color: Qt.rgba(0.12, 0.12, 0.14, 0.72)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)

        Column {
            id: content
            x: 16
            y: 14
            width: parent.width - 32
            spacing: 12

            Row {
                objectName: "panHint"
                visible: controls.count === 0
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 4
                bottomPadding: 4
                spacing: 8
                SymbolIcon { name: "arrow.left.to.line"; size: 12; color: Qt.rgba(1, 1, 1, 0.85); anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: Theme.localized("Start at the left edge, then pan across", "Start at the left edge, then pan across")
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.85)
                }
            }
            Column {
                visible: controls.count > 0
                width: parent.width
                spacing: 8
                Item {
                    width: parent.width
                    height: countText.implicitHeight
                    Row {
                        spacing: 8
                        Text { id: countText; objectName: "stripCount"; text: controls.chrome.stripCountText; font.pixelSize: 12; font.weight: Font.DemiBold; color: "white" }
                        Text { text: Theme.localized("keep panning right", "keep panning right"); font.pixelSize: 12; color: Qt.rgba(1, 1, 1, 0.55) }
                    }
                    SymbolIcon { anchors.right: parent.right; name: "arrow.right"; size: 11; color: Theme.accent }
                }
                ListView {
                    id: strips
                    objectName: "stripRow"
                    width: parent.width
                    height: 64
                    orientation: ListView.Horizontal
                    spacing: 3
                    clip: true
                    model: controls.count + 1
                    onCountChanged: Qt.callLater(() => strips.positionViewAtEnd())
                    delegate: Item {
                        required property int index
                        readonly property bool isNext: index === controls.count
                        readonly property QtObject page: isNext ? null : controls.session.pages[index]
                        width: 46
                        height: 64
                        Rectangle { visible: !parent.isNext; anchors.fill: parent; radius: 5; color: Qt.rgba(1, 1, 1, 0.15) }
                        Image {
                            visible: !parent.isNext
                            anchors.fill: parent
                            source: parent.page ? CaptureImages.source(parent.page.shownImage) : ""
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                        Rectangle {
                            visible: !parent.isNext
                            anchors.fill: parent
                            radius: 5
                            color: "transparent"
                            border.width: parent.index === controls.count - 1 ? 1.5 : 1
                            border.color: parent.index === controls.count - 1 ? Theme.accent : Qt.rgba(1, 1, 1, 0.18)
                        }
                        Rectangle {
                            visible: parent.isNext
                            anchors.fill: parent
                            radius: 5
                            color: "transparent"
                            border.width: 1
                            border.color: Qt.rgba(1, 1, 1, 0.3)
                            SymbolIcon { anchors.centerIn: parent; name: "plus"; size: 12; color: Qt.rgba(1, 1, 1, 0.4) }
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: 72
                Controls.AbstractButton {
                    objectName: "undoStrip"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 48
                    height: 48
                    enabled: controls.count > 0
                    opacity: enabled ? 1 : 0.35
                    Accessible.name: Theme.localized("Undo the last strip", "Undo the last strip")
                    onClicked: controls.model.shooting.undoLastStrip()
                    background: Rectangle { radius: 24; color: Qt.rgba(1, 1, 1, 0.16) }
                    contentItem: SymbolIcon { name: "arrow.uturn.backward"; size: 17; color: "white" }
                }
                Controls.AbstractButton {
                    objectName: "captureStrip"
                    anchors.centerIn: parent
                    width: 72
                    height: 72
                    enabled: controls.chrome.canCaptureStrip && !controls.capturing
                    Accessible.name: controls.chrome.megaCaptureLabel
                    onClicked: controls.model.shooting.shootLater()
                    contentItem: Item {
                        Rectangle { anchors.centerIn: parent; width: 58; height: 58; radius: 29; color: "white" }
                        Rectangle { anchors.fill: parent; radius: 36; color: "transparent"; border.width: 3; border.color: "white" }
                        Controls.BusyIndicator {
                            anchors.fill: parent
                            visible: controls.capturing
                            running: visible
                            palette.dark: Theme.accent
                        }
                    }
                }
                Controls.AbstractButton {
                    objectName: "stitchStrips"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property bool ready: controls.count >= 2
                    enabled: ready
                    implicitWidth: stitchLabel.implicitWidth + 36
                    implicitHeight: 42
                    Accessible.name: Theme.localized("Stop and stitch the strips into one page", "Stop and stitch the strips into one page")
                    onClicked: controls.model.covers.finish()
                    background: Rectangle { radius: height / 2; color: parent.ready ? Theme.accent : Qt.rgba(1, 1, 1, 0.14) }
                    contentItem: Text {
                        id: stitchLabel
                        text: Theme.localized("Stitch", "Stitch")
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: parent.ready ? Theme.onAccent : Qt.rgba(1, 1, 1, 0.45)
                    }
                }
            }
        }
    }
}
