import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Library

// The full-screen search: the search bar, the scope chips and one column,
// which shows the recent searches, the recommended tools and the indexing
// banner while the query is empty, else the file and tool results (or the
// no-match state). Its logic is `model` (SearchScreenModel).
Rectangle {
    id: screen

    required property QtObject model

    // The screen is done; its presenter closes it.
    signal dismissed()

    objectName: "searchScreen"
    color: Theme.canvas

    Component.onCompleted: screen.model.appear()
    Component.onDestruction: screen.model.disappear()

    Connections {
        target: screen.model
        function onDismissRequested() { screen.dismissed() }
        function onIsFocusedChanged() {
            if (screen.model.isFocused)
                input.forceActiveFocus()
            else
                input.focus = false
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The search box and Cancel.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 8
            Layout.bottomMargin: 12
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: box.implicitHeight + 20
                radius: 12
                color: Theme.surface

                RowLayout {
                    id: box
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 10
                    anchors.bottomMargin: 10
                    spacing: 8

                    SymbolIcon {
                        name: "magnifyingglass"
                        size: Theme.scaled(15, "body")
                        color: Theme.textTertiary
                    }
                    TextInput {
                        id: input
                        objectName: "searchInput"
                        Layout.fillWidth: true
                        text: screen.model.query
                        onTextEdited: screen.model.query = text
                        onAccepted: screen.model.submit()
                        onActiveFocusChanged: screen.model.isFocused = activeFocus
                        color: Theme.text
                        selectionColor: Theme.accent
                        selectedTextColor: Theme.onAccent
                        font.pixelSize: Theme.scaled(15, "body")
                        clip: true
                        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        EnterKey.type: Qt.EnterKeySearch

                        Text {
                            anchors.fill: parent
                            visible: input.text === ""
                            text: Theme.localized("Names, tools, or words inside", "Names, tools, or words inside")
                            color: Theme.textTertiary
                            font: input.font
                            elide: Text.ElideRight
                        }
                    }
                    Controls.AbstractButton {
                        objectName: "clearButton"
                        visible: screen.model.showsClear
                        implicitWidth: clearIcon.implicitWidth
                        implicitHeight: clearIcon.implicitHeight
                        Accessible.name: Theme.localized("Clear the search", "Clear the search")
                        onClicked: screen.model.clearQuery()
                        contentItem: SymbolIcon {
                            id: clearIcon
                            name: "xmark.circle.fill"
                            size: Theme.scaled(15, "body")
                            color: Theme.textTertiary
                        }
                    }
                }
            }
            Controls.AbstractButton {
                objectName: "cancelButton"
                onClicked: screen.model.cancel()
                Accessible.name: cancelText.text
                contentItem: Text {
                    id: cancelText
                    text: Theme.localized("Cancel", "Cancel")
                    font.pixelSize: Theme.scaled(15, "body")
                    color: Theme.text
                }
            }
        }

        // The scope chips.
        Row {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 22
            Repeater {
                model: screen.model.scopes
                delegate: Controls.AbstractButton {
                    id: chip
                    required property var modelData
                    readonly property bool selected: screen.model.scope === modelData.raw
                    objectName: "scope-" + modelData.raw
                    Accessible.name: modelData.title
                    Accessible.checkable: true
                    Accessible.checked: selected
                    onClicked: screen.model.scope = modelData.raw
                    contentItem: Column {
                        spacing: 6
                        Text {
                            text: chip.modelData.title
                            font.pixelSize: 15
                            font.weight: chip.selected ? Font.DemiBold : Font.Normal
                            color: chip.selected ? Theme.accent : Theme.textSecondary
                        }
                        Rectangle {
                            width: parent.width
                            height: 2
                            radius: 1
                            color: chip.selected ? Theme.accent : "transparent"
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.preferredHeight: 1
            color: Theme.hairline
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: column.implicitHeight + 56
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            onMovementStarted: input.focus = false
            Controls.ScrollBar.vertical: Controls.ScrollBar { }

            ColumnLayout {
                id: column
                y: 16
                width: scroller.width
                spacing: 22

                // Recent searches.
                ColumnLayout {
                    objectName: "recentSection"
                    visible: screen.model.isIdle && screen.model.recentTerms.length > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        SectionLabel { label: Theme.localized("search.recentSearches", "Recent searches") }
                        Item { Layout.fillWidth: true }
                        Controls.AbstractButton {
                            objectName: "clearRecents"
                            onClicked: screen.model.clearRecents()
                            contentItem: Text {
                                text: Theme.localized("Clear", "Clear")
                                font.pixelSize: Theme.scaled(12, "caption1")
                                color: Theme.accent
                            }
                        }
                    }
                    FlowRow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: screen.model.recentTerms
                            delegate: Rectangle {
                                id: term
                                required property string modelData
                                implicitWidth: termRow.implicitWidth + 23
                                implicitHeight: termRow.implicitHeight + 16
                                radius: height / 2
                                color: Theme.surface
                                Row {
                                    id: termRow
                                    x: 13
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 6
                                    Controls.AbstractButton {
                                        objectName: "recent-" + term.modelData
                                        anchors.verticalCenter: parent.verticalCenter
                                        onClicked: screen.model.pickRecent(term.modelData)
                                        contentItem: Text {
                                            text: term.modelData
                                            textFormat: Text.PlainText
                                            font.pixelSize: Theme.scaled(13, "footnote")
                                            color: Theme.textSecondary
                                        }
                                    }
                                    Controls.AbstractButton {
                                        anchors.verticalCenter: parent.verticalCenter
                                        Accessible.name: Theme.localized("Forget %@", "Forget %@").replace("%@", term.modelData)
                                        onClicked: screen.model.forgetRecent(term.modelData)
                                        contentItem: SymbolIcon {
                                            name: "xmark"
                                            size: 9
                                            font.weight: Font.Bold
                                            color: Theme.textFaint
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // Recommended tools.
                ColumnLayout {
                    objectName: "recommendedSection"
                    visible: screen.model.isIdle
                    Layout.fillWidth: true
                    spacing: 10
                    Row {
                        Layout.leftMargin: 20
                        spacing: 6
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "star"
                            size: 12
                            color: Theme.textTertiary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Theme.localized("Recommended", "Recommended")
                            font.pixelSize: Theme.scaled(12, "caption1")
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.3
                            color: Theme.textTertiary
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.preferredHeight: recommendedRows.implicitHeight
                        radius: 20
                        color: Theme.surface
                        Column {
                            id: recommendedRows
                            width: parent.width
                            Repeater {
                                model: screen.model.recommended
                                delegate: Column {
                                    id: recommendedRow
                                    required property var modelData
                                    required property int index
                                    width: recommendedRows.width
                                    Controls.AbstractButton {
                                        objectName: "recommended-" + recommendedRow.modelData.key
                                        width: parent.width
                                        implicitHeight: recommendedLabel.implicitHeight + 26
                                        onClicked: screen.model.openRecommended(recommendedRow.modelData.key)
                                        contentItem: RowLayout {
                                            id: recommendedLabel
                                            anchors.leftMargin: 16
                                            anchors.rightMargin: 16
                                            spacing: 12
                                            Item { Layout.preferredWidth: 4 }
                                            RankBadge { rank: recommendedRow.modelData.rank }
                                            Text {
                                                Layout.fillWidth: true
                                                text: recommendedRow.modelData.title
                                                font.pixelSize: Theme.scaled(15, "body")
                                                color: Theme.text
                                                elide: Text.ElideRight
                                            }
                                            SymbolIcon {
                                                name: recommendedRow.modelData.symbol
                                                size: 14
                                                color: Theme.textFaint
                                            }
                                            Item { Layout.preferredWidth: 4 }
                                        }
                                    }
                                    Rectangle {
                                        visible: recommendedRow.index < screen.model.recommended.length - 1
                                        x: 50
                                        width: parent.width - 50
                                        height: 1
                                        color: Theme.rule
                                    }
                                }
                            }
                        }
                    }
                }

                // The indexing banner, in its card.
                Rectangle {
                    objectName: "indexingBanner"
                    visible: screen.model.isIdle
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.preferredHeight: banner.implicitHeight + 32
                    radius: 20
                    color: Theme.surface
                    RowLayout {
                        id: banner
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 10
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 26
                            Layout.preferredHeight: 26
                            radius: 8
                            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                            SymbolIcon {
                                anchors.centerIn: parent
                                name: screen.model.bannerSymbol
                                size: 13
                                font.weight: Font.Medium
                                color: Theme.accent
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 2
                            Text {
                                objectName: "bannerTitle"
                                Layout.fillWidth: true
                                text: screen.model.bannerTitle
                                wrapMode: Text.Wrap
                                font.pixelSize: Theme.scaled(13, "footnote")
                                font.weight: Font.DemiBold
                                color: Theme.text
                            }
                            Text {
                                Layout.fillWidth: true
                                text: screen.model.bannerDetail
                                wrapMode: Text.Wrap
                                font.pixelSize: Theme.scaled(12, "caption1")
                                color: Theme.textSecondary
                            }
                        }
                    }
                }

                // File results.
                ColumnLayout {
                    objectName: "filesSection"
                    visible: !screen.model.isIdle && screen.model.showsFiles
                    Layout.fillWidth: true
                    spacing: 10
                    SectionLabel {
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        label: screen.model.filesHeading
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.preferredHeight: fileRows.implicitHeight
                        radius: 20
                        color: Theme.surface
                        Column {
                            id: fileRows
                            width: parent.width
                            Repeater {
                                model: screen.model.showsFiles ? screen.model.fileResults : []
                                delegate: Column {
                                    id: fileRow
                                    required property var document
                                    required property int index
                                    width: fileRows.width
                                    StoredDocumentRow {
                                        x: 16
                                        width: fileRow.width - 32
                                        document: fileRow.document
                                        hit: fileRow.document.hit
                                        onTapped: screen.model.openFileResult(fileRow.document.relativePath)
                                    }
                                    Rectangle {
                                        visible: fileRow.index < screen.model.fileResults.count - 1
                                        x: 78
                                        width: fileRow.width - 78
                                        height: 1
                                        color: Theme.rule
                                    }
                                }
                            }
                        }
                    }
                }

                // Tool results.
                ColumnLayout {
                    objectName: "toolsSection"
                    visible: !screen.model.isIdle && screen.model.showsTools
                    Layout.fillWidth: true
                    spacing: 10
                    SectionLabel {
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        label: screen.model.toolsHeading
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.preferredHeight: toolRows.implicitHeight
                        radius: 20
                        color: Theme.surface
                        Column {
                            id: toolRows
                            width: parent.width
                            Repeater {
                                model: screen.model.showsTools ? screen.model.toolResults : []
                                delegate: Column {
                                    id: toolRow
                                    required property var modelData
                                    required property int index
                                    width: toolRows.width
                                    Controls.AbstractButton {
                                        objectName: "tool-" + toolRow.modelData.key
                                        width: parent.width
                                        implicitHeight: toolLabel.implicitHeight + 24
                                        Accessible.name: toolRow.modelData.title
                                        onClicked: screen.model.openToolResult(toolRow.modelData.key)
                                        contentItem: Item {
                                            RowLayout {
                                                id: toolLabel
                                                x: 16
                                                width: parent.width - 32
                                                anchors.verticalCenter: parent.verticalCenter
                                                spacing: 12
                                                SymbolIcon {
                                                    Layout.preferredWidth: 26
                                                    name: toolRow.modelData.symbol
                                                    size: 15
                                                    color: toolRow.modelData.isUnavailable ? Theme.textFaint : Theme.accent
                                                }
                                                ColumnLayout {
                                                    Layout.fillWidth: true
                                                    spacing: 2
                                                    Text {
                                                        Layout.fillWidth: true
                                                        text: toolRow.modelData.title
                                                        font.pixelSize: Theme.scaled(15, "body")
                                                        color: Theme.text
                                                        elide: Text.ElideRight
                                                    }
                                                    Text {
                                                        Layout.fillWidth: true
                                                        text: toolRow.modelData.groupTitle
                                                        font.pixelSize: Theme.scaled(12, "caption1")
                                                        color: Theme.textTertiary
                                                        elide: Text.ElideRight
                                                    }
                                                }
                                                Text {
                                                    visible: toolRow.modelData.isUnavailable
                                                    text: Theme.localized("Not yet", "Not yet")
                                                    font.pixelSize: Theme.scaled(12, "caption1")
                                                    color: Theme.textFaint
                                                }
                                            }
                                        }
                                    }
                                    Rectangle {
                                        visible: toolRow.index < screen.model.toolResults.length - 1
                                        x: 54
                                        width: toolRow.width - 54
                                        height: 1
                                        color: Theme.rule
                                    }
                                }
                            }
                        }
                    }
                }

                // More may still arrive while scans are read.
                Row {
                    objectName: "readingNote"
                    visible: screen.model.showsReadingNote
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 8
                    Controls.BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 16
                        implicitHeight: 16
                        running: parent.visible
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.model.readingNote
                        font.pixelSize: Theme.scaled(12, "caption1")
                        color: Theme.textTertiary
                    }
                }

                // Nothing found in the scope.
                ColumnLayout {
                    objectName: "noMatchState"
                    visible: screen.model.showsNoMatch
                    Layout.fillWidth: true
                    Layout.topMargin: 50
                    Layout.bottomMargin: 50
                    spacing: 8
                    SymbolIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: screen.model.noMatchSymbol
                        size: 36
                        color: Theme.textFaint
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.model.noMatchTitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.scaled(15, "headline")
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.leftMargin: 40
                        Layout.rightMargin: 40
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.model.noMatchMessage
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.scaled(13, "footnote")
                        color: Theme.textTertiary
                    }
                }
            }
        }
    }
}
