import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Shapes
import Quillo.Arrival
import Quillo.Capture
import Quillo.Design
import Quillo.Camera
import Quillo.Translate

// The camera where every scan starts: the viewfinder with its guides between
// the top bar and the mode strip and shutter row, the banner, flash and
// processing layers over it, and the covers a finished capture goes to.
// Its logic is `model` (CameraScreenModel); `active` says whether the screen
// is the one in use.
Rectangle {
    id: screen

    required property QtObject model
    property bool active: true

    readonly property QtObject camera: model.camera
    readonly property QtObject session: model.session
    readonly property var layout: model.viewfinder.layoutFor(width, height)
    readonly property bool compact: layout.compact
    readonly property bool megaScan: model.mode === CameraScreenModel.MegaScan
    readonly property bool canRun: [CameraScreenModel.Idle, CameraScreenModel.Configuring, CameraScreenModel.Running].indexOf(model.status) >= 0
    // What lies over the camera takes every tap: pointer handlers beneath an
    // item that accepts a press still see it, so the layers beneath are off.
    readonly property bool covered: model.covers.isCovered || model.live.showsLanguages
    readonly property bool stageCovered: covered || model.settings.showsPanel

    objectName: "cameraScreen"
    color: Theme.backdrop

    onActiveChanged: model.isActive = active
    Component.onCompleted: {
        model.isActive = active
        model.appeared()
    }
    Component.onDestruction: model.disappeared()

    // The stage: the main column, or the full-screen picture of the mega scan.
    Item {
        id: stage
        anchors.fill: parent
        visible: screen.canRun
        enabled: !screen.stageCovered

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            CameraTopBar {
                visible: !screen.compact && !screen.megaScan
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.preferredHeight: 48
                model: screen.model
            }

            Item {
                id: viewfinderFrame
                Layout.fillWidth: true
                Layout.leftMargin: screen.megaScan ? 0 : 12
                Layout.rightMargin: screen.megaScan ? 0 : 12
                Layout.preferredHeight: screen.megaScan ? screen.height : screen.layout.viewfinderHeight
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true

                Viewfinder {
                    id: viewfinder
                    anchors.fill: parent
                    clip: true
                }
                // The frame outline.
                Rectangle {
                    visible: !screen.megaScan
                    anchors.fill: parent
                    radius: 20
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.1)
                }
                // In the compact layout the top bar lies inside the picture on a gradient.
                Rectangle {
                    visible: screen.compact && !screen.megaScan
                    anchors.top: parent.top
                    width: parent.width
                    height: 48
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.55) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
                CameraTopBar {
                    visible: screen.compact && !screen.megaScan
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    model: screen.model
                }
                // The card chip, the zoom stops and the template rail; in the
                // compact layout the page controls too, on a gradient.
                CameraAccessories {
                    visible: !screen.megaScan
                    anchors.fill: parent
                    model: screen.model
                    avoid: viewfinder.stampBox
                    topInset: screen.compact ? 62 : 14
                    bottomInset: screen.compact ? 66 : 32
                }
                Rectangle {
                    visible: screen.compact && !screen.megaScan
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 56
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.65) }
                    }
                    CameraPageRow {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        model: screen.model
                    }
                }
            }

            Item { visible: !screen.megaScan; Layout.fillHeight: true }

            CameraPageRow {
                objectName: "pageRow"
                visible: !screen.compact && !screen.megaScan
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.preferredHeight: 56
                model: screen.model
            }

            CameraModeStrip {
                visible: !screen.megaScan
                Layout.fillWidth: true
                Layout.preferredHeight: screen.layout.modeStripHeight
                jobs: screen.model.strip
                selection: screen.model.job
                onSelected: function (job) { screen.model.selectJobNamed(job) }
            }

            CameraShutterRow {
                visible: !screen.megaScan
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.preferredHeight: screen.layout.shutterRowHeight
                model: screen.model
            }
        }

        // The ghost of the last strip, over the whole picture.
        MegaScanGuide {
            visible: screen.megaScan
            anchors.fill: parent
            lastStrip: screen.model.chrome.lastStrip
            topInset: megaScanTopBar.height
        }
        // The mega-scan chrome over the full-screen picture.
        ColumnLayout {
            visible: screen.megaScan
            anchors.fill: parent
            spacing: 0
            CameraTopBar {
                id: megaScanTopBar
                overPicture: true
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.preferredHeight: 48
                model: screen.model
            }
            Item { Layout.fillHeight: true }
            MegaScanControls {
                objectName: "megaScanControls"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                model: screen.model
            }
            CameraModeStrip {
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                Layout.bottomMargin: 10
                jobs: screen.model.strip
                selection: screen.model.job
                onSelected: function (job) { screen.model.selectJobNamed(job) }
            }
        }

        // The error banner, at the bottom, for as long as the session has a message.
        Rectangle {
            objectName: "errorBanner"
            visible: screen.session.hasErrorMessage
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 112
            width: Math.min(bannerRow.implicitWidth + 24, parent.width - 56)
            height: bannerRow.implicitHeight + 16
            radius: 10
            color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.9)
            Row {
                id: bannerRow
                anchors.centerIn: parent
                spacing: 6
                SymbolIcon { name: "exclamationmark.triangle"; size: 12; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    width: Math.min(implicitWidth, screen.width - 56 - 24 - 18)
                    text: screen.session.errorMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: "white"
                }
            }
        }
    }

    // Without a camera to run: why, with photos and the mode strip instead.
    CameraStatusPanel {
        objectName: "cameraStatusPanel"
        visible: !screen.canRun
        enabled: !screen.stageCovered
        anchors.fill: parent
        model: screen.model
    }

    // The white flash of a shot.
    Rectangle {
        objectName: "shutterFlash"
        anchors.fill: parent
        color: "white"
        opacity: screen.model.shooting.shutterFlash ? 0.78 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: screen.model.shooting.shutterFlash ? 60 : 120 } }
    }

    // While a shot becomes a page.
    Rectangle {
        objectName: "processing"
        anchors.centerIn: parent
        visible: screen.model.shooting.isProcessingCapture
        width: processingColumn.implicitWidth + 40
        height: processingColumn.implicitHeight + 40
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.6)
        Column {
            id: processingColumn
            anchors.centerIn: parent
            spacing: 10
            Controls.BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: parent.parent.visible
                palette.dark: "white"
            }
            Text {
                text: Theme.localized("Processing…", "Processing…")
                font.pixelSize: 13
                font.weight: Font.Medium
                color: "white"
            }
        }
    }

    // The capture settings, as a sheet from the bottom over a dimmed screen;
    // a tap outside closes it.
    Item {
        objectName: "captureSettingsSheet"
        anchors.fill: parent
        visible: screen.model.settings.showsPanel
        enabled: !screen.covered
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.3)
            TapHandler { onTapped: screen.model.settings.showsPanel = false }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: -28  // the lower corners under the screen's edge
            height: Math.min(screen.height * 0.62, settingsPanel.implicitHeight + 52) + 28
            radius: 28
            color: Theme.surface
            // Taps on the sheet stay on the sheet.
            TapHandler {}
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; y: 6; width: 36; height: 5; radius: 2.5; color: Theme.hairline }
            Flickable {
                anchors.fill: parent
                anchors.topMargin: 12
                anchors.bottomMargin: 28
                contentHeight: settingsPanel.implicitHeight + 40
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                CaptureSettingsPanel {
                    id: settingsPanel
                    x: 20
                    y: 20
                    width: parent.width - 40
                    model: screen.model
                }
            }
        }
    }

    // The pictures to import, from the file chooser (pictures only).
    FileDialog {
        id: picker
        title: Theme.localized("Choose from Photos", "Choose from Photos")
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Pictures (*.jpg *.jpeg *.JPG *.JPEG *.png *.PNG)"]
        onAccepted: screen.model.importFiles(selectedFiles.map(f => f.toString()))
        onRejected: screen.model.showsLibraryPicker = false
    }
    Connections {
        target: screen.model
        function onShowsLibraryPickerChanged() {
            if (screen.model.showsLibraryPicker)
                DialogPresenter.open(picker)
        }
    }

    // The live translation's target languages.
    Loader {
        objectName: "liveLanguageSheet"
        anchors.fill: parent
        active: screen.model.live.showsLanguages
        sourceComponent: LiveLanguageSheet {
            model: screen.model.live.translation
            onClosed: screen.model.live.showsLanguages = false
        }
    }

    // The covers of a finished capture.
    Loader {
        objectName: "reviewCover"
        anchors.fill: parent
        active: screen.model.covers.showsReview && screen.model.covers.review !== null
        sourceComponent: CaptureReviewScreen {
            router: screen.model.covers.review
            onClosed: screen.model.covers.dismissReview()
        }
    }
    Loader {
        objectName: "cardReviewCover"
        anchors.fill: parent
        active: screen.model.covers.showsCardReview && screen.model.covers.cardReview !== null
        sourceComponent: CardSheetReviewScreen { card: screen.model.covers.cardReview }
    }
    Loader {
        objectName: "codeSheet"
        anchors.fill: parent
        active: screen.model.covers.showsCodeResult && screen.model.covers.codeResult !== null
        sourceComponent: CodeResultSheet {
            code: screen.model.covers.codeResult
            onClosed: screen.model.covers.dismissCodeResult()
        }
    }
    Loader {
        id: arrivalCover
        // The view's own `screen` property hides this file's id inside it.
        readonly property QtObject arrival: screen.model.covers.arrival
        objectName: "arrivalCover"
        anchors.fill: parent
        active: screen.model.covers.showsArrival && arrival !== null
        sourceComponent: ArrivalScreenView { screen: arrivalCover.arrival }
    }

    // The viewfinder's layers: the picture (or the live scanner's place), the
    // detected outline, the grid and the guide of the mode.
    component Viewfinder: Rectangle {
        id: finder
        color: "black"
        readonly property bool liveRoute: screen.model.usesLiveScanner
        // The live stamp's resting box, empty outside the timestamp mode.
        readonly property rect stampBox: stampLoader.item ? stampLoader.item.restingBox : Qt.rect(0, 0, 0, 0)
        // The model sets the reveal; the circle grows to it over half a second.
        property real shownReveal: screen.model.viewfinder.reveal
        Behavior on shownReveal { NumberAnimation { duration: screen.model.viewfinder.reveal > 0 ? 500 : 0; easing.type: Easing.OutQuad } }

        CameraPreview {
            id: preview
            objectName: "preview"
            anchors.fill: parent
            // A live scanner holding the camera hands its frames to the same preview.
            visible: (!finder.liveRoute || screen.model.liveScannerReady) && screen.camera !== null
            controller: screen.camera
            isActive: screen.model.isActive && !screen.model.covers.isCovered
        }
        // The opening reveal: black around a circle that grows from the
        // bottom-right corner.
        Shape {
            visible: preview.visible && finder.shownReveal < 1
            anchors.fill: parent
            readonly property real d: screen.model.viewfinder.revealDiameter(width, height, finder.shownReveal)
            ShapePath {
                fillColor: "black"
                strokeColor: "transparent"
                fillRule: ShapePath.OddEvenFill
                startX: 0; startY: 0
                PathLine { x: finder.width; y: 0 }
                PathLine { x: finder.width; y: finder.height }
                PathLine { x: 0; y: finder.height }
                PathLine { x: 0; y: 0 }
                PathMove { x: finder.width + parent.d / 2; y: finder.height }
                PathArc { x: finder.width - parent.d / 2; y: finder.height; radiusX: parent.d / 2; radiusY: parent.d / 2 }
                PathArc { x: finder.width + parent.d / 2; y: finder.height; radiusX: parent.d / 2; radiusY: parent.d / 2 }
            }
        }
        Controls.BusyIndicator {
            anchors.centerIn: parent
            visible: finder.liveRoute && !screen.model.liveScannerReady
            running: visible
            palette.dark: "white"
        }
        CodeReticle {
            visible: screen.model.mode === CameraScreenModel.QRCode && screen.model.liveScannerReady
            anchors.fill: parent
            square: screen.model.viewfinder.reticleRect(width, height)
        }

        DocumentQuadOverlay {
            objectName: "quadOverlay"
            anchors.fill: parent
            visible: screen.camera !== null && screen.model.mode !== CameraScreenModel.IDPhoto && points.length === 4
            readonly property bool idCard: screen.model.mode === CameraScreenModel.IDCard
            readonly property real stability: screen.camera ? screen.camera.stabilityProgress : 0
            geometry: {
                if (!screen.camera)
                    return {}
                const tick = screen.camera.detectedQuad  // follows the outline as it moves
                return idCard ? screen.camera.quadOverlayOf(screen.model.viewfinder.cardQuad, width, height, 1)
                              : screen.camera.quadOverlay(width, height)
            }
            isSteady: idCard || stability >= 1
            progress: idCard ? 1 : stability
            dark: Theme.dark
        }
        RuleOfThirds {
            visible: screen.model.settings.showsGrid
            anchors.fill: parent
        }
        PortraitSilhouette {
            objectName: "portraitSilhouette"
            visible: screen.model.mode === CameraScreenModel.IDPhoto
            anchors.fill: parent
            model: screen.model
        }
        Loader {
            // Made anew on each entry, so the letters start unturned.
            objectName: "bookSpreadGuide"
            active: screen.model.mode === CameraScreenModel.Book && screen.model.chrome.bookSplitsSpread
            anchors.fill: parent
            sourceComponent: BookSpreadGuide {
                model: screen.model
                horizontal: screen.model.chrome.bookHorizontal
                reversed: screen.model.chrome.bookReversed
            }
        }
        Loader {
            id: stampLoader
            objectName: "liveTimestamp"
            active: screen.model.mode === CameraScreenModel.Timestamp
            anchors.fill: parent
            sourceComponent: LiveTimestamp { model: screen.model }
        }
        Loader {
            objectName: "liveTranslateLayer"
            active: screen.model.mode === CameraScreenModel.Translate && screen.model.liveScannerReady
            anchors.fill: parent
            sourceComponent: LiveTranslateLayer { model: screen.model }
        }
        FrameGuide {
            objectName: "frameGuide"
            anchors.fill: parent
            visible: screen.model.viewfinder.frameGuide.aspect !== undefined
            frame: {
                screen.model.viewfinder.frameGuide  // a new guide, a new frame
                return screen.model.viewfinder.guideRect(width, height)
            }
            showsFold: screen.model.viewfinder.frameGuide.showsFold === true
            isReady: screen.model.viewfinder.frameGuide.followsDetection === true && screen.camera !== null
                     && screen.camera.detectedQuad.length > 0
        }
    }
}
