import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillo.Design

// The bottom strip of a result editor. Before the host has written a file it
// offers the host's save; afterwards Open and Share act on the first file,
// the others are listed under "Also created", and Done finishes. It holds no
// state: every action is the host's.
Item {
    id: bar

    property var outputs: []
    property bool isWorking: false
    property string saveTitle
    // Further files: a list of { name, path }.
    property var extraOutputs: []
    signal save()
    signal open()
    signal share()
    signal openExtra(int index)
    signal done()

    implicitHeight: column.implicitHeight + 24
    BarSurface { anchors.fill: parent; atTop: false }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 14
        spacing: 12

        PrimaryButton {
            objectName: "saveFace"
            visible: bar.outputs.length === 0
            Layout.fillWidth: true
            title: bar.saveTitle
            systemImage: "checkmark"
            enabled: !bar.isWorking
            opacity: bar.isWorking ? 0.5 : 1
            onClicked: bar.save()
        }

        RowLayout {
            objectName: "resultsFace"
            visible: bar.outputs.length > 0
            Layout.fillWidth: true
            spacing: 10
            SecondaryButton {
                objectName: "openButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: Theme.localized("camera.modeEditors.open", "Open")
                systemImage: "doc.viewfinder"
                onClicked: bar.open()
            }
            PrimaryButton {
                objectName: "shareButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: Theme.localized("Share", "Share")
                systemImage: "square.and.arrow.up"
                onClicked: bar.share()
            }
        }

        ColumnLayout {
            objectName: "alsoCreated"
            visible: bar.outputs.length > 1
            Layout.fillWidth: true
            spacing: 8
            SectionLabel { label: Theme.localized("camera.modeEditors.alsoCreated", "Also created") }
            Repeater {
                model: bar.extraOutputs
                delegate: T.AbstractButton {
                    id: extra
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    implicitHeight: extraRow.implicitHeight + 20
                    leftPadding: 12
                    rightPadding: 12
                    background: Rectangle { radius: 12; color: Theme.card }
                    contentItem: RowLayout {
                        id: extraRow
                        spacing: 10
                        SymbolIcon { name: "doc"; size: 13; color: Theme.accent }
                        Text {
                            Layout.fillWidth: true
                            text: extra.modelData.name
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font.pixelSize: 13 * Theme.textScale.footnote
                            color: Theme.text
                        }
                    }
                    onClicked: bar.openExtra(index)
                }
            }
        }

        T.AbstractButton {
            objectName: "doneButton"
            visible: bar.outputs.length > 0
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: doneText.implicitWidth + 20
            implicitHeight: doneText.implicitHeight + 8
            contentItem: Text {
                id: doneText
                horizontalAlignment: Text.AlignHCenter
                text: Theme.localized("Done", "Done")
                font.pixelSize: 15 * Theme.textScale.body
                font.weight: Font.DemiBold
                color: Theme.textSecondary
            }
            onClicked: bar.done()
        }
    }
}
