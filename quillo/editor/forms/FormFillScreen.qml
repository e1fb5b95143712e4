import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Filling a form: the progress line, the pages with a box over each field
// (or the list of questions), the focused field's panel, the save dialog,
// the signature sheet, the working card and the failure alert.
Rectangle {
    id: view

    property QtObject screen: null

    signal closed()

    color: Theme.canvas
    Component.onCompleted: if (screen) screen.appear()

    // The bar: Close, the title, the list toggle and Save.
    Item {
        id: bar
        width: parent.width
        height: 48
        Controls.AbstractButton {
            objectName: "closeButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: closeText.implicitWidth + 8
            implicitHeight: 32
            Accessible.name: closeText.text
            onClicked: if (view.screen && view.screen.hasUnsavedAnswers) discardAlert.open(); else view.closed()
            contentItem: Text {
                id: closeText
                text: Theme.localized("Close", "Close")
                color: Theme.accent
                font.pixelSize: 17
                verticalAlignment: Text.AlignVCenter
            }
        }
        Text {
            anchors.centerIn: parent
            text: Theme.localized("Fill a Form", "Fill a Form")
            color: Theme.primaryText
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Controls.AbstractButton {
                objectName: "listToggle"
                implicitWidth: 32
                implicitHeight: 32
                readonly property bool listing: view.screen !== null && view.screen.showsList
                Accessible.name: listing ? Theme.localized("Show the page", "Show the page")
                                         : Theme.localized("Show every field", "Show every field")
                onClicked: view.screen.showsList = !view.screen.showsList
                contentItem: SymbolIcon {
                    name: parent.listing ? "doc.text.image" : "list.bullet.rectangle"
                    size: 20
                    color: Theme.accent
                }
            }
            Controls.AbstractButton {
                objectName: "saveButton"
                implicitWidth: saveText.implicitWidth + 4
                implicitHeight: 32
                enabled: view.screen !== null && view.screen.canSave
                onClicked: view.screen.showsSaveOptions = true
                contentItem: Text {
                    id: saveText
                    text: Theme.localized("Save", "Save")
                    color: Theme.accent
                    opacity: parent.enabled ? 1 : 0.4
                    font.pixelSize: 15 * Theme.textScale.body
                    font.weight: Font.DemiBold
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Item {
        id: header
        objectName: "progressHeader"
        anchors.top: bar.bottom
        width: parent.width
        height: Math.max(progressLine.implicitHeight, badge.implicitHeight) + 16
        Text {
            id: progressLine
            objectName: "progressText"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            text: view.screen ? view.screen.progressText : ""
            color: Theme.secondaryText
            font.pixelSize: 13 * Theme.textScale.footnote
            font.weight: Font.DemiBold
        }
        Controls.ProgressBar {
            anchors.left: progressLine.right
            anchors.leftMargin: 10
            anchors.right: badge.visible ? badge.left : parent.right
            anchors.rightMargin: badge.visible ? 10 : 20
            anchors.verticalCenter: parent.verticalCenter
            from: 0
            to: view.screen ? view.screen.progressTotal : 1
            value: view.screen ? view.screen.progressValue : 0
            palette.dark: Theme.accent
        }
        Text {
            id: badge
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: view.screen ? view.screen.requiredBadge : ""
            color: Theme.danger
            font.pixelSize: 12 * Theme.textScale.caption1
            font.weight: Font.DemiBold
        }
    }

    ListView {
        id: pages
        objectName: "pageList"
        anchors.top: header.bottom
        anchors.bottom: panelArea.top
        width: parent.width
        visible: view.screen !== null && !view.screen.showsList
        clip: true
        spacing: 14
        topMargin: 12
        bottomMargin: 12
        cacheBuffer: 0
        model: view.screen ? view.screen.pageCount : 0
        Controls.ScrollBar.vertical: Controls.ScrollBar { }
        delegate: Item {
            id: pageView
            required property int index
            readonly property real aspect: view.screen ? (view.screen.revision, view.screen.pageAspect(index)) : 1.414
            readonly property real pageWidth: pages.width - 40
            objectName: "page" + index
            width: pages.width
            height: pageWidth * aspect
            Component.onCompleted: view.screen.pageAppeared(index)
            Rectangle {
                id: paper
                x: 20
                width: pageView.pageWidth
                height: pageView.height
                radius: 4
                color: Theme.surface
                clip: true
                Image {
                    id: picture
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    asynchronous: false
                    source: view.screen ? (view.screen.renderRevision, view.screen.pageImage(pageView.index)) : ""
                }
                Controls.BusyIndicator {
                    anchors.centerIn: parent
                    visible: picture.status !== Image.Ready
                    running: visible
                    palette.dark: Theme.tertiaryText
                }
                Repeater {
                    model: view.screen ? (view.screen.revision, view.screen.fieldsOnPage(pageView.index)) : []
                    delegate: FormFieldBox {
                        required property var modelData
                        field: modelData
                        screen: view.screen
                        pageWidth: paper.width
                        pageHeight: paper.height
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.hairline
                }
            }
        }
        Connections {
            target: view.screen
            function onFocusMoved(page) {
                if (!view.screen.showsList)
                    pages.positionViewAtIndex(page, ListView.Center)
            }
        }
    }

    ListView {
        id: fieldList
        objectName: "fieldList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: view.screen !== null && view.screen.showsList
        clip: true
        model: visible ? view.screen.rows : []
        delegate: FieldListRow {
            width: fieldList.width
            onChosen: (id) => view.screen.chooseRow(id)
        }
    }

    Item {
        id: panelArea
        objectName: "answerPanel"
        anchors.bottom: parent.bottom
        width: parent.width
        readonly property bool shown: view.screen !== null && view.screen.hasPanel
        height: shown ? answer.implicitHeight + 22 : 0
        visible: shown
        Rectangle {
            anchors.fill: parent
            color: Theme.surface
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
        }
        FieldAnswerPanel {
            id: answer
            x: 20
            y: 12
            width: parent.width - 40
            screen: view.screen
        }
    }

    // The save dialog: the ways to save, what they mean, and Cancel.
    Rectangle {
        objectName: "saveDialog"
        visible: view.screen !== null && view.screen.showsSaveOptions
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.35)
        TapHandler { onTapped: view.screen.showsSaveOptions = false }
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            x: 12
            width: parent.width - 24
            height: options.implicitHeight + 32
            radius: 16
            color: Theme.elevatedSurface
            TapHandler { }  // taps on the dialog stay on it
            Column {
                id: options
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: Theme.localized("Save the filled form", "Save the filled form")
                    color: Theme.secondaryText
                    font.pixelSize: 13 * Theme.textScale.footnote
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "saveMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: view.screen ? view.screen.saveMessage : ""
                    color: Theme.secondaryText
                    font.pixelSize: 12 * Theme.textScale.caption1
                }
                Repeater {
                    model: view.screen ? view.screen.saveOptions : []
                    delegate: PrimaryButton {
                        required property var modelData
                        required property int index
                        objectName: "saveOption" + index
                        width: options.width
                        title: modelData.title
                        onClicked: view.screen.save(modelData.flatten)
                    }
                }
                SecondaryButton {
                    objectName: "saveCancel"
                    width: options.width
                    title: Theme.localized("Cancel", "Cancel")
                    onClicked: view.screen.showsSaveOptions = false
                }
            }
        }
    }

    // The signature sheet for the field being signed, or its stand-in while
    // the app has none to offer.
    Rectangle {
        objectName: "signatureSheet"
        visible: view.screen !== null && view.screen.isSigning
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.35)
        TapHandler { onTapped: view.screen.dismissSheet() }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.height * 0.7
            radius: 16
            color: Theme.raised
            TapHandler { }
            Loader {
                id: sheetLoader
                anchors.fill: parent
                active: view.screen !== null && view.screen.isSigning && view.screen.sheet !== null
                function show() {
                    if (active)
                        setSource(view.screen.sheetView, {"model": view.screen.sheet})
                }
                onActiveChanged: show()
                Component.onCompleted: show()
            }
            SecondaryButton {
                objectName: "sheetCancel"
                visible: !sheetLoader.active
                anchors.centerIn: parent
                title: Theme.localized("Cancel", "Cancel")
                onClicked: view.screen.dismissSheet()
            }
        }
    }

    // Loading or saving: the screen waits under a card.
    Rectangle {
        objectName: "workingOverlay"
        visible: view.screen !== null && view.screen.isWorking
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.35)
        TapHandler { }
        Rectangle {
            anchors.centerIn: parent
            width: spinner.implicitWidth + 44
            height: spinner.implicitHeight + 44
            radius: 20
            color: Theme.elevatedSurface
            Controls.BusyIndicator {
                id: spinner
                anchors.centerIn: parent
                running: parent.visible
                palette.dark: Theme.accent
            }
        }
    }

    // Close with answers not saved: they go only when the person says so.
    Controls.Dialog {
        id: discardAlert
        objectName: "discardAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        title: Theme.localized("form.discard.title", "Discard your answers?")
        Controls.Label {
            width: discardAlert.availableWidth
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: Theme.localized("form.discard.message", "What you filled in has not been saved.")
        }
        footer: Controls.DialogButtonBox {
            Controls.Button {
                text: Theme.localized("form.discard.keep", "Keep Filling")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.RejectRole
            }
            Controls.Button {
                text: Theme.localized("form.discard.discard", "Discard")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.DestructiveRole
            }
        }
        onDiscarded: {
            discardAlert.close()
            view.closed()
        }
    }

    Controls.Dialog {
        id: alert
        objectName: "failureAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        visible: view.screen !== null && view.screen.hasError
        title: Theme.localized("That didn't work", "That didn't work")
        Controls.Label {
            width: alert.availableWidth
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: view.screen ? view.screen.errorMessage : ""
        }
        standardButtons: Controls.Dialog.Ok
        onClosed: if (view.screen) view.screen.clearError()
    }
}
