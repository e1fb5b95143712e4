import QtQuick
import Quillo.Design

// Export images: the three resolutions with the first page's pixel size,
// and where the pictures go.
ToolFlowView {
    id: view

    property QtObject model: null

    flow: model ? model.flow : null
    controls: Component {
        Column {
            spacing: 14
            Repeater {
                model: view.model.resolutions
                ResolutionRow {
                    required property var modelData
                    width: parent.width
                    option: modelData
                    onClicked: view.model.resolution = modelData.resolution
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.hairline
            }
            Row {
                width: parent.width
                spacing: 6
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: view.model.isSaved ? "checkmark.circle.fill" : "photo.stack"
                    size: 13
                    color: view.model.isSaved ? Theme.success : Theme.inkTertiary
                }
                Text {
                    objectName: "destination"
                    width: parent.width - 19
                    wrapMode: Text.Wrap
                    text: view.model.destinationText
                    color: view.model.isSaved ? Theme.success : Theme.inkTertiary
                    font.pixelSize: 12 * Theme.textScale.caption1
                }
            }
        }
    }
}
