import QtQuick
import QtQuick.Window
import Quillo.Design

// The app's single window. Its size comes from C++ (a phone screen in
// points); the root fills it.
Window {
    id: window

    // The window's models (AppShell); the root shows nothing without them.
    property QtObject shell: null

    title: "Quillo"
    color: Theme.canvas

    // The standard controls (menus, dialogs, their labels, fields and
    // buttons) take the app's colours in both appearances. Their lists draw
    // the current row (the file chooser's, a combo box's) as a ground barely
    // tinted with the highlight and write it in highlightedText, so that is
    // the text colour: the colour on the accent would vanish there.
    palette.window: Theme.panel
    palette.windowText: Theme.text
    palette.base: Theme.panel
    palette.alternateBase: Theme.fill
    palette.text: Theme.text
    palette.button: Theme.fill
    palette.buttonText: Theme.text
    palette.brightText: Theme.onAccent
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.text
    palette.placeholderText: Theme.textTertiary
    palette.toolTipBase: Theme.panel
    palette.toolTipText: Theme.text
    palette.light: Theme.raised
    palette.midlight: Theme.fill
    palette.mid: Theme.lineStrong
    palette.dark: Theme.textTertiary
    palette.shadow: Theme.hairline
    palette.link: Theme.accent

    AppRoot {
        anchors.fill: parent
        shell: window.shell
    }

    // Files dropped from the file manager go into the library through the
    // Inbox and open in the viewer, as `quillo FILE` opens them.
    DropArea {
        objectName: "fileDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: function(drop) {
            if (window.shell && drop.hasUrls && window.shell.openDroppedFiles(drop.urls))
                drop.acceptProposedAction()
        }
    }
}
