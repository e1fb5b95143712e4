import QtQuick
import Quillo.Design

// Everything the app shows lives under this item; the window only frames it.
Item {
    id: appRoot

    property QtObject shell: null

    Loader {
        anchors.fill: parent
        active: appRoot.shell !== null
        sourceComponent: RootTabView {
            shell: appRoot.shell
        }
    }
}
