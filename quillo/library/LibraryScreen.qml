import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The Files tab: the library root on a navigation stack of its own, onto
// which folders (each another library page) and the viewer are pushed.
Controls.StackView {
    id: stack

    required property QtObject environment

    objectName: "libraryScreen"
    initialItem: pageComponent.createObject(null, { model: environment.makeLibraryScreen("", "") })

    function openFolder(folder) {
        push(pageComponent, { model: environment.makeLibraryScreen(folder.relativePath, "") })
    }

    Component {
        id: pageComponent
        LibraryFolderPage {
            environment: stack.environment
            canGoBack: Controls.StackView.index > 0
            onFolderOpened: folder => stack.openFolder(folder)
            onDocumentOpened: (document, page) => stack.push(viewerComponent,
                                                              { document: document, openingPage: page })
            onBack: stack.pop()
            Controls.StackView.onActivated: model.appear()
            // Coming back to the Files tab lists the library again.
            onVisibleChanged: if (visible && Controls.StackView.status === Controls.StackView.Active) model.appear()
        }
    }
    Component {
        id: viewerComponent
        DocumentViewerPlaceholder {
            onClosed: stack.pop()
        }
    }
}
