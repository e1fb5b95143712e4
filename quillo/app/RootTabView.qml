import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo
import Quillo.Camera
import Quillo.Design
import Quillo.Library
import Quillo.Record
import Quillo.Settings

// The root of the window: the five tabs, the tool routes around them, the
// first-run introduction over everything and the router's message alert.
// Its logic is `shell.root` (tab selection, launch duties, links).
Rectangle {
    id: rootView

    required property QtObject shell
    readonly property QtObject root: shell.root
    readonly property QtObject router: shell.router
    readonly property var tabs: [
        { key: RootTabController.Home, name: "home", title: Theme.localized("tab.home", "Home"), symbol: "house" },
        { key: RootTabController.Files, name: "files", title: Theme.localized("tab.files", "Files"), symbol: "folder" },
        { key: RootTabController.Tools, name: "tools", title: Theme.localized("tab.tools", "Tools"), symbol: "square.grid.2x2" },
        { key: RootTabController.Me, name: "me", title: Theme.localized("tab.me", "Me"), symbol: "person.crop.circle" }
    ]

    color: Theme.canvas

    // A tab's screen is made the first time the tab is selected and kept from
    // then on, so that a start pays only for the tab it shows.
    component TabLoader: Loader {
        required property int key
        readonly property bool selected: rootView.root.selection === key
        // The screen asks for the whole window (the viewer over a tab).
        readonly property bool hidesTabBar: item !== null && item.hidesTabBar === true
        // Set, not bound: once made, the screen stays.
        active: false
        onSelectedChanged: if (selected) active = true
        Component.onCompleted: if (selected) active = true
    }

    StackLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: tabBar.visible ? tabBar.top : parent.bottom
        // The tabs below stand in the order of the controller's `Tab` values.
        currentIndex: rootView.root.selection

        TabLoader {
            key: RootTabController.Home
            sourceComponent: HomeScreen {
                environment: rootView.shell.library
                onOpenTools: rootView.root.selection = RootTabController.Tools
                onOpenFiles: rootView.root.selection = RootTabController.Files
                onOpenSearch: rootView.root.showsSearch = true
            }
        }
        TabLoader {
            key: RootTabController.Files
            sourceComponent: LibraryScreen {
                environment: rootView.shell.library
            }
        }
        TabLoader {
            key: RootTabController.Tools
            sourceComponent: ToolsScreen {
                objectName: "toolsScreen"
                model: rootView.shell.tools
                onOpenSearch: rootView.root.showsSearch = true
            }
        }
        TabLoader {
            key: RootTabController.Me
            sourceComponent: SettingsScreen {
                objectName: "meTab"
                environment: rootView.shell
            }
        }
        // The live camera inside the tab, running while the tab is selected
        // and the window is not in the background; its close action goes back
        // to the tab that was left. The tab bar is hidden meanwhile.
        TabLoader {
            key: RootTabController.Scan
            sourceComponent: CameraScreen {
                objectName: "scanTab"
                model: rootView.shell.makeCameraScreen("scan", true)
                active: rootView.root.selection === RootTabController.Scan && !rootView.root.isInBackground
                Accessible.name: Theme.localized("Scan a document", "Scan a document")
            }
        }
    }

    // The four content tabs, and the Scan tab set apart at the trailing end.
    Rectangle {
        id: tabBar
        objectName: "tabBar"
        // Hidden under the scan tab and while a tab shows the document viewer.
        visible: rootView.root.selection !== RootTabController.Scan && !(content.children[content.currentIndex]
                                                         && content.children[content.currentIndex].hidesTabBar)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 84
        color: Theme.bar

        Rectangle {
            anchors.top: parent.top
            width: parent.width
            height: 1
            color: Theme.hairline
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 16
            anchors.bottomMargin: 22
            spacing: 4

            Repeater {
                model: rootView.tabs
                delegate: Controls.AbstractButton {
                    id: tabButton
                    required property var modelData
                    readonly property bool selected: rootView.root.selection === modelData.key
                    objectName: "tab-" + modelData.name
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Accessible.name: modelData.title
                    onClicked: rootView.root.selection = modelData.key
                    contentItem: Column {
                        spacing: 3
                        topPadding: 8
                        SymbolIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: tabButton.modelData.symbol
                            size: 24
                            color: tabButton.selected ? Theme.accent : Theme.textTertiary
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tabButton.modelData.title
                            font.pixelSize: 10
                            font.weight: Font.Medium
                            color: tabButton.selected ? Theme.accent : Theme.textTertiary
                        }
                    }
                }
            }

            // The Scan tab: its icon keeps the accent of the current scheme.
            Controls.AbstractButton {
                objectName: "tab-scan"
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                Layout.alignment: Qt.AlignVCenter
                Accessible.name: Theme.localized("tab.scan", "Scan")
                onClicked: rootView.root.selection = RootTabController.Scan
                contentItem: Rectangle {
                    radius: width / 2
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.hairline
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "doc.viewfinder"
                        size: 25
                        color: Theme.accent
                    }
                }
            }
        }
    }

    // The full-screen search, over the tabs, each time with an empty query.
    Loader {
        objectName: "searchCover"
        anchors.fill: parent
        active: rootView.root.showsSearch
        sourceComponent: SearchScreen {
            model: rootView.shell.library.makeSearchScreen("")
            onDismissed: rootView.root.showsSearch = false
        }
    }

    RoutePresenter {
        anchors.fill: parent
        shell: rootView.shell
    }

    // A newly earned stamp, over every tab.
    StampBanner {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 10
        record: rootView.shell.record
    }

    // The router's message: "Not yet", the text, and OK to clear it.
    Controls.Dialog {
        id: messageAlert
        objectName: "messageAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        visible: rootView.router.hasMessage
        title: Theme.localized("Not yet", "Not yet")
        Controls.Label {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: rootView.router.message
        }
        standardButtons: Controls.Dialog.Ok
        onClosed: rootView.router.clearMessage()
    }

    // A dialog that could not be shown (DialogPresenter): the reason, and OK.
    Controls.Dialog {
        objectName: "dialogProblemAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        visible: DialogPresenter.problem !== ""
        title: Theme.localized("dialog.unavailable.title", "Cannot open")
        Controls.Label {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: DialogPresenter.problem
        }
        standardButtons: Controls.Dialog.Ok
        onClosed: DialogPresenter.clearProblem()
    }

    // The first run: the introduction covers the app until it is finished
    // or dismissed.
    Loader {
        objectName: "onboarding"
        anchors.fill: parent
        active: !rootView.root.onboardingSeen
        sourceComponent: OnboardingScreen {
            onFinished: rootView.root.onboardingSeen = true
        }
    }
}
