import QtQuick
import QtQuick.Window

// The app's single window. Its size comes from C++ (a phone screen in
// points); the root fills it.
Window {
    title: "Quillo"
    color: "white"

    AppRoot {
        anchors.fill: parent
    }
}
