import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Camera

// The step after the camera: the screen of the session's mode, or, for the
// live modes, a short preparation first.
Rectangle {
    id: screen

    required property QtObject router
    signal closed()

    color: Theme.canvas
    Connections {
        target: screen.router
        function onDismissRequested() { screen.closed() }
    }

    Loader {
        anchors.fill: parent
        active: screen.router.destination === CaptureReviewRouter.Review
        sourceComponent: DocumentReviewScreen { review: screen.router.review; onClosed: screen.closed() }
    }
    Loader {
        anchors.fill: parent
        active: screen.router.destination === CaptureReviewRouter.IDPhotoEditor && screen.router.editor !== null
        sourceComponent: IDPhotoEditorScreen { editor: router.editor; readonly property QtObject router: screen.router }
    }
    Loader {
        anchors.fill: parent
        active: screen.router.destination === CaptureReviewRouter.TimestampSaver && screen.router.editor !== null
        sourceComponent: TimestampSaveScreen { saver: router.editor; readonly property QtObject router: screen.router }
    }
    Loader {
        anchors.fill: parent
        active: screen.router.destination === CaptureReviewRouter.StitchEditor && screen.router.editor !== null
        sourceComponent: StitchEditorScreen { editor: router.editor; readonly property QtObject router: screen.router }
    }
    Loader {
        anchors.fill: parent
        active: screen.router.destination === CaptureReviewRouter.TextResult && screen.router.editor !== null
        sourceComponent: TextResultScreen { result: router.editor; readonly property QtObject router: screen.router }
    }
    Loader {
        anchors.fill: parent
        // A text capture prepares its pages here too, until its result screen takes over.
        active: screen.router.destination === CaptureReviewRouter.Preparation
                || (screen.router.destination === CaptureReviewRouter.TextResult && screen.router.editor === null)
        sourceComponent: ColumnLayout {
            objectName: "preparation"
            spacing: 0
            Component.onCompleted: screen.router.start()
            Item {
                Layout.fillWidth: true
                implicitHeight: 50
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.localized("Retake", "Retake")
                    font.pixelSize: 15
                    color: Theme.accent
                    TapHandler { onTapped: screen.router.retake() }
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Column {
                    anchors.centerIn: parent
                    spacing: 10
                    visible: screen.router.stage === CaptureReviewRouter.Preparing
                    Controls.BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
                    Text { text: Theme.localized("Preparing…", "Preparing…"); font.pixelSize: 15; color: Theme.textSecondary }
                }
                Column {
                    objectName: "nothingToWorkWith"
                    anchors.centerIn: parent
                    width: parent.width - 60
                    spacing: 8
                    visible: screen.router.stage === CaptureReviewRouter.Empty
                    SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "photo"; size: 34; color: Theme.textTertiary }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: Theme.localized("Nothing to work with", "Nothing to work with")
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: Theme.text
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: Theme.localized("That capture could not be read.", "That capture could not be read.")
                        font.pixelSize: 15
                        color: Theme.textSecondary
                    }
                }
                // Made only while there is a review: the router has none
                // while it prepares, nor once it has handed the capture on.
                Loader {
                    anchors.fill: parent
                    active: screen.router.review !== null
                    visible: screen.router.stage === CaptureReviewRouter.Ready && screen.router.destination === CaptureReviewRouter.Preparation
                    sourceComponent: DocumentReviewScreen {
                        review: screen.router.review
                        onClosed: screen.closed()
                    }
                }
            }
        }
    }
}
