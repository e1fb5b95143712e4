import QtQuick
import Quillo.EditorScreen

// The document editor as the library's viewer opens it: a new editor over the
// viewer's document for each visit, made by the viewer, which reloads its
// pages once the editor closes. A rename reaches the viewer through the
// editor the viewer made.
Item {
    id: cover

    property var document: ({})
    property QtObject viewer: null
    readonly property QtObject editor: viewer ? viewer.makeEditor() : null

    signal closed()
    // Part of the viewer's editor contract; this editor tells the viewer of a
    // new record itself, so it never sends it.
    signal documentReplaced(var document)

    objectName: "viewerEditor"

    Loader {
        anchors.fill: parent
        active: cover.editor !== null
        sourceComponent: DocumentEditorScreenView {
            screen: cover.editor
            onClosed: cover.closed()
        }
    }
}
