import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Signature

// One saved signature in the strip: a tap uses it; a press-and-hold or a
// right-click offers "Delete". A file that is no picture leaves the card blank.
Rectangle {
    id: card

    required property string signatureId

    signal use()
    signal remove()

    objectName: "savedCard-" + signatureId
    width: 128
    height: 62
    radius: 10
    color: "white"
    border.width: 1
    border.color: PaperPalette.haze

    Image {
        anchors.fill: parent
        anchors.margins: 9
        source: SignatureCards.source(card.signatureId)
        fillMode: Image.PreserveAspectFit
        // A card's PNG is small: read at once, so the strip never shows
        // empty cards while they load.
        asynchronous: false
        smooth: true
        mipmap: true
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: card.use()
        onLongPressed: menu.popup()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    Controls.Menu {
        id: menu
        objectName: "cardMenu"
        Controls.MenuItem {
            objectName: "deleteItem"
            onTriggered: card.remove()
            contentItem: Row {
                spacing: 8
                SymbolIcon {
                    name: "trash"
                    size: 15
                    color: Theme.danger
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: Theme.localized("Delete", "Delete")
                    color: Theme.danger
                    font.pixelSize: 15
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
