import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Flows

// One kind's flow, and nothing around it but the presentation's Close.
Item {
    id: hostView

    property QtObject host: null

    signal closed()

    Loader {
        anchors.fill: parent
        active: hostView.host !== null && hostView.host.screen === ToolFlowHost.Compress
        sourceComponent: CompressFlowView {
            compress: hostView.host.compress
            onClosed: hostView.closed()
        }
    }
    // A flow of this module, by its view's file in this module.
    Loader {
        id: own
        anchors.fill: parent
        active: hostView.host !== null && hostView.host.screen === ToolFlowHost.OwnFlow
        Component.onCompleted: if (active)
            setSource(hostView.host.view, {"model": hostView.host.flow})
        Connections {
            target: own.item
            ignoreUnknownSignals: true
            function onClosed() { hostView.closed() }
        }
    }
    // A flow of an area above this one, by the view it registered.
    Loader {
        id: registered
        anchors.fill: parent
        active: hostView.host !== null && hostView.host.screen === ToolFlowHost.RegisteredFlow
        Component.onCompleted: if (active)
            setSource(hostView.host.view, {"flow": hostView.host.flow})
        Connections {
            target: registered.item
            ignoreUnknownSignals: true
            function onClosed() { hostView.closed() }
        }
    }
    Loader {
        anchors.fill: parent
        active: hostView.host !== null && hostView.host.screen === ToolFlowHost.Placeholder
        sourceComponent: Item {
            FlowPlaceholder { anchors.fill: parent; host: hostView.host }
            Controls.AbstractButton {
                objectName: "closeButton"
                x: 16
                y: 8
                implicitWidth: closeText.implicitWidth + 8
                implicitHeight: 32
                onClicked: hostView.closed()
                contentItem: Text {
                    id: closeText
                    text: Theme.localized("Close", "Close")
                    color: Theme.accent
                    font.pixelSize: 17
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
