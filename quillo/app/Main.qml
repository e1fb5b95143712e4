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

    AppRoot {
        anchors.fill: parent
        shell: window.shell
    }
}
