import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Storage
import Quillo.Share
import Quillo.EditorScreen

// The share screen: what a browser needs to pair, then the jobs waiting on
// the phone, the public Wi-Fi warning, the documents offered and the files
// received. The model starts its server when this appears and stops it when
// this goes away.
Rectangle {
    id: view

    required property QtObject screen

    signal closed()

    objectName: "networkShareScreen"
    color: Theme.background
    Component.onCompleted: screen.appear()
    Component.onDestruction: screen.disappear()

    Item {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        Text {
            anchors.centerIn: parent
            text: Theme.localized("Share on Network", "Share on Network")
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.ink
        }
        Controls.AbstractButton {
            objectName: "doneButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: doneText.implicitWidth + 8
            implicitHeight: 32
            Accessible.name: doneText.text
            onClicked: view.closed()
            contentItem: Text {
                id: doneText
                text: Theme.localized("Done", "Done")
                color: Theme.accent
                font.pixelSize: 17
                font.weight: Font.DemiBold
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Flickable {
        id: scroller
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: content.implicitHeight + 40
        clip: true
        Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AsNeeded }

        Column {
            id: content
            x: 20
            y: 20
            width: scroller.width - 40
            spacing: 24

            // Idle shows as starting does.
            Row {
                visible: view.screen.state === NetworkShareScreen.Starting
                spacing: 10
                Controls.BusyIndicator {
                    width: 22
                    height: 22
                    running: parent.visible
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.localized("Starting…", "Starting…")
                    font.pixelSize: 15 * Theme.textScale.body
                    color: Theme.secondaryInk
                }
            }

            CardSurface {
                objectName: "failureCard"
                visible: view.screen.state === NetworkShareScreen.Failed
                width: content.width
                implicitHeight: failure.implicitHeight + 32
                Column {
                    id: failure
                    width: parent.width
                    spacing: 10
                    Text {
                        width: parent.width
                        text: Theme.localized("Cannot share right now", "Cannot share right now")
                        font.pixelSize: 15 * Theme.textScale.body
                        font.weight: Font.DemiBold
                        color: Theme.ink
                        wrapMode: Text.Wrap
                    }
                    Text {
                        width: parent.width
                        text: view.screen.failureMessage
                        font.pixelSize: 13 * Theme.textScale.footnote
                        color: Theme.secondaryInk
                        wrapMode: Text.Wrap
                    }
                    Controls.AbstractButton {
                        objectName: "tryAgainButton"
                        topPadding: 2
                        implicitWidth: retryText.implicitWidth
                        implicitHeight: retryText.implicitHeight + 2
                        Accessible.name: retryText.text
                        onClicked: view.screen.retry()
                        contentItem: Text {
                            id: retryText
                            text: Theme.localized("Try again", "Try again")
                            font.pixelSize: 15 * Theme.textScale.body
                            font.weight: Font.DemiBold
                            color: Theme.accent
                        }
                    }
                }
            }

            // --- running ---

            CardSurface {
                objectName: "pairingCard"
                visible: view.screen.state === NetworkShareScreen.Running && !view.screen.isPaired
                width: content.width
                implicitHeight: pairing.implicitHeight + 32
                Column {
                    id: pairing
                    width: parent.width
                    spacing: 16

                    Rectangle {
                        readonly property string source: ShareQRCodes.source(view.screen.qrText)
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: source.length > 0
                        width: 224
                        height: 224
                        radius: 12
                        color: "white"
                        Image {
                            objectName: "pairingQRCode"
                            anchors.centerIn: parent
                            width: 200
                            height: 200
                            source: parent.source
                            smooth: false  // hard module edges
                            mipmap: false
                            cache: false
                            Accessible.role: Accessible.Graphic
                            Accessible.name: Theme.localized("Pairing QR code", "Pairing QR code")
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 6
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: Theme.localized("On the other device, open", "On the other device, open")
                            font.pixelSize: 13 * Theme.textScale.footnote
                            color: Theme.secondaryInk
                        }
                        SelectableText {
                            objectName: "displayAddress"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: view.screen.displayURL
                            font.pixelSize: 15 * Theme.textScale.body
                            font.weight: Font.DemiBold
                            color: Theme.accent
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: view.screen.localNetworkURL.length > 0
                            topPadding: 4
                            text: Theme.localized("networkShare.localNetworkNote", "or, on a device that finds .local names")
                            font.pixelSize: 12 * Theme.textScale.caption1
                            color: Theme.tertiaryInk
                        }
                        SelectableText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: view.screen.localNetworkURL.length > 0
                            text: view.screen.localNetworkURL
                            font.pixelSize: 13 * Theme.textScale.footnote
                            font.weight: Font.DemiBold
                            color: Theme.accent
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 8
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: Theme.localized("AND ENTER", "AND ENTER")
                            font.pixelSize: 11 * Theme.textScale.caption2
                            font.weight: Font.Bold
                            font.letterSpacing: 1
                            color: Theme.tertiaryInk
                        }
                        SelectableText {
                            objectName: "pairingCode"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: !view.screen.isLocked
                            text: view.screen.groupedCode
                            font.pixelSize: 34
                            font.weight: Font.Bold
                            font.family: "monospace"
                            color: Theme.ink
                            Accessible.name: view.screen.spokenCode
                        }
                    }

                    // After too many wrong codes the code is dead: said so, with a way on.
                    Column {
                        objectName: "lockedHint"
                        visible: view.screen.isLocked
                        width: parent.width
                        spacing: 10
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: Theme.localized("networkShare.lockedNote",
                                                  "Too many wrong codes were typed on the other device, so this code no longer works.")
                            font.pixelSize: 13 * Theme.textScale.footnote
                            color: Theme.danger
                        }
                        Controls.AbstractButton {
                            objectName: "newCodeButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            implicitWidth: newCodeText.implicitWidth + 8
                            implicitHeight: newCodeText.implicitHeight + 8
                            Accessible.name: newCodeText.text
                            onClicked: view.screen.disconnect()
                            contentItem: Text {
                                id: newCodeText
                                text: Theme.localized("New Code", "New Code")
                                font.pixelSize: 15 * Theme.textScale.body
                                font.weight: Font.DemiBold
                                color: Theme.accent
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }

                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: Theme.localized("networkShare.wifiSameNetworkNote",
                                              "Both devices must be on the same Wi-Fi. The code changes every time you open this screen and stops working when you close it.")
                        font.pixelSize: 12 * Theme.textScale.caption1
                        color: Theme.tertiaryInk
                    }
                }
            }

            CardSurface {
                objectName: "connectedCard"
                visible: view.screen.state === NetworkShareScreen.Running && view.screen.isPaired
                width: content.width
                implicitHeight: connected.implicitHeight + 32
                Item {
                    id: connected
                    width: parent.width
                    implicitHeight: Math.max(connectedTexts.implicitHeight, disconnectButton.implicitHeight)
                    Rectangle {
                        id: dot
                        anchors.verticalCenter: parent.verticalCenter
                        width: 9
                        height: 9
                        radius: 4.5
                        color: Theme.success
                    }
                    Column {
                        id: connectedTexts
                        anchors.left: dot.right
                        anchors.leftMargin: 12
                        anchors.right: disconnectButton.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: Theme.localized("A device is connected", "A device is connected")
                            font.pixelSize: 15 * Theme.textScale.body
                            font.weight: Font.DemiBold
                            color: Theme.ink
                            wrapMode: Text.Wrap
                        }
                        Text {
                            width: parent.width
                            text: Theme.localized("It can see only what you choose below.",
                                                  "It can see only what you choose below.")
                            font.pixelSize: 12 * Theme.textScale.caption1
                            color: Theme.tertiaryInk
                            wrapMode: Text.Wrap
                        }
                    }
                    Controls.AbstractButton {
                        id: disconnectButton
                        objectName: "disconnectButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: disconnectText.implicitWidth
                        implicitHeight: disconnectText.implicitHeight + 8
                        Accessible.name: disconnectText.text
                        onClicked: view.screen.disconnect()
                        contentItem: Text {
                            id: disconnectText
                            text: Theme.localized("Disconnect", "Disconnect")
                            font.pixelSize: 13 * Theme.textScale.footnote
                            font.weight: Font.DemiBold
                            color: Theme.danger
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }

            Column {
                objectName: "waitingJobs"
                visible: view.screen.state === NetworkShareScreen.Running && view.screen.hasWaitingJobs
                width: content.width
                spacing: 10
                SectionLabel {
                    label: Theme.localized("networkShare.askedForFromOtherDevice", "Asked for from the other device")
                }
                Repeater {
                    model: view.screen.waitingJobs
                    ShareJobCard {
                        width: content.width
                        onOpen: function (jobID) { view.screen.openJob(jobID) }
                        onSendBack: function (jobID) { view.screen.sendBackJob(jobID) }
                        onDecline: function (jobID) { view.screen.declineJob(jobID) }
                    }
                }
            }

            Rectangle {
                objectName: "publicWifiWarning"
                visible: view.screen.state === NetworkShareScreen.Running
                width: content.width
                implicitHeight: warning.implicitHeight + 32
                radius: 20
                color: Qt.alpha(Theme.warning, 0.10)
                border.width: 1
                border.color: Qt.alpha(Theme.warning, 0.28)
                Accessible.role: Accessible.StaticText
                Accessible.name: warningTitle.text + ". " + warningText.text
                Item {
                    id: warning
                    x: 16
                    y: 16
                    width: parent.width - 32
                    implicitHeight: Math.max(30, warningTexts.implicitHeight)
                    Rectangle {
                        id: warningBadge
                        width: 30
                        height: 30
                        radius: 8
                        color: Qt.alpha(Theme.warning, 0.14)
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: "exclamationmark.shield.fill"
                            size: 15
                            color: Theme.warning
                        }
                    }
                    Column {
                        id: warningTexts
                        anchors.left: warningBadge.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        spacing: 3
                        Text {
                            id: warningTitle
                            width: parent.width
                            text: Theme.localized("Careful on public Wi-Fi", "Careful on public Wi-Fi")
                            font.pixelSize: 13 * Theme.textScale.footnote
                            font.weight: Font.DemiBold
                            color: Theme.ink
                            wrapMode: Text.Wrap
                        }
                        Text {
                            id: warningText
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: Theme.localized("networkShare.publicWifiWarning",
                                                  "The code stops other people opening your documents, but what you send is not encrypted — on a café, hotel or airport network someone watching that network could read it as it goes past. On Wi-Fi you trust, or your own hotspot, that is not a concern.")
                            font.pixelSize: 12 * Theme.textScale.caption1
                            color: Theme.secondaryInk
                        }
                    }
                }
            }

            Column {
                objectName: "sharingSection"
                visible: view.screen.state === NetworkShareScreen.Running
                width: content.width
                spacing: 10
                ShareSectionHeader {
                    label: Theme.localized("networkShare.sharingSectionTitle", "Sharing")
                    action: Theme.localized("Choose", "Choose")
                    onTriggered: view.screen.showsPicker = true
                }
                ShareEmptyCard {
                    visible: !view.screen.hasOffered
                    width: content.width
                    text: Theme.localized("Nothing yet. Choose the documents this device should offer.",
                                          "Nothing yet. Choose the documents this device should offer.")
                }
                ShareRowsPanel {
                    id: offeredPanel
                    visible: view.screen.hasOffered
                    width: content.width
                    model: view.screen.offered
                    delegate: Item {
                        required property int index
                        required property string relativePath
                        required property string name
                        required property string detail
                        width: content.width
                        implicitHeight: 64
                        DocumentThumbnail {
                            id: thumbnail
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 34
                            height: 44
                            relativePath: parent.relativePath
                            size: "list"
                            cornerRadius: 8
                        }
                        ShareRowSeparator {
                            index: parent.index
                            count: offeredPanel.count
                            indent: 60
                        }
                        Column {
                            anchors.left: thumbnail.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                width: parent.width
                                text: name
                                elide: Text.ElideRight
                                font.pixelSize: 15 * Theme.textScale.body
                                color: Theme.ink
                            }
                            Text {
                                width: parent.width
                                text: detail
                                elide: Text.ElideRight
                                font.pixelSize: 12 * Theme.textScale.caption1
                                color: Theme.tertiaryInk
                            }
                        }
                    }
                }
            }

            Column {
                objectName: "receivedSection"
                visible: view.screen.state === NetworkShareScreen.Running
                width: content.width
                spacing: 10
                // What arrived is in the library already: listed, nothing left to save.
                ShareSectionHeader {
                    label: Theme.localized("networkShare.receivedSectionTitle", "Received")
                }
                ShareEmptyCard {
                    visible: !view.screen.hasReceived
                    width: content.width
                    text: Theme.localized("Anything sent from the other device shows up here.",
                                          "Anything sent from the other device shows up here.")
                }
                ShareRowsPanel {
                    id: receivedPanel
                    visible: view.screen.hasReceived
                    width: content.width
                    model: view.screen.received
                    delegate: Item {
                        required property int index
                        required property string name
                        required property string size
                        width: content.width
                        implicitHeight: 44
                        SymbolIcon {
                            id: arrival
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            name: "arrow.down.circle.fill"
                            size: 14
                            color: Theme.success
                        }
                        Text {
                            anchors.left: arrival.right
                            anchors.leftMargin: 12
                            anchors.right: sizeText.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.name
                            elide: Text.ElideRight
                            font.pixelSize: 15 * Theme.textScale.body
                            color: Theme.ink
                        }
                        Text {
                            id: sizeText
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.size
                            font.pixelSize: 12 * Theme.textScale.caption1
                            color: Theme.tertiaryInk
                        }
                        ShareRowSeparator {
                            index: parent.index
                            count: receivedPanel.count
                            indent: 46
                        }
                    }
                }
            }
        }
    }

    // The chooser, a new one for each presentation.
    Loader {
        anchors.fill: parent
        active: view.screen.showsPicker
        sourceComponent: NetworkSharePickerView {
            picker: view.screen.makePicker()
            onCancelled: view.screen.showsPicker = false
        }
    }

    // The editor over a phone job's document, a new screen each time.
    Loader {
        id: editorCover
        anchors.fill: parent
        active: view.screen.showsEditor
        sourceComponent: DocumentEditorScreenView {
            objectName: "shareEditor"
            screen: view.screen.makeEditorScreen()
            onClosed: view.screen.editorClosed()
        }
    }

    ShareAlert {
        anchors.fill: parent
        visible: view.screen.showsSendBack
        title: Theme.localized("Send it back?", "Send it back?")
        message: view.screen.sendBackMessage
        cancelText: Theme.localized("Not yet", "Not yet")
        confirmText: Theme.localized("Send back", "Send back")
        onCancelled: view.screen.dismissSendBack()
        onConfirmed: view.screen.confirmSendBack()
    }
}
