import QtQuick
import Quillo.Design

// The jobs of the camera on one scrolling row: the selected one in the
// accent colour, kept in the middle. Taps report the job; the owner selects.
Item {
    id: strip

    required property var jobs          // [{ id, title }], titles upper-cased
    required property string selection  // the selected job's id
    signal selected(string job)

    // Read where it is needed, never through a binding that a handler of the
    // same change might see before it is updated.
    function indexOf(job) { return jobs.findIndex(j => j.id === job) }

    implicitHeight: 34

    ListView {
        id: row
        objectName: "modeStrip"
        anchors.centerIn: parent
        width: parent.width
        height: 34
        orientation: ListView.Horizontal
        spacing: 26
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Half the strip before the first title and after the last, so that
        // every title, the first and the last too, can stand in the middle.
        leftMargin: width / 2
        rightMargin: width / 2
        model: strip.jobs
        highlightRangeMode: ListView.NoHighlightRange
        delegate: Text {
            required property var modelData
            required property int index
            objectName: "mode-" + modelData.id
            height: 34
            verticalAlignment: Text.AlignVCenter
            text: modelData.title
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.88
            color: modelData.id === strip.selection ? Theme.accent : Theme.inkMuted
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.selected: modelData.id === strip.selection
            TapHandler {
                // A swipe that began on a title while the strip glided is
                // released as a tap; a finger that travelled chose nothing.
                onTapped: function (eventPoint) {
                    const moved = Math.hypot(eventPoint.scenePosition.x - eventPoint.scenePressPosition.x,
                                             eventPoint.scenePosition.y - eventPoint.scenePressPosition.y)
                    if (moved <= Application.styleHints.startDragDistance)
                        strip.selected(modelData.id)
                }
            }
            // Its font settled after it was placed.
            onWidthChanged: if (modelData.id === strip.selection && row.keepsSelectionCentred && !glide.running)
                                Qt.callLater(row.centre)
        }
        // On screen, and whenever its width settles, the selection is centred at once.
        function centre() {
            const index = strip.indexOf(strip.selection)
            if (index >= 0)
                positionViewAtIndex(index, ListView.Center)
        }
        // The selection stays in the middle while the titles are laid out and
        // the width settles, until the user swipes the strip.
        property bool keepsSelectionCentred: true
        onMovementStarted: keepsSelectionCentred = false
        Component.onCompleted: centre()
        onWidthChanged: if (keepsSelectionCentred) centre()
        onVisibleChanged: if (visible && keepsSelectionCentred) Qt.callLater(centre)
        onContentWidthChanged: if (keepsSelectionCentred && !glide.running) centre()
        // Where the titles stood when the glide began may have changed under it.
        NumberAnimation {
            id: glide
            target: row; property: "contentX"; duration: 220; easing.type: Easing.OutQuad
            onFinished: if (row.keepsSelectionCentred) row.centre()
        }
    }

    onSelectionChanged: {
        const index = indexOf(selection)
        if (index < 0)
            return
        row.keepsSelectionCentred = true
        const from = row.contentX
        row.positionViewAtIndex(index, ListView.Center)
        const to = row.contentX
        row.contentX = from
        glide.from = from
        glide.to = to
        glide.restart()
    }
}
