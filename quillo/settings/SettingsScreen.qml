import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Library

// The Me tab: preferences, the record, notifications and usage sharing,
// storage, about and connect, and the version line. The record screen is
// pushed onto its own stack; the privacy, widgets and support sheets cover it,
// made afresh each time.
Rectangle {
    id: screen

    // Makes the page's models: makeSettingsScreen(), makeRecordScreen(),
    // makeSupportSheet().
    required property QtObject environment
    property QtObject model: environment.makeSettingsScreen()
    property bool showsPrivacy: false
    property bool showsWidgets: false
    property bool showsSupport: false
    property bool showsLockedFolders: false
    readonly property bool hidesTabBar: stack.depth > 1 || showsLockedFolders || showsPrivacy || showsWidgets || showsSupport

    color: Theme.background
    Component.onCompleted: model.appeared()
    onVisibleChanged: if (visible) model.appeared()

    Controls.StackView {
        id: stack
        anchors.fill: parent
        initialItem: page
    }

    Component {
        id: recordScreen
        RecordScreen {
            model: screen.environment.makeRecordScreen()
            onBack: stack.pop()
        }
    }

    Component {
        id: page
        Item {
            Text {
                id: navTitle
                x: 20
                y: 10
                text: Theme.localized("Me", "Me")
                color: Theme.text
                font.pixelSize: Theme.scaled(28, "title1")
                font.weight: Font.Bold
            }
            Flickable {
                objectName: "settingsPage"
                anchors.fill: parent
                anchors.topMargin: navTitle.y + navTitle.height + 8
                contentHeight: sections.implicitHeight + 44
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Controls.ScrollBar.vertical: Controls.ScrollBar { }

                Column {
                    id: sections
                    x: 20
                    y: 4
                    width: parent.width - 40
                    spacing: 24

                    SettingsCard {
                        width: parent.width
                        title: Theme.localized("settings.appearance.title", "Appearance")
                        SettingsRow {
                            symbol: "circle.lefthalf.filled"
                            title: Theme.localized("Theme", "Theme")
                            Row {
                                spacing: 0
                                Repeater {
                                    model: ["system", "light", "dark"]
                                    delegate: Controls.AbstractButton {
                                        required property string modelData
                                        readonly property bool current: Theme.appearance === modelData
                                        objectName: "appearance-" + modelData
                                        implicitWidth: 62
                                        implicitHeight: 30
                                        onClicked: { screen.model.appearance = modelData; Theme.appearance = modelData }
                                        background: Rectangle {
                                            radius: 8
                                            color: parent.current ? Theme.accent : Theme.fill
                                        }
                                        contentItem: Text {
                                            text: Theme.appearanceTitle(parent.modelData)
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                            color: parent.current ? Theme.onAccent : Theme.text
                                            font.pixelSize: Theme.scaled(13, "footnote")
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                }
                            }
                        }
                    }

                    SettingsCard {
                        width: parent.width
                        title: Theme.localized("settings.scanning.title", "Scanning")
                        bottomPadding: 8
                        SettingsRow {
                            symbol: "wand.and.stars"
                            title: Theme.localized("Default look", "Default look")
                            ValueMenu {
                                title: screen.model.defaultFilterTitle
                                current: screen.model.defaultFilter
                                options: screen.model.defaultLookOptions
                                onChosen: (raw) => screen.model.defaultFilter = raw
                            }
                        }
                        SettingsRow {
                            divider: true
                            symbol: "bolt.badge.a"
                            title: Theme.localized("Capture", "Capture")
                            Row {
                                Repeater {
                                    model: [true, false]
                                    delegate: Controls.AbstractButton {
                                        required property bool modelData
                                        readonly property bool current: screen.model.startsAutoCapture === modelData
                                        implicitWidth: 68
                                        implicitHeight: 30
                                        onClicked: screen.model.startsAutoCapture = modelData
                                        background: Rectangle { radius: 8; color: parent.current ? Theme.accent : Theme.fill }
                                        contentItem: Text {
                                            text: parent.modelData ? Theme.localized("Auto", "Auto") : Theme.localized("Manual", "Manual")
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                            color: parent.current ? Theme.onAccent : Theme.text
                                            font.pixelSize: Theme.scaled(13, "footnote")
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                }
                            }
                        }
                        SettingsRow {
                            divider: true
                            symbol: "timer"
                            title: Theme.localized("Auto-capture patience", "Auto-capture patience")
                            subtitle: screen.model.patienceDetail
                            subtitleColor: Theme.textTertiary
                            ValueMenu {
                                title: screen.model.patienceTitle
                                current: screen.model.patience
                                options: screen.model.patienceOptions
                                onChosen: (raw) => screen.model.patience = raw
                            }
                        }
                        SettingsRow {
                            divider: true
                            verticalInset: 6
                            symbol: "hand.tap"
                            title: Theme.localized("settings.scanning.hapticFeedback", "Haptic feedback")
                            onClicked: screen.model.hapticsEnabled = !screen.model.hapticsEnabled
                            AccentSwitch {
                                checked: screen.model.hapticsEnabled
                                onToggled: screen.model.hapticsEnabled = checked
                            }
                        }
                    }

                    SettingsCard {
                        width: parent.width
                        title: Theme.localized("settings.record.title", "Your record")
                        SettingsRow {
                            objectName: "recordRow"
                            symbol: "rosette"
                            title: Theme.localized("Stamps and what you've saved", "Stamps and what you've saved")
                            subtitle: screen.model.recordSummary
                            mark: "chevron"
                            minimumHeight: 56
                            onClicked: stack.push(recordScreen)
                        }
                    }

                    SettingsCard {
                        width: parent.width
                        title: Theme.localized("settings.widgets.title", "Widgets")
                        SettingsRow {
                            objectName: "widgetsRow"
                            symbol: "square.grid.2x2"
                            title: Theme.localized("settings.widgets.howTo", "How to use widgets")
                            mark: "chevron"
                            verticalInset: 14
                            onClicked: screen.showsWidgets = true
                        }
                    }

                    SettingsCard {
                        width: parent.width
                        title: Theme.localized("settings.notificationsData.title", "Notifications & Data")
                        SettingsRow {
                            symbol: "bell"
                            title: Theme.localized("Notifications", "Notifications")
                            subtitle: screen.model.notificationStatusText
                            minimumHeight: 56
                            Controls.AbstractButton {
                                visible: screen.model.offersTurnOn
                                implicitWidth: turnOn.implicitWidth
                                implicitHeight: 30
                                onClicked: screen.model.turnOnNotifications()
                                contentItem: Text {
                                    id: turnOn
                                    text: Theme.localized("Turn on", "Turn on")
                                    color: Theme.accent
                                    font.pixelSize: Theme.scaled(13, "footnote")
                                    font.weight: Font.DemiBold
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                        }
                        Rectangle { x: 58; width: parent.width - 58; height: 1; color: Theme.separator }
                        SettingsRow {
                            symbol: "chart.bar"
                            title: Theme.localized("Help improve Quillo", "Help improve Quillo")
                            subtitle: Theme.localized("Which tools get used, and crash reports. Never your documents.",
                                                      "Which tools get used, and crash reports. Never your documents.")
                            minimumHeight: 56
                            AccentSwitch {
                                objectName: "usageSwitch"
                                checked: screen.model.sharesUsage
                                onToggled: screen.model.sharesUsage = checked
                            }
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 10
                        SectionLabel { label: Theme.localized("settings.storage.title", "Storage") }
                        CardSurface {
                            width: parent.width
                            Column {
                                width: parent.width
                                spacing: 14
                                RowLayout {
                                    width: parent.width
                                    Text {
                                        text: screen.model.documentBytesText
                                        color: Theme.text
                                        font.pixelSize: Theme.scaled(15, "body")
                                        font.weight: Font.DemiBold
                                    }
                                    Text {
                                        text: Theme.localized("in documents", "in documents")
                                        color: Theme.textTertiary
                                        font.pixelSize: Theme.scaled(13, "footnote")
                                    }
                                    Item { Layout.fillWidth: true }
                                    Text {
                                        visible: text !== ""
                                        text: screen.model.freeBytesText
                                        color: Theme.textTertiary
                                        font.pixelSize: Theme.scaled(13, "footnote")
                                    }
                                }
                                Rectangle {
                                    id: track
                                    width: parent.width
                                    height: 6
                                    radius: 3
                                    color: Theme.raised
                                    Rectangle {
                                        height: 6
                                        radius: 3
                                        width: screen.model.usageFillWidth(track.width)
                                        gradient: Gradient {
                                            orientation: Gradient.Horizontal
                                            GradientStop { position: 0; color: Theme.hues["rust"] }
                                            GradientStop { position: 1; color: Theme.hues["amber"] }
                                        }
                                    }
                                }
                                RowLayout {
                                    width: parent.width
                                    Text {
                                        text: screen.model.cacheBytesText
                                        color: Theme.textSecondary
                                        font.pixelSize: Theme.scaled(13, "footnote")
                                    }
                                    Item { Layout.fillWidth: true }
                                    Controls.AbstractButton {
                                        objectName: "clearPreviews"
                                        enabled: screen.model.canClear
                                        implicitWidth: clearText.implicitWidth
                                        implicitHeight: 24
                                        onClicked: screen.model.clearPreviews()
                                        contentItem: Text {
                                            id: clearText
                                            text: screen.model.isClearing ? Theme.localized("Clearing…", "Clearing…")
                                                                         : Theme.localized("Clear", "Clear")
                                            color: screen.model.canClear ? Theme.accent : Theme.textQuaternary
                                            font.pixelSize: Theme.scaled(13, "footnote")
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                }
                            }
                        }
                    }

                    SettingsCard {
                        width: parent.width
                        title: Theme.localized("settings.about.title", "About")
                        SettingsRow {
                            symbol: "star"
                            title: Theme.localized("settings.about.rate", "Rate Quillo")
                            mark: "chevron"
                            verticalInset: 14
                            onClicked: screen.model.rate()
                        }
                        SettingsRow {
                            divider: true
                            symbol: "square.and.arrow.up"
                            title: Theme.localized("Share Quillo", "Share Quillo")
                            mark: "chevron"
                            verticalInset: 14
                            onClicked: screen.model.shareApp()
                        }
                        SettingsRow {
                            objectName: "privacyRow"
                            divider: true
                            symbol: "hand.raised"
                            title: Theme.localized("settings.about.privacyData", "Privacy & Data")
                            mark: "chevron"
                            verticalInset: 14
                            onClicked: screen.showsPrivacy = true
                        }
                    }

                    SettingsCard {
                        width: parent.width
                        title: Theme.localized("settings.connect.title", "Connect")
                        SettingsRow {
                            objectName: "supportRow"
                            symbol: "bubble.left.and.text.bubble.right"
                            title: Theme.localized("settings.connect.support", "Contact support")
                            subtitle: Theme.localized("settings.connect.supportDetail",
                                                      "A person reads it · your device details come attached")
                            mark: "link"
                            verticalInset: 11
                            onClicked: screen.showsSupport = true
                        }
                        SettingsRow {
                            divider: true
                            symbol: "camera.aperture"
                            title: Theme.localized("settings.connect.instagram", "Instagram")
                            subtitle: screen.model.socialHandle
                            mark: "link"
                            verticalInset: 11
                            onClicked: screen.model.openSocialProfile()
                        }
                        SettingsRow {
                            divider: true
                            symbol: "globe"
                            title: Theme.localized("settings.connect.website", "Website")
                            subtitle: screen.model.websiteDomain
                            mark: "link"
                            verticalInset: 11
                            onClicked: screen.model.openWebsite()
                        }
                        SettingsRow {
                            divider: true
                            symbol: "lock.shield"
                            title: Theme.localized("settings.connect.privacyPolicy", "Privacy policy")
                            mark: "link"
                            verticalInset: 14
                            onClicked: screen.model.openPrivacyPolicy()
                        }
                        SettingsRow {
                            divider: true
                            symbol: "doc.text"
                            title: Theme.localized("settings.connect.terms", "Terms of use")
                            mark: "link"
                            verticalInset: 14
                            onClicked: screen.model.openTerms()
                        }
                    }

                    Text {
                        width: parent.width
                        topPadding: 4
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.model.versionLine
                        color: Theme.textQuaternary
                        font.pixelSize: Theme.scaled(12, "caption1")
                    }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: screen.showsPrivacy
        sourceComponent: PrivacySheet {
            onDone: screen.showsPrivacy = false
            onOpenLockedFolders: screen.showsLockedFolders = true
        }
    }
    Loader {
        anchors.fill: parent
        active: screen.showsWidgets
        sourceComponent: WidgetsGuideSheet { onDone: screen.showsWidgets = false }
    }
    Loader {
        anchors.fill: parent
        active: screen.showsSupport
        sourceComponent: SupportSheet {
            model: screen.environment.makeSupportSheet()
            onDone: screen.showsSupport = false
        }
    }
    // The locked folders, opened from the privacy statement.
    Loader {
        anchors.fill: parent
        active: screen.showsLockedFolders
        sourceComponent: SheetFrame {
            title: Theme.localized("Locked folders", "Locked folders")
            padding: 0
            onButtonClicked: screen.showsLockedFolders = false
            LockedFoldersScreen {
                width: parent.width
                height: screen.height - 48
                environment: screen.environment.library
            }
        }
    }
}
