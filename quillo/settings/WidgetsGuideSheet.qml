import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Where the widgets live on this desktop: the board of quillo-widgets, its
// scan tile and the "Scan with Quillo" action; there is no lock screen here.
// Steps and widgets show pictures of the board where there is one (a step's
// third entry names it, "" for none).
SheetFrame {
    id: sheet

    signal done()

    objectName: "widgetsGuide"
    title: Theme.localized("settings.widgets.title", "Widgets")
    spacing: 24
    onButtonClicked: done()

    readonly property var sections: [
        { symbol: "square.grid.2x2", key: "settings.widgets.howTo.homeScreen.title", title: "Home Screen", steps: [
            ["settings.widgets.guide.home.1", "Open the widget board: run quillo-widgets, or choose Quillo Widgets among your applications.", "guide-home-1"],
            ["settings.widgets.guide.home.2", "The board shows every widget at once; nothing needs adding.", ""],
            ["settings.widgets.guide.home.3", "Keep its window where you like — beside Quillo or on a desktop of its own.", ""],
            ["settings.widgets.guide.home.4", "Quick Actions comes small and medium, Recent Documents medium and large — all of them on the board.", ""],
            ["settings.widgets.guide.home.5", "The board follows the library as it changes. Click a widget to open Quillo there.", "guide-home-5"]] },
        { symbol: "switch.2", key: "settings.widgets.howTo.controlCentre.title", title: "Control Centre", steps: [
            ["settings.widgets.guide.control.1", "The scan control is the Scan tile of the widget board.", "guide-cc-1"],
            ["settings.widgets.guide.control.2", "Your desktop's launcher offers it too: right-click Quillo Widgets and choose Scan with Quillo.", ""],
            ["settings.widgets.guide.control.3", "Either one opens Quillo straight to the scanner; the tile reads Opening… meanwhile.", "guide-cc-3"]] },
        { symbol: "lock", key: "settings.widgets.howTo.lockScreen.title", title: "Lock Screen", steps: [
            ["settings.widgets.guide.lock.1", "This computer has no lock-screen widgets.", ""],
            ["settings.widgets.guide.lock.2", "Scan and Document Count are on the widget board instead.", ""],
            ["settings.widgets.guide.lock.3", "Document Count shows how many PDFs you have, with a quick scan beside it.", ""]] }
    ]

    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: Theme.localized("settings.widgets.guide.intro", "Quillo's widgets live on a board of their own — the desktop has no home screen to place them on — so here is where to find them.")
        color: Theme.textSecondary
        font.pixelSize: Theme.scaled(15, "body")
    }

    Repeater {
        model: sheet.sections
        delegate: Column {
            required property var modelData
            width: parent.width
            spacing: 10
            Row {
                spacing: 8
                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.symbol; size: 13; color: Theme.accent }
                SectionLabel { anchors.verticalCenter: parent.verticalCenter; label: Theme.localized(modelData.key, modelData.title) }
            }
            Column {
                width: parent.width
                spacing: 12
                Repeater {
                    model: modelData.steps
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        width: parent.width
                        height: stepColumn.implicitHeight + 32
                        radius: 20
                        color: Theme.paper
                        Column {
                            id: stepColumn
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 10
                            // A picture smaller than the card keeps its size,
                            // on the leading side.
                            GuideFigure {
                                objectName: "stepFigure"
                                anchors.left: parent.left
                                width: Math.min(parent.width, implicitWidth)
                                height: implicitHeight
                                name: modelData[2]
                                corner: 14
                            }
                            Row {
                                id: stepRow
                                width: parent.width
                                spacing: 10
                                Rectangle {
                                    width: 22
                                    height: 22
                                    radius: 11
                                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                                    Text {
                                        anchors.centerIn: parent
                                        text: index + 1
                                        color: Theme.accent
                                        font.pixelSize: Theme.scaled(13, "footnote")
                                        font.weight: Font.DemiBold
                                    }
                                }
                                Text {
                                    width: parent.width - 32
                                    wrapMode: Text.Wrap
                                    text: Theme.localized(modelData[0], modelData[1])
                                    color: Theme.text
                                    font.pixelSize: Theme.scaled(14, "callout")
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Column {
        width: parent.width
        spacing: 10
        SectionLabel { label: Theme.localized("settings.widgets.whatYouGet.title", "What you get") }
        Grid {
            width: parent.width
            columns: 2
            columnSpacing: 12
            rowSpacing: 12
            Repeater {
                model: [
                    ["settings.widgets.quickActions.name", "Quick Actions", "settings.widgets.guide.size.small", "Widget board · small", "widget-quick-small"],
                    ["settings.widgets.quickActions.name", "Quick Actions", "settings.widgets.guide.size.medium", "Widget board · medium", "widget-quick-medium"],
                    ["settings.widgets.recentDocuments.name", "Recent Documents", "settings.widgets.guide.size.medium", "Widget board · medium", "widget-recents-medium"],
                    ["settings.widgets.recentDocuments.name", "Recent Documents", "settings.widgets.guide.size.large", "Widget board · large", "widget-recents-large"]
                ]
                delegate: Rectangle {
                    required property var modelData
                    width: (parent.width - 12) / 2
                    height: cell.implicitHeight + 24
                    radius: 20
                    color: Theme.paper
                    Column {
                        id: cell
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 8
                        GuideFigure { objectName: "previewFigure"; anchors.left: parent.left; width: Math.min(parent.width, implicitWidth); height: implicitHeight; name: modelData[4]; corner: 8 }
                        Text { text: Theme.localized(modelData[0], modelData[1]); color: Theme.text; font.pixelSize: Theme.scaled(13, "footnote"); font.weight: Font.DemiBold }
                        Text { width: parent.width; wrapMode: Text.Wrap; text: Theme.localized(modelData[2], modelData[3]); color: Theme.accent; font.pixelSize: Theme.scaled(12, "caption1") }
                    }
                }
            }
        }
        Rectangle {
            width: parent.width
            height: rows.implicitHeight
            radius: 20
            color: Theme.paper
            Column {
                id: rows
                width: parent.width
                Repeater {
                    model: [
                        ["doc.viewfinder", "teal", "settings.widgets.scan", "Scan", "Widget board · round", "Opens Quillo straight to the scanner."],
                        ["number", "navy", "settings.widgets.documentCount", "Document Count", "Widget board · rectangular or inline", "How many PDFs you have, plus a quick scan."],
                        ["switch.2", "brown", "settings.widgets.scanControl", "Scan Control", "Widget board & the launcher's Scan with Quillo", "A one-click Scan button, on the board and in Quillo's launcher menu."]
                    ]
                    delegate: Item {
                        required property var modelData
                        required property int index
                        width: parent.width
                        height: widgetRow.implicitHeight + 24
                        Rectangle { visible: index > 0; x: 60; width: parent.width - 60; height: 1; color: Theme.separator }
                        Row {
                            id: widgetRow
                            x: 16
                            y: 12
                            width: parent.width - 32
                            spacing: 14
                            Rectangle {
                                width: 30
                                height: 30
                                radius: 8
                                color: Qt.rgba(Theme.hues[modelData[1]].r, Theme.hues[modelData[1]].g, Theme.hues[modelData[1]].b, 0.14)
                                SymbolIcon { anchors.centerIn: parent; name: modelData[0]; size: 15; font.weight: Font.DemiBold; color: Theme.hues[modelData[1]] }
                            }
                            Column {
                                width: parent.width - 44
                                spacing: 3
                                Text { text: Theme.localized(modelData[2] + ".name", modelData[3]); color: Theme.text; font.pixelSize: Theme.scaled(15, "body") }
                                Text { width: parent.width; wrapMode: Text.Wrap; text: Theme.localized(modelData[2] + ".placement", modelData[4]); color: Theme.accent; font.pixelSize: Theme.scaled(12, "caption1") }
                                Text { width: parent.width; wrapMode: Text.Wrap; text: Theme.localized(modelData[2] + ".detail", modelData[5]); color: Theme.textTertiary; font.pixelSize: Theme.scaled(13, "footnote") }
                            }
                        }
                    }
                }
            }
        }
    }
}
