import QtQuick
import QtQuick.Layouts
import Quillo.Design
import Quillo.Camera
import Quillo.Arrival

// The mega-scan editor: the frames joined into one long picture, the
// direction they join in, how many joins aligned; after saving, the arrival
// screen in its place.
Rectangle {
    id: screen

    required property QtObject editor

    color: Theme.canvas
    Component.onCompleted: editor.appear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: screen.editor.arrival === null

        EditorTopBar {
            Layout.fillWidth: true
            backTitle: Theme.localized("Camera", "Camera")
            title: Theme.localized("Mega Scan", "Mega Scan")
            onBack: screen.editor.back()
            SavePill {
                isEnabled: screen.editor.canSave
                onClicked: screen.editor.save()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.pageBackdrop
            Flickable {
                id: flick
                visible: screen.editor.resultImage !== ""
                anchors.fill: parent
                anchors.margins: 16
                contentHeight: flick.width / Math.max(screen.editor.resultAspect, 0.01)
                clip: true
                Image {
                    objectName: "stitched"
                    width: flick.width
                    height: flick.contentHeight
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: CaptureImages.source(screen.editor.resultImage)
                    sourceSize: Qt.size(width * 2, height * 2)
                }
            }
            ProgressCard {
                visible: screen.editor.isWorking || screen.editor.isSaving
                text: screen.editor.progressText
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: panel.implicitHeight + 24
            BarSurface { anchors.fill: parent; atTop: false }
            ColumnLayout {
                id: panel
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.topMargin: 14
                spacing: 10

                Rectangle {
                    objectName: "axisPicker"
                    Layout.fillWidth: true
                    implicitHeight: 40
                    radius: height / 2
                    color: Theme.controlFill
                    Row {
                        anchors.fill: parent
                        anchors.margins: 3
                        Repeater {
                            model: [{ axis: "vertical", label: "Vertical" }, { axis: "horizontal", label: "Horizontal" },
                                    { axis: "free", label: "Free" }]
                            delegate: Rectangle {
                                id: segment
                                required property var modelData
                                readonly property bool selected: screen.editor.axis === modelData.axis
                                width: parent.width / 3
                                height: 34
                                radius: height / 2
                                color: selected ? Theme.accent : "transparent"
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.label
                                Accessible.selected: selected
                                Text {
                                    anchors.centerIn: parent
                                    text: segment.modelData.label
                                    font.pixelSize: 13
                                    font.weight: segment.selected ? Font.Bold : Font.Medium
                                    color: segment.selected ? Theme.onAccent : Theme.text
                                }
                                TapHandler { onTapped: screen.editor.chooseAxis(segment.modelData.axis) }
                            }
                        }
                    }
                }
                Text {
                    objectName: "report"
                    visible: screen.editor.reportLine !== ""
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: screen.editor.reportLine
                    font.pixelSize: 12 * Theme.textScale.caption1
                    color: screen.editor.reportIsAlert ? Theme.danger : Theme.textTertiary
                }
                Text {
                    objectName: "noAlignment"
                    visible: screen.editor.warningLine !== ""
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: screen.editor.warningLine
                    font.pixelSize: 12 * Theme.textScale.caption1
                    color: Theme.danger
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: screen.editor.arrival !== null
        sourceComponent: ArrivalScreenView { screen: editor.arrival; readonly property QtObject editor: screen.editor }
    }
}
