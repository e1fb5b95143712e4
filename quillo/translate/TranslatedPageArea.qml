import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Translate

// The pages with their translations painted in, a tap target over every
// translatable block, and the phase's card floating over them.
Item {
    id: area

    property QtObject translation: null

    ListView {
        id: pages
        objectName: "pages"
        anchors.fill: parent
        topMargin: 12
        bottomMargin: 12
        spacing: 14
        clip: true
        model: area.translation ? Math.max(area.translation.pageCount, 0) : 0
        Controls.ScrollBar.vertical: Controls.ScrollBar { }
        // The page at the top of the column is the visible one. The column is
        // not scrolled to the model's page in turn: with pages shorter than
        // the view, each scroll would bring the next row up and move it
        // again, page after page.
        // Rows made before the column had its width grow afterwards: start
        // again from the first page once the pages are known.
        onCountChanged: Qt.callLater(positionViewAtBeginning)
        onContentYChanged: {
            const top = indexAt(width / 2, contentY + 1)
            if (top >= 0 && area.translation && top !== area.translation.visiblePage)
                area.translation.showPage(top)
        }
        delegate: Item {
            id: row
            required property int index
            width: pages.width
            height: page.height
            Component.onCompleted: area.translation.preparePage(index)

            Rectangle {
                id: page
                objectName: "translatedPage-" + row.index
                x: 20
                width: row.width - 40
                height: width * area.translation.pageAspect(row.index, area.translation.revision)
                radius: 6
                clip: true
                color: Theme.paper
                border.color: Theme.hairline
                border.width: 1

                Image {
                    id: picture
                    anchors.fill: parent
                    anchors.margins: 1
                    // Decoded where it is shown: a preview is one JPEG, and the
                    // page never flashes its placeholder when it is replaced.
                    asynchronous: false
                    cache: false
                    fillMode: Image.Stretch
                    source: TranslatedPages.source(area.translation, row.index, area.translation.revision)
                }
                Controls.BusyIndicator {
                    anchors.centerIn: parent
                    visible: picture.status !== Image.Ready
                    running: visible
                    palette.dark: Theme.textTertiary
                }
                Repeater {
                    model: area.translation.hitAreas(row.index, page.width, area.translation.revision)
                    delegate: MouseArea {
                        required property var modelData
                        x: modelData.x
                        y: modelData.y
                        width: modelData.width
                        height: modelData.height
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.label
                        onClicked: area.translation.blockEditor.open(modelData.id)
                    }
                }
            }
        }
    }

    // The status card while reading, preparing or translating.
    Rectangle {
        objectName: "statusCard"
        anchors.centerIn: parent
        visible: area.translation !== null && area.translation.statusText !== ""
        width: statusColumn.implicitWidth + 48
        height: statusColumn.implicitHeight + 48
        radius: 20
        color: Theme.surface
        border.color: Theme.hairline
        Column {
            id: statusColumn
            anchors.centerIn: parent
            spacing: 12
            Controls.BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: parent.visible
                palette.dark: Theme.accent
            }
            Text {
                text: area.translation ? area.translation.statusText : ""
                color: Theme.textSecondary
                font.pixelSize: 13 * Theme.textScale.footnote
            }
        }
    }

    // The failure card, with its retry.
    Rectangle {
        objectName: "failureCard"
        anchors.centerIn: parent
        visible: area.translation !== null && area.translation.showsFailure
        width: Math.min(300, area.width - 40)
        height: failureColumn.implicitHeight + 48
        radius: 20
        color: Theme.surface
        Column {
            id: failureColumn
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "exclamationmark.triangle"
                size: 22
                color: Theme.textSecondary
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: area.translation ? area.translation.failureText : ""
                color: Theme.textSecondary
                font.pixelSize: 13 * Theme.textScale.footnote
            }
            Controls.AbstractButton {
                objectName: "tryAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: retryText.implicitWidth + 16
                implicitHeight: 32
                onClicked: area.translation.retry()
                contentItem: Text {
                    id: retryText
                    text: Theme.localized("Try again", "Try again")
                    color: Theme.accent
                    font.pixelSize: 13 * Theme.textScale.footnote
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
