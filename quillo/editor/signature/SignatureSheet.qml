import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import Quillo.Design
import Quillo.Signature

// The signature sheet over a SignatureSheetModel: the saved strip, the three
// routes (draw, type, photo), the ink and "Use this signature". The sheet
// follows the app's appearance; the signing pad and the saved cards stay
// paper-white in both, since a signature is drawn for paper: its ink shows
// on the white it will be placed on, and a black ink stays visible. The
// owner closes it on the model's `done` or `cancelled`.
Rectangle {
    id: sheet

    property QtObject model: null

    readonly property bool drawMode: model !== null && model.mode === SignatureSheetModel.Draw
    readonly property bool typeMode: model !== null && model.mode === SignatureSheetModel.Type
    readonly property bool photoMode: model !== null && model.mode === SignatureSheetModel.Photo

    // The photo chooser is opened here rather than inside the pane, so
    // "Choose another" below the card opens the same one.
    function choosePhoto() { DialogPresenter.open(photoChooser) }

    color: Theme.canvas
    Component.onCompleted: if (model) model.loadSaved()

    Item {
        id: topBar
        width: parent.width
        height: 44
        Controls.AbstractButton {
            objectName: "cancelButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: cancelText.implicitWidth + 8
            implicitHeight: 32
            onClicked: if (sheet.model) sheet.model.cancel()
            contentItem: Text {
                id: cancelText
                text: Theme.localized("Cancel", "Cancel")
                color: Theme.textSecondary
                font.pixelSize: 17
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        // The end of the body scrolls clear of the bottom bar.
        contentHeight: body.implicitHeight + 120
        boundsBehavior: Flickable.StopAtBounds
        Controls.ScrollBar.vertical: Controls.ScrollBar { }

        Column {
            id: body
            width: scroller.width

            // Header
            Column {
                x: 22
                width: parent.width - 44
                topPadding: 6
                bottomPadding: 18
                spacing: 1
                Text {
                    text: Theme.localized("SIGNATURE", "SIGNATURE")
                    color: Theme.textSecondary
                    font.pixelSize: 11
                    font.weight: Font.Black
                    font.letterSpacing: 1.4
                }
                Text {
                    text: Theme.localized("Sign once. Keep it for next time.", "Sign once. Keep it for next time.")
                    color: Theme.textSecondary
                    font.pixelSize: 13
                }
            }

            // Saved strip
            Item {
                id: strip
                objectName: "savedStrip"
                visible: sheet.model !== null && sheet.model.saved.count > 0
                width: parent.width
                height: visible ? stripColumn.implicitHeight + 16 : 0
                DashedRule { width: parent.width; anchors.top: parent.top; strokeColor: Theme.lineStrong }
                Column {
                    id: stripColumn
                    y: 16
                    width: parent.width
                    spacing: 10
                    Text {
                        x: 22
                        text: Theme.localized("YOUR SIGNATURES", "YOUR SIGNATURES")
                        color: Theme.textSecondary
                        font.pixelSize: 10
                        font.weight: Font.Black
                        font.letterSpacing: 1.2
                    }
                    ListView {
                        id: cards
                        objectName: "savedCards"
                        width: parent.width
                        height: 62
                        orientation: ListView.Horizontal
                        spacing: 10
                        leftMargin: 22
                        rightMargin: 22
                        clip: true
                        model: sheet.model ? sheet.model.saved : null
                        delegate: SavedSignatureCard {
                            onUse: sheet.model.useSaved(signatureId)
                            onRemove: sheet.model.deleteSaved(signatureId)
                        }
                    }
                }
            }

            // Mode chips
            Item {
                width: parent.width
                height: 18 + 38
                DashedRule { width: parent.width; anchors.top: parent.top; strokeColor: Theme.lineStrong }
                Row {
                    id: chips
                    x: 22
                    y: 18
                    width: parent.width - 44
                    spacing: 8
                    Repeater {
                        model: sheet.model ? sheet.model.modes : []
                        delegate: Controls.AbstractButton {
                            id: chip
                            required property var modelData
                            readonly property bool current: sheet.model.mode === modelData.mode
                            objectName: "modeChip-" + modelData.name
                            width: (chips.width - 2 * chips.spacing) / 3
                            height: 38
                            onClicked: sheet.model.mode = modelData.mode
                            background: Rectangle {
                                radius: 10
                                color: chip.current ? Theme.accent : Theme.surface
                                border.width: chip.current ? 0 : 1
                                border.color: Theme.lineStrong
                                Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
                            }
                            contentItem: Item {
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 6
                                    SymbolIcon {
                                        name: chip.modelData.symbol
                                        size: 12
                                        color: chip.current ? Theme.onAccent : Theme.textSecondary
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        text: chip.modelData.title
                                        color: chip.current ? Theme.onAccent : Theme.textSecondary
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Signing card
            Item {
                width: parent.width
                height: 18 + 210
                PaperShadow {
                    anchors.fill: card
                    radius: 10
                    offsetY: 4
                    cornerRadius: 14
                    color: Qt.rgba(0, 0, 0, 0.06)
                }
                Rectangle {
                    id: card
                    objectName: "signingCard"
                    x: 22
                    y: 18
                    width: parent.width - 44
                    height: 210
                    radius: 14
                    color: "white"
                    clip: true

                    InkCanvas {
                        id: canvas
                        objectName: "inkCanvas"
                        anchors.fill: parent
                        visible: sheet.drawMode
                        enabled: visible
                        drawing: sheet.model ? sheet.model.drawing : null
                        color: sheet.model ? sheet.model.inkColor : "black"
                        lineWidth: 6
                    }

                    // Typed preview: one line at the bottom, shrinking to fit.
                    Text {
                        objectName: "typedPreview"
                        visible: sheet.typeMode
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: 26
                        anchors.rightMargin: 26
                        anchors.bottomMargin: 44
                        readonly property bool arabic: sheet.model !== null && sheet.model.typedIsArabic
                        readonly property real size: arabic ? 34 : 38
                        height: size * 1.5
                        text: sheet.model && sheet.model.typed.length > 0 ? sheet.model.typed
                              : Theme.localized("signature.typedPlaceholder", "Your name")
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        wrapMode: Text.NoWrap
                        fontSizeMode: Text.HorizontalFit
                        font.pixelSize: size
                        minimumPixelSize: Math.max(1, size * 0.4)
                        font.family: sheet.model && sheet.model.scriptFace.family.length > 0
                                     ? sheet.model.scriptFace.family : Qt.application.font.family
                        font.weight: sheet.model ? sheet.model.scriptFace.weight : Font.Medium
                        font.italic: sheet.model !== null && sheet.model.scriptFace.italic
                        verticalAlignment: Text.AlignBottom
                        color: sheet.model && sheet.model.typed.length > 0 ? sheet.model.inkColor
                               : Qt.rgba(PaperPalette.pewter.r, PaperPalette.pewter.g, PaperPalette.pewter.b, 0.6)
                    }

                    // Photo pane
                    Item {
                        anchors.fill: parent
                        visible: sheet.photoMode
                        Controls.BusyIndicator {
                            objectName: "liftingIndicator"
                            anchors.centerIn: parent
                            running: visible
                            visible: sheet.model !== null && sheet.model.isLifting
                            palette.dark: PaperPalette.deepTeal
                        }
                        Image {
                            id: liftedImage
                            objectName: "liftedImage"
                            anchors.fill: parent
                            anchors.leftMargin: 26
                            anchors.rightMargin: 26
                            anchors.topMargin: 16
                            anchors.bottomMargin: 44
                            visible: sheet.model !== null && !sheet.model.isLifting && status === Image.Ready
                            source: sheet.model && sheet.model.hasLifted
                                    ? SignatureCards.liftedSource(sheet.model.liftedKey, sheet.model.liftedVersion) : ""
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            smooth: true
                            mipmap: true
                        }
                        Column {
                            objectName: "photoPrompt"
                            anchors.centerIn: parent
                            width: parent.width
                            spacing: 10
                            visible: sheet.model !== null && !sheet.model.isLifting && liftedImage.status !== Image.Ready
                            SymbolIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: "camera.viewfinder"
                                size: 26
                                color: PaperPalette.pewter
                            }
                            Text {
                                x: 40
                                width: parent.width - 80
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                text: Theme.localized("Photograph your signature on white paper",
                                                      "Photograph your signature on white paper")
                                color: PaperPalette.steel
                                font.pixelSize: 12
                            }
                            Controls.AbstractButton {
                                objectName: "choosePhotoButton"
                                anchors.horizontalCenter: parent.horizontalCenter
                                implicitWidth: chooseText.implicitWidth + 8
                                implicitHeight: 28
                                onClicked: sheet.choosePhoto()
                                contentItem: Text {
                                    id: chooseText
                                    text: Theme.localized("Choose a photo", "Choose a photo")
                                    color: PaperPalette.deepTeal
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                        }
                    }

                    // The signing line lets every touch through to the canvas.
                    Row {
                        x: 22
                        width: parent.width - 44
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 34
                        spacing: 8
                        Text {
                            id: cross
                            text: "✗"
                            // steel: 3:1 and more on the white pad
                            color: PaperPalette.steel
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                        Rectangle {
                            anchors.verticalCenter: cross.verticalCenter
                            width: parent.width - cross.width - 8
                            height: 1
                            color: PaperPalette.haze
                        }
                    }
                }
            }

            // Mode controls
            Column {
                x: 22
                width: parent.width - 44
                topPadding: 14
                spacing: 12

                // Draw: the inks, then Undo and Clear at the trailing end.
                Item {
                    visible: sheet.drawMode
                    width: parent.width
                    height: 30
                    InkDots { anchors.verticalCenter: parent.verticalCenter; model: sheet.model }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 16
                        SheetTextButton {
                            objectName: "undoButton"
                            title: Theme.localized("Undo", "Undo")
                            symbol: "arrow.uturn.backward"
                            enabled: sheet.model !== null && sheet.model.strokeCount > 0
                            onClicked: sheet.model.undoLastStroke()
                        }
                        SheetTextButton {
                            objectName: "clearButton"
                            title: Theme.localized("Clear", "Clear")
                            symbol: "eraser"
                            enabled: sheet.model !== null && sheet.model.strokeCount > 0
                            onClicked: sheet.model.clearDrawing()
                        }
                    }
                }

                // Type: the name, the script faces, the inks.
                Rectangle {
                    visible: sheet.typeMode
                    width: parent.width
                    height: 46
                    radius: 10
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.lineStrong
                    TextInput {
                        id: nameField
                        objectName: "nameField"
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        verticalAlignment: TextInput.AlignVCenter
                        font.pixelSize: 15
                        color: Theme.text
                        selectionColor: Theme.accent
                        selectedTextColor: Theme.onAccent
                        clip: true
                        text: sheet.model ? sheet.model.typed : ""
                        onTextEdited: if (sheet.model) sheet.model.typed = text
                        Text {
                            anchors.fill: parent
                            verticalAlignment: Text.AlignVCenter
                            visible: nameField.text.length === 0
                            text: Theme.localized("Your name", "Your name")
                            color: Theme.textTertiary
                            font.pixelSize: 15
                        }
                    }
                }
                ListView {
                    id: fontChips
                    objectName: "fontChips"
                    visible: sheet.typeMode && sheet.model !== null && !sheet.model.typedIsArabic
                    width: parent.width
                    height: visible ? 40 : 0
                    orientation: ListView.Horizontal
                    spacing: 8
                    clip: true
                    // The installed faces are asked for whenever the chips show.
                    onVisibleChanged: if (visible && sheet.model) sheet.model.refreshScriptFonts()
                    model: sheet.model ? sheet.model.scriptFonts : []
                    delegate: Controls.AbstractButton {
                        id: fontChip
                        required property var modelData
                        readonly property bool current: sheet.model.script === modelData.name
                        objectName: "fontChip-" + modelData.name
                        width: 58
                        height: 40
                        onClicked: sheet.model.script = modelData.name
                        background: Rectangle {
                            radius: 9
                            color: fontChip.current ? Theme.accent : Theme.surface
                            border.width: 1
                            border.color: Theme.lineStrong
                        }
                        contentItem: Text {
                            text: "Aa"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.family: fontChip.modelData.family
                            font.weight: fontChip.modelData.weight
                            font.italic: fontChip.modelData.italic
                            font.pixelSize: 21
                            color: fontChip.current ? Theme.onAccent : Theme.text
                        }
                    }
                }
                InkDots { visible: sheet.typeMode; model: sheet.model }

                // Photo: the inks, and another photo once one is lifted.
                Item {
                    visible: sheet.photoMode
                    width: parent.width
                    height: 30
                    InkDots { anchors.verticalCenter: parent.verticalCenter; model: sheet.model }
                    SheetTextButton {
                        objectName: "chooseAnotherButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: sheet.model !== null && sheet.model.hasLifted
                        title: Theme.localized("Choose another", "Choose another")
                        onClicked: sheet.choosePhoto()
                    }
                }
            }
        }
    }

    // Bottom bar
    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: barColumn.implicitHeight + 22
        color: Qt.rgba(Theme.canvas.r, Theme.canvas.g, Theme.canvas.b, 0.98)
        DashedRule { width: parent.width; anchors.top: parent.top; strokeColor: Theme.lineStrong }
        Column {
            id: barColumn
            x: 22
            y: 12
            width: parent.width - 44
            spacing: 10
            Item {
                width: parent.width
                height: keepSwitch.implicitHeight
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.localized("Keep this signature for next time", "Keep this signature for next time")
                    color: Theme.textSecondary
                    font.pixelSize: 13
                }
                AccentSwitch {
                    id: keepSwitch
                    objectName: "keepSwitch"
                    anchors.right: parent.right
                    checked: sheet.model !== null && sheet.model.keepsIt
                    onToggled: if (sheet.model) sheet.model.keepsIt = checked
                    indicator: Rectangle {
                        implicitWidth: 46
                        implicitHeight: 28
                        radius: 14
                        color: keepSwitch.checked ? Theme.accent : Theme.lineStrong
                        Rectangle {
                            x: keepSwitch.checked ? parent.width - width - 2 : 2
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            radius: 12
                            color: "white"
                        }
                    }
                }
            }
            Controls.AbstractButton {
                objectName: "useButton"
                width: parent.width
                height: useRow.implicitHeight + 30
                enabled: sheet.model !== null && sheet.model.hasSignature
                opacity: enabled ? 1 : 0.4
                onClicked: sheet.model.useSignature()
                // The ink button: the text colour as its fill, in either appearance.
                background: Rectangle { radius: 12; color: Theme.text }
                contentItem: Item {
                    Row {
                        id: useRow
                        anchors.centerIn: parent
                        spacing: 8
                        Text {
                            text: Theme.localized("Use this signature", "Use this signature")
                            color: Theme.canvas
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        SymbolIcon {
                            name: "arrow.right"
                            size: 13
                            color: Theme.canvas
                            mirrorsInRightToLeft: true
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }

    FileDialog {
        id: photoChooser
        title: Theme.localized("Choose a photo", "Choose a photo")
        nameFilters: [Theme.localized("Photos", "Photos") + " (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"]
        currentFolder: sheet.model ? sheet.model.picturesFolder : ""
        onAccepted: if (sheet.model) sheet.model.choosePhoto(selectedFile.toString())
    }
}
