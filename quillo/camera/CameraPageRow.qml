import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Camera

// The row above the shutter: before the first page the mode's options
// (card sides, book splitting and order, import chips, single or batch),
// after it the add tile, the page counter and the thumbnails.
RowLayout {
    id: row

    required property QtObject model
    readonly property var chrome: model.chrome
    readonly property QtObject session: model.session
    readonly property var items: chrome.pageRowItems
    readonly property bool hasPages: session.pageCount > 0

    spacing: 10

    // Without pages ---------------------------------------------------------
    RailToggle {
        objectName: "cardSidesToggle"
        visible: !row.hasPages && row.items.indexOf("cardSides") >= 0
        options: row.chrome.cardSidesChoice.options
        selection: row.chrome.cardSidesChoice.selection
        onSelected: index => row.model.chooseCardSides(index)
    }
    RailToggle {
        objectName: "bookToggle"
        visible: !row.hasPages && row.items.indexOf("bookToggle") >= 0
        options: row.chrome.bookChoice.options
        selection: row.chrome.bookChoice.selection
        onSelected: index => row.model.chooseBookSplitting(index)
    }
    Row {
        objectName: "importChips"
        visible: !row.hasPages && row.items.indexOf("importChips") >= 0
        spacing: 8
        ImportChip {
            objectName: "pdfChip"
            symbol: "doc"
            title: Theme.localized("camera.scanner.pdfChipTitle", "PDF")
            Accessible.name: Theme.localized("Import a PDF", "Import a PDF")
            onClicked: row.model.importPDF()
        }
        ImportChip {
            objectName: "photosChip"
            symbol: "photo.on.rectangle"
            title: Theme.localized("camera.scanner.photosChipTitle", "Photos")
            Accessible.name: Theme.localized("Import from Photos", "Import from Photos")
            onClicked: row.model.showsLibraryPicker = true
        }
    }
    Item { visible: !row.hasPages && row.items.indexOf("spacer") >= 0; Layout.fillWidth: true }
    Controls.AbstractButton {
        objectName: "bookSplitButton"
        visible: !row.hasPages && row.items.indexOf("bookSplit") >= 0
        implicitWidth: 40
        implicitHeight: 30
        Accessible.name: row.chrome.bookSplitHint
        onClicked: row.model.flipBookSplit()
        background: Rectangle { radius: height / 2; color: Theme.chipFill }
        contentItem: SymbolIcon { name: row.chrome.bookSplitSymbol; size: 15; color: Theme.ink }
    }
    Controls.AbstractButton {
        objectName: "bookOrderButton"
        visible: !row.hasPages && row.items.indexOf("bookOrder") >= 0
        implicitWidth: orderLabel.implicitWidth + 24
        implicitHeight: 30
        Accessible.name: row.chrome.bookOrderHint
        onClicked: row.model.flipBookOrder()
        background: Rectangle { radius: height / 2; color: Theme.chipFill }
        contentItem: Text {
            id: orderLabel
            text: row.chrome.bookOrderLabel
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 12
            font.weight: Font.Black
            font.letterSpacing: 0.5
            color: Theme.ink
        }
    }
    RailToggle {
        objectName: "batchToggle"
        visible: !row.hasPages && row.items.indexOf("batchToggle") >= 0
        options: row.chrome.batchChoice.options
        selection: row.chrome.batchChoice.selection
        onSelected: index => row.model.chooseBatch(index)
    }

    // With pages -------------------------------------------------------------
    Controls.AbstractButton {
        objectName: "addPagesTile"
        visible: row.hasPages
        implicitWidth: 34
        implicitHeight: 40
        Accessible.name: Theme.localized("Add pages from Photos", "Add pages from Photos")
        onClicked: row.model.showsLibraryPicker = true
        background: Rectangle { radius: 8; color: Theme.chipFill }
        contentItem: SymbolIcon { name: "plus"; size: 15; color: Theme.ink }
    }
    Text {
        objectName: "pageCounter"
        visible: row.hasPages
        text: row.chrome.pageCountText
        font.pixelSize: 10
        font.weight: Font.Black
        font.letterSpacing: 0.8
        color: Theme.inkFaint
    }
    ListView {
        id: strip
        objectName: "pageStrip"
        visible: row.hasPages
        Layout.fillWidth: true
        Layout.preferredHeight: 40
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        model: row.session.pages
        onCountChanged: Qt.callLater(() => strip.positionViewAtEnd())
        delegate: Controls.AbstractButton {
            required property QtObject modelData
            required property int index
            width: 34
            height: 40
            Accessible.name: Theme.localized("Page %lld of %lld", "Page %lld of %lld")
                .replace("%lld", index + 1).replace("%lld", strip.count)
            onClicked: row.model.covers.showsReview = true
            contentItem: Item {
                Rectangle { anchors.fill: parent; radius: 8; color: Theme.chipFill }
                Image {
                    anchors.fill: parent
                    source: CaptureImages.source(modelData.shownImage)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    layer.enabled: true
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: "transparent"
                    border.width: index === strip.count - 1 ? 2 : 1
                    border.color: index === strip.count - 1 ? Theme.accent : Theme.hairline
                }
            }
        }
    }

    component ImportChip: Controls.AbstractButton {
        id: chip
        property string symbol
        property string title
        implicitWidth: chipRow.implicitWidth + 24
        implicitHeight: 36
        background: Rectangle { radius: height / 2; color: Theme.chipFill }
        contentItem: Item {
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                SymbolIcon { name: chip.symbol; size: 13; color: Theme.ink; anchors.verticalCenter: parent.verticalCenter }
                Text { text: chip.title; font.pixelSize: 13; font.weight: Font.Medium; color: Theme.ink }
            }
        }
    }
}
