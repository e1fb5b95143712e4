import QtQuick
import Quillo.Design

// The jobs of the camera on one scrolling row: the selected one in the
// accent colour, kept in the middle. Taps report the job; the owner selects.
Item {
    id: strip

    required property var jobs          // [{ id, title }], titles upper-cased
    required property string selection  // the selected job's id
    signal selected(string job)

    readonly property int selectedIndex: jobs.findIndex(j => j.id === selection)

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
        header: Item { width: 150; height: 1 }
        footer: Item { width: 150; height: 1 }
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
            TapHandler { onTapped: strip.selected(modelData.id) }
        }
        // On screen, and whenever its width settles, the selection is centred at once.
        function centre() {
            if (strip.selectedIndex >= 0)
                positionViewAtIndex(strip.selectedIndex, ListView.Center)
        }
        Component.onCompleted: centre()
        onWidthChanged: centre()
        NumberAnimation { id: glide; target: row; property: "contentX"; duration: 220; easing.type: Easing.OutQuad }
    }

    onSelectionChanged: {
        if (selectedIndex < 0)
            return
        const from = row.contentX
        row.positionViewAtIndex(selectedIndex, ListView.Center)
        const to = row.contentX
        row.contentX = from
        glide.from = from
        glide.to = to
        glide.restart()
    }
}
