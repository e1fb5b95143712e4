import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Viewer

// The Files tab: the library root on a navigation stack of its own, onto
// which folders (each another library page) and the viewer are pushed.
Controls.StackView {
    id: stack

    required property QtObject environment
    // The viewer fills the window: the tab bar hides while it shows.
    readonly property bool hidesTabBar: currentItem !== null && currentItem.objectName === "documentViewer"

    objectName: "libraryScreen"
    // The stack's child: it goes with the stack, as the pages pushed onto it do.
    initialItem: pageComponent.createObject(stack, { model: environment.makeLibraryScreen("", "") })

    function openFolder(folder) {
        const guarded = (currentItem && currentItem.guarded === true) || folder.isLocked === true
                        || folder.isVault === true
        push(pageComponent, { model: environment.makeLibraryScreen(folder.relativePath, ""), guarded: guarded })
    }

    // When the app lock comes back, every page of a locked folder closes,
    // with whatever was opened from it.
    Connections {
        target: stack.environment.appLock
        function onIsUnlockedChanged() {
            if (stack.environment.appLock.isUnlocked)
                return
            for (let i = 1; i < stack.depth; ++i) {
                const page = stack.get(i, Controls.StackView.ForceLoad)
                if (page && page.guarded === true) {
                    stack.pop(stack.get(i - 1), Controls.StackView.Immediate)
                    return
                }
            }
        }
    }

    Component {
        id: pageComponent
        LibraryFolderPage {
            // Inside a locked folder: shown only while the app lock is open.
            property bool guarded: false
            environment: stack.environment
            canGoBack: Controls.StackView.index > 0
            onFolderOpened: folder => stack.openFolder(folder)
            onDocumentOpened: (document, page) => stack.push(viewerComponent,
                                                              { document: document, openingPage: page })
            onBack: stack.pop()
            // Only in sight: a Files tab not selected shows nothing yet.
            Controls.StackView.onActivated: if (visible) model.appear()
            // Covered by the next page: out of sight.
            Controls.StackView.onDeactivated: model.disappear()
            // Coming back to the Files tab lists the library again; leaving
            // it takes the page out of sight.
            onVisibleChanged: {
                if (visible && Controls.StackView.status === Controls.StackView.Active)
                    model.appear()
                else if (!visible)
                    model.disappear()
            }
        }
    }
    Component {
        id: viewerComponent
        DocumentViewerScreen {
            property var document: ({})
            property int openingPage: -1
            model: stack.environment.makeDocumentViewer(document, openingPage)
            editorScreen: stack.environment.editorScreen
            onClosed: stack.pop()
        }
    }
}
