import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// How the app treats the user's data, in four statements true of this
// computer; the locked-folders statement opens the locked folders.
SheetFrame {
    id: sheet

    signal done()
    signal openLockedFolders()

    objectName: "privacySheet"
    title: Theme.localized("Privacy & Data", "Privacy & Data")
    onButtonClicked: done()

    Repeater {
        model: [
            { symbol: "desktopcomputer", key: "settings.privacy.onDevice", title: "On your device",
              body: "Documents leave this computer only when you send them: by mail, for a conversion or over Wi-Fi sharing. No server is contacted unless this build was set up with one." },
            { symbol: "lock.doc", key: "settings.privacy.encryptedAtRest", title: "Encrypted at rest",
              body: "Your documents and folders can be opened by your own account only. Encrypting the disk is the system's part — turn it on there to cover them too." },
            { symbol: "lock.shield", key: "settings.privacy.lockedFolders", title: "Locked folders",
              body: "Locked folders ask for your login password before they open. Their contents stay out of search, Home and widgets." },
            { symbol: "eye.slash", key: "settings.privacy.nothingTracked", title: "Nothing tracked",
              body: "Usage counts and crash reports are sent only when their service is installed (it is not in this build) and Help improve Quillo is on. No push messages, no advertising." }
        ]
        delegate: Controls.AbstractButton {
            required property var modelData
            required property int index
            readonly property bool opens: modelData.key === "settings.privacy.lockedFolders"
            objectName: "statement-" + index
            width: parent.width
            implicitHeight: statement.implicitHeight
            enabled: opens
            Accessible.name: titleText.text
            onClicked: sheet.openLockedFolders()
            background: Item { }
            contentItem: Row {
                id: statement
                spacing: 14
                SymbolIcon {
                    width: 30
                    name: modelData.symbol
                    size: 18
                    font.weight: Font.DemiBold
                    color: Theme.accent
                }
                Column {
                    width: parent.width - 44
                    spacing: 4
                    Text {
                        id: titleText
                        width: parent.width
                        text: Theme.localized(modelData.key + ".title", modelData.title)
                        color: Theme.text
                        font.pixelSize: Theme.scaled(15, "body")
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    Text {
                        width: parent.width
                        text: Theme.localized(modelData.key + ".body", modelData.body)
                        color: Theme.textSecondary
                        font.pixelSize: Theme.scaled(13, "footnote")
                        wrapMode: Text.Wrap
                    }
                    Text {
                        visible: opens
                        text: Theme.localized("Open locked folders", "Open locked folders")
                        color: Theme.accent
                        font.pixelSize: Theme.scaled(13, "footnote")
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
}
