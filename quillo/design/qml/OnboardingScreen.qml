import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillo.Design

// The first-run introduction: four paper sheets, a skip, the notification
// opt-in and a signature to begin. Always drawn in the paper colours, whatever
// the appearance. `finished` asks the presenter to close it.
Rectangle {
    id: screen

    property OnboardingModel model: OnboardingModel {}
    readonly property real s: model.scaleFor(width)

    signal finished()

    color: PaperPalette.mist

    Connections {
        target: screen.model
        function onFinished() { screen.finished() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: the mark and, before the last sheet, Skip.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 44 * screen.s
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 22 * screen.s
                anchors.rightMargin: 22 * screen.s
                anchors.topMargin: 10 * screen.s
                QlMark {
                    Layout.preferredWidth: 30 * screen.s
                    Layout.preferredHeight: 30 * screen.s
                }
                Item { Layout.fillWidth: true }
                T.AbstractButton {
                    objectName: "onboardingSkip"
                    visible: screen.model.showsSkip
                    implicitWidth: skipText.implicitWidth
                    implicitHeight: skipText.implicitHeight
                    Accessible.name: screen.model.texts.skipLabel
                    contentItem: Text {
                        id: skipText
                        text: screen.model.texts.skip
                        color: PaperPalette.pewter
                        font.family: Theme.brandFamily
                        font.weight: Theme.brandWeight(Font.DemiBold)
                        font.pixelSize: 11 * screen.s
                    }
                    onClicked: screen.model.skip()
                }
            }
        }

        // The pager: one card per sheet, following `page` both ways.
        ListView {
            id: pager
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 450
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            model: screen.model.sheets
            currentIndex: screen.model.page
            onCurrentIndexChanged: screen.model.page = currentIndex

            delegate: OnboardingCard {
                required property var modelData
                required property int index
                width: pager.width
                height: pager.height
                sheet: modelData
                sheetIndex: index
                s: screen.s
                onboarding: screen.model
            }
        }

        // Progress marks.
        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8 * screen.s
            spacing: 8 * screen.s
            Repeater {
                model: screen.model.sheetCount
                Rectangle {
                    required property int index
                    readonly property bool current: index === screen.model.page
                    width: (current ? 22 : 8) * screen.s
                    height: 4 * screen.s
                    radius: 2 * screen.s
                    color: current ? PaperPalette.teal : Qt.alpha(PaperPalette.haze, 0.6)
                    Behavior on width { SpringAnimation { spring: 4; damping: 0.8 } }
                }
            }
        }

        // The main button: Continue, or Start with the signature.
        T.AbstractButton {
            id: mainButton
            Layout.fillWidth: true
            Layout.leftMargin: 22 * screen.s
            Layout.rightMargin: 22 * screen.s
            Layout.topMargin: 14 * screen.s
            Layout.bottomMargin: 18 * screen.s
            implicitHeight: label.implicitHeight + 30 * screen.s
            onClicked: screen.model.advance()

            contentItem: Item {
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 7 * screen.s
                    Text {
                        text: screen.model.isLastSheet ? screen.model.texts.start : screen.model.texts["continue"]
                        color: "white"
                        font.family: Theme.brandFamily
                        font.weight: Theme.brandWeight(Font.Bold)
                        font.pixelSize: 14 * screen.s
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    SymbolIcon {
                        name: screen.model.isLastSheet ? "signature" : "arrow.right"
                        mirrorsInRightToLeft: !screen.model.isLastSheet
                        size: 14 * screen.s
                        color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            background: Rectangle {
                radius: 16 * screen.s
                color: PaperPalette.ink
            }
        }
    }
}
