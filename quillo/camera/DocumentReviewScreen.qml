import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Camera
import Quillo.Arrival

// The review of a capture's pages: header, pager, bottom bar; once saved,
// the arrival screen, the saved panel or the result panel.
Rectangle {
    id: screen

    required property QtObject review
    readonly property QtObject session: review.session
    readonly property var pages: session.pages
    // The crop screen or a file's preview lies over the review: taps reach
    // only the top one, since pointer handlers beneath an accepting item
    // still see every press.
    readonly property bool covered: review.crop !== null || review.previewURL !== ""
    signal closed()

    color: Theme.canvas
    Connections {
        target: screen.review
        function onDismissRequested() { screen.closed() }
    }

    // --- the review ---
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: screen.review.outcome === DocumentReviewModel.NoOutcome
        enabled: !screen.covered && !screen.review.hasTextSheet

        Item {
            objectName: "header"
            Layout.fillWidth: true
            implicitHeight: 54
            BarSurface { anchors.fill: parent; atTop: true }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                spacing: 12
                Row {
                    spacing: 4
                    SymbolIcon { name: "chevron.left"; size: 15; color: Theme.textSecondary }
                    Text { text: screen.review.backTitle; font.pixelSize: 15; color: Theme.textSecondary }
                    TapHandler { onTapped: screen.review.back() }
                }
                Item { Layout.fillWidth: true }
                Text {
                    text: screen.review.title
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    objectName: "saveButton"
                    readonly property bool active: !screen.session.isWorking && screen.session.pageCount > 0
                    implicitWidth: saveText.implicitWidth + 36
                    implicitHeight: saveText.implicitHeight + 16
                    radius: height / 2
                    color: Theme.accent
                    opacity: screen.session.pageCount > 0 ? 1 : 0.4
                    Text {
                        id: saveText
                        anchors.centerIn: parent
                        text: Theme.localized("Save", "Save")
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.onAccent
                    }
                    TapHandler { enabled: parent.active; onTapped: screen.review.save() }
                }
            }
        }

        // The pager: one page at a time, swiped or stepped.
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.pageBackdrop
            ListView {
                id: pager
                objectName: "pager"
                anchors.fill: parent
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                model: screen.pages
                currentIndex: screen.review.currentIndex
                onCurrentIndexChanged: if (currentIndex >= 0) screen.review.currentIndex = currentIndex
                delegate: Item {
                    required property var modelData
                    width: pager.width
                    height: pager.height
                    Image {
                        anchors.fill: parent
                        anchors.margins: 16
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        sourceSize: Qt.size(width * 2, height * 2)
                        source: CaptureImages.source(screen.review.isComparing ? modelData.sourceImage
                                                                               : modelData.shownImage)
                        rotation: modelData.rotationQuarters * 90
                    }
                }
            }
        }

        Item {
            objectName: "bottomBar"
            Layout.fillWidth: true
            implicitHeight: bottom.implicitHeight + 24
            BarSurface { anchors.fill: parent; atTop: false }
            ColumnLayout {
                id: bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 14
                spacing: 12

                // Thumbnails of every page, with the current one ringed.
                ListView {
                    id: strip
                    objectName: "thumbnailStrip"
                    visible: screen.review.showsPageStrip
                    Layout.fillWidth: true
                    Layout.preferredHeight: visible ? 52 : 0
                    orientation: ListView.Horizontal
                    spacing: 8
                    leftMargin: 20
                    rightMargin: 20
                    model: screen.pages
                    delegate: Item {
                        required property var modelData
                        required property int index
                        readonly property bool current: index === screen.review.currentIndex
                        width: 40
                        height: 52
                        Accessible.role: Accessible.Button
                        Accessible.name: Theme.localized("Page %lld", "Page %1").replace("%1", index + 1)
                        Rectangle { anchors.fill: parent; radius: 6; color: Theme.placeholder }
                        Image {
                            anchors.fill: parent
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            sourceSize: Qt.size(80, 104)
                            source: CaptureImages.source(modelData.shownImage)
                            clip: true
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 6
                            color: "transparent"
                            border.width: parent.current ? 2 : 1
                            border.color: parent.current ? Theme.accent : Theme.rule
                        }
                        Rectangle {
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            width: 16; height: 16; radius: 8
                            color: parent.current ? Theme.accent : Theme.textFaint
                            Text {
                                anchors.centerIn: parent
                                text: index + 1
                                font.pixelSize: 9
                                font.bold: true
                                color: Theme.onAccent
                            }
                        }
                        TapHandler { onTapped: screen.review.selectPage(index) }
                    }
                    Connections {
                        target: screen.review
                        function onScrollToCurrent() { strip.positionViewAtIndex(screen.review.currentIndex, ListView.Center) }
                    }
                }

                // Stepper and compare.
                RowLayout {
                    visible: screen.review.showsPageStrip
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 14
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        implicitWidth: stepper.implicitWidth + 28
                        implicitHeight: stepper.implicitHeight + 14
                        radius: height / 2
                        color: Theme.raised
                        Row {
                            id: stepper
                            anchors.centerIn: parent
                            spacing: 12
                            SymbolIcon {
                                name: "chevron.left"; size: 13
                                opacity: screen.review.canGoPrevious ? 1 : 0.3
                                TapHandler { enabled: screen.review.canGoPrevious; onTapped: screen.review.goPrevious() }
                            }
                            Text {
                                text: screen.review.stepperText
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.text
                            }
                            SymbolIcon {
                                name: "chevron.right"; size: 13
                                opacity: screen.review.canGoNext ? 1 : 0.3
                                TapHandler { enabled: screen.review.canGoNext; onTapped: screen.review.goNext() }
                            }
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        objectName: "comparePill"
                        implicitWidth: compare.implicitWidth + 24
                        implicitHeight: compare.implicitHeight + 14
                        radius: height / 2
                        color: Theme.raised
                        Accessible.name: Theme.localized("Hold to compare with the original", "Hold to compare with the original")
                        Row {
                            id: compare
                            anchors.centerIn: parent
                            spacing: 5
                            readonly property color tint: screen.review.isComparing ? Theme.accent : Theme.textSecondary
                            SymbolIcon { name: "rectangle.righthalf.inset.filled.arrow.right"; size: 13; color: compare.tint }
                            Text { text: Theme.localized("Compare", "Compare"); font.pixelSize: 12; color: compare.tint }
                        }
                        // Acts on press: held down, the unfiltered page shows.
                        MouseArea {
                            anchors.fill: parent
                            onPressed: screen.review.isComparing = true
                            onReleased: screen.review.isComparing = false
                            onCanceled: screen.review.isComparing = false
                        }
                    }
                }

                // Apply to all pages: laid out always, shown with two pages or more.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    opacity: screen.review.showsPageStrip ? 1 : 0
                    enabled: screen.review.showsPageStrip
                    Item { Layout.fillWidth: true }
                    Row {
                        spacing: 6
                        SymbolIcon {
                            name: screen.review.appliesToAll ? "checkmark.circle.fill" : "circle"
                            size: 15
                            color: screen.review.appliesToAll ? Theme.success : Theme.textFaint
                        }
                        Text {
                            text: Theme.localized("Apply to all pages", "Apply to all pages")
                            font.pixelSize: 13
                            color: screen.review.appliesToAll ? Theme.text : Theme.textTertiary
                        }
                        TapHandler { onTapped: screen.review.toggleApplyToAll() }
                    }
                }

                // Filters, each previewed on the current page.
                ListView {
                    objectName: "filterStrip"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 78
                    orientation: ListView.Horizontal
                    spacing: 10
                    leftMargin: 20
                    rightMargin: 20
                    model: screen.review.filterChips
                    delegate: Column {
                        required property var modelData
                        width: 62
                        spacing: 5
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        Item {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 54; height: 54
                            Rectangle { anchors.fill: parent; radius: 8; color: Theme.placeholder }
                            SymbolIcon {
                                anchors.centerIn: parent
                                visible: modelData.preview === ""
                                name: modelData.symbol
                                size: 16
                                color: Theme.textTertiary
                            }
                            Image {
                                anchors.fill: parent
                                visible: modelData.preview !== ""
                                fillMode: Image.PreserveAspectCrop
                                sourceSize: Qt.size(108, 108)
                                source: CaptureImages.source(modelData.preview)
                                clip: true
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: "transparent"
                                border.width: modelData.selected ? 2 : 1
                                border.color: modelData.selected ? Theme.accent : Theme.rule
                            }
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData.title
                            font.pixelSize: 10
                            font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                            color: modelData.selected ? Theme.accent : Theme.textTertiary
                            elide: Text.ElideRight
                        }
                        TapHandler { onTapped: screen.review.chooseFilter(modelData.filter) }
                    }
                }

                RowLayout {
                    objectName: "pageActions"
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    ToolbarButton { symbol: screen.review.retakeSymbol; title: screen.review.retakeTitle; onClicked: screen.review.retake() }
                    ToolbarButton { symbol: "rotate.left"; title: Theme.localized("camera.review.actionLeft", "Left"); onClicked: screen.review.rotateLeft() }
                    ToolbarButton { symbol: "rotate.right"; title: Theme.localized("camera.review.actionRight", "Right"); onClicked: screen.review.rotateRight() }
                    ToolbarButton { symbol: "crop"; title: Theme.localized("camera.review.actionCrop", "Crop"); onClicked: screen.review.cropCurrent() }
                    ToolbarButton { symbol: "text.viewfinder"; title: Theme.localized("camera.review.actionText", "Text"); onClicked: screen.review.readPageText() }
                    ToolbarButton { symbol: "trash"; title: Theme.localized("camera.review.actionDelete", "Delete"); tint: Theme.danger; onClicked: screen.review.deletePage() }
                }

                Text {
                    objectName: "errorMessage"
                    visible: screen.session.hasErrorMessage
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: screen.session.errorMessage
                    font.pixelSize: 13
                    color: Theme.danger
                }
            }
        }
    }

    // --- results ---
    Loader {
        anchors.fill: parent
        active: screen.review.outcome !== DocumentReviewModel.NoOutcome
        enabled: !screen.covered
        // The saved panel waits for its model; the arrival replaces it once there.
        sourceComponent: screen.review.arrival ? arrivalPanel
                       : (screen.review.outcome === DocumentReviewModel.Text || screen.review.outcome === DocumentReviewModel.Code) ? resultPanel
                       : screen.review.saved ? savedPanel : null
    }
    // Named apart: inside the arrival view `screen` is the view's own property.
    readonly property QtObject shownReview: review
    Component {
        id: arrivalPanel
        ArrivalScreenView { objectName: "arrivalPanel"; screen: shownReview.arrival; readonly property QtObject review: shownReview }
    }
    Component {
        id: savedPanel
        SavedScreen { objectName: "savedPanel"; saved: review.saved; readonly property QtObject review: screen.review }
    }
    Component {
        id: resultPanel
        ColumnLayout {
            objectName: "resultPanel"
            spacing: 0
            Text {
                Layout.fillWidth: true
                Layout.margins: 12
                horizontalAlignment: Text.AlignHCenter
                text: screen.review.resultTitle
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 20
                radius: 20
                color: Theme.raised
                Flickable {
                    anchors.fill: parent
                    anchors.margins: 16
                    contentHeight: resultText.implicitHeight
                    clip: true
                    TextEdit {
                        id: resultText
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: screen.review.resultText
                        font.pixelSize: 15
                        color: Theme.text
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 8
                spacing: 10
                PrimaryButton {
                    title: Theme.localized("camera.review.copyButton", "Copy")
                    systemImage: "doc.on.doc"
                    onClicked: screen.review.copyResultText()
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: Theme.localized("Done", "Done")
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.textSecondary
                    TapHandler { onTapped: screen.review.closeCapture() }
                }
            }
        }
    }

    // The text of the current page.
    Rectangle {
        objectName: "textSheet"
        visible: screen.review.hasTextSheet
        enabled: !screen.covered
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        TapHandler { onTapped: screen.review.dismissTextSheet() }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height * 0.55
            radius: 16
            color: Theme.canvas
            TapHandler {}
            RowLayout {
                id: sheetBar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                Text {
                    text: Theme.localized("Done", "Done")
                    color: Theme.accent
                    font.pixelSize: 15
                    TapHandler { onTapped: screen.review.dismissTextSheet() }
                }
                Item { Layout.fillWidth: true }
                Text {
                    text: Theme.localized("Text on this page", "Text on this page")
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Item { Layout.fillWidth: true }
                Text {
                    text: Theme.localized("Copy", "Copy")
                    color: Theme.accent
                    font.pixelSize: 15
                    TapHandler { onTapped: screen.review.copyTextSheet() }
                }
            }
            Flickable {
                anchors.top: sheetBar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                contentHeight: sheetText.implicitHeight
                clip: true
                TextEdit {
                    id: sheetText
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: screen.review.textSheet
                    font.pixelSize: 15
                    color: Theme.text
                }
            }
        }
    }

    BusyOverlay { visible: screen.session.isWorking }

    Loader {
        anchors.fill: parent
        active: screen.review.crop !== null
        sourceComponent: ManualCropScreen { crop: screen.review.crop }
    }

    Loader {
        anchors.fill: parent
        active: screen.review.previewURL !== ""
        sourceComponent: FilePreview {
            Component.onCompleted: url = screen.review.previewURL
            onVisibleChanged: if (!visible) screen.review.closePreview()
        }
    }
}
