import QtQuick
import Quillo.Design

// Every shared control, surface, shape and figure in the states worth seeing,
// for screenshots and the render tests: all sections, or the one named `only`.
Rectangle {
    id: gallery

    property string only: ""
    readonly property var sections: [
        { key: "primary-button", component: primaryButton, height: 168 },
        { key: "secondary-button", component: secondaryButton, height: 108 },
        { key: "suggestion-pill", component: suggestionPill, height: 88 },
        { key: "import-source-card", component: importSourceCard, height: 88 },
        { key: "search-field", component: searchField, height: 158 },
        { key: "labels", component: labels, height: 98 },
        { key: "rtl-labels", component: rtlLabels, height: 48 },
        { key: "card-surface", component: cardSurface, height: 58 },
        { key: "wordmark", component: wordmark, height: 118 },
        { key: "paper-shapes", component: paperShapes, height: 118 },
        { key: "folded-surface", component: foldedSurface, height: 88 },
        { key: "scroll-edge-fade", component: scrollEdgeFade, height: 48 },
        { key: "hues", component: hues, height: 28 },
        { key: "figures", component: figures, height: 288 }
    ]
    readonly property var shown: sections.filter(section => only === "" || section.key === only)

    color: Theme.canvas
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16
        y: 16
        spacing: 24
        Repeater {
            model: gallery.shown
            Loader {
                required property var modelData
                width: gallery.width - 32
                height: modelData.height
                sourceComponent: modelData.component
            }
        }
    }

    Component {
        id: primaryButton
        Column {
            width: gallery.width - 32
            spacing: 12
            PrimaryButton { width: parent.width; title: "Continue"; systemImage: "arrow.right" }
            PrimaryButton { width: parent.width; title: "Disabled"; isEnabled: false }
            PrimaryButton { width: parent.width; title: "Title alone" }
        }
    }

    Component {
        id: secondaryButton
        Column {
            width: gallery.width - 32
            spacing: 12
            SecondaryButton { width: parent.width; title: "Import a file"; systemImage: "square.and.arrow.down" }
            SecondaryButton { width: parent.width; title: "Cancel" }
        }
    }

    Component {
        id: suggestionPill
        Column {
            width: gallery.width - 32
            spacing: 12
            SuggestionPill { title: "Try compress"; systemImage: "sparkles.rectangle.stack" }
            SuggestionPill { title: "No symbol" }
        }
    }

    Component {
        id: importSourceCard
        Column {
            width: gallery.width - 32
            spacing: 12
            Row {
                spacing: 10
                ImportSourceCard { width: 100; title: "Files"; symbol: "folder" }
                ImportSourceCard { width: 100; title: "Photos"; symbol: "photo.on.rectangle" }
                ImportSourceCard { width: 100; title: "A very long source title"; symbol: "camera.viewfinder" }
            }
        }
    }

    Component {
        id: searchField
        Column {
            width: gallery.width - 32
            spacing: 12
            SearchField { width: parent.width; prompt: "Search your files" }
            SearchField { width: parent.width; prompt: "Search"; text: "invoice" }
            SearchField { width: parent.width; prompt: "Search tools"; editable: false }
        }
    }

    Component {
        id: labels
        Column {
            width: gallery.width - 32
            spacing: 12
            SectionLabel { label: "Recent" }
            RuledLabel { width: parent.width; title: "Documents"; count: 1234 }
            RuledLabel { width: parent.width; title: "No count" }
            MonoCapsText { text: "WORK ORDER 0501"; color: Theme.textTertiary }
        }
    }

    Component {
        id: rtlLabels
        Column {
            width: gallery.width - 32
            spacing: 12
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            SectionLabel { label: "Recent" }
            RuledLabel { width: parent.width; title: "Documents"; count: 12 }
        }
    }

    Component {
        id: cardSurface
        Column {
            width: gallery.width - 32
            spacing: 12
            CardSurface {
                width: parent.width
                padding: 16
                Text { text: "Inside a card"; color: Theme.text; font.pixelSize: 15 }
            }
        }
    }

    Component {
        id: wordmark
        Column {
            width: gallery.width - 32
            spacing: 12
            QlWordmark { size: 28 }
            QlMark { width: 44; height: 44 }
            QlMark { width: 30; height: 44 }
        }
    }

    Component {
        id: paperShapes
        Column {
            width: gallery.width - 32
            spacing: 12
            DashedRule { width: parent.width; lineWidth: 1.5 }
            Row {
                spacing: 12
                Item {
                    width: 110; height: 110
                    Rectangle { anchors.fill: parent; color: "white" }
                    FoldCut { anchors.fill: parent }
                    FoldFlap { anchors.fill: parent }
                }
                SignatureStroke { width: 120; height: 34 }
                SignatureStroke { width: 120; height: 34; trim: 0.5 }
            }
        }
    }

    Component {
        id: foldedSurface
        Column {
            width: gallery.width - 32
            spacing: 12
            Row {
                spacing: 12
                Item {
                    width: 160; height: 100
                    FoldedSurface { anchors.fill: parent; fold: 24; radius: 16; tint: Theme.hues["teal"] }
                    Text { anchors.centerIn: parent; text: "Scanner"; color: Theme.text }
                }
                Item {
                    width: 160; height: 100
                    FoldedSurface { anchors.fill: parent; fold: 24; radius: 16; tint: Theme.hues["rust"] }
                }
            }
        }
    }

    Component {
        id: scrollEdgeFade
        Column {
            width: gallery.width - 32
            spacing: 12
            ScrollEdgeFade {
                width: parent.width; height: 60
                flickable: row
                ListView {
                    id: row
                    anchors.fill: parent
                    orientation: ListView.Horizontal
                    spacing: 8
                    contentX: 40
                    model: 12
                    delegate: Rectangle {
                        required property int index
                        width: 60; height: 60; radius: 8; color: Theme.hues["navy"]
                    }
                }
            }
        }
    }

    Component {
        id: hues
        Column {
            width: gallery.width - 32
            spacing: 12
            Row {
                spacing: 4
                Repeater {
                    model: ["ink", "red", "rust", "amber", "olive", "forest", "teal", "navy", "brown"]
                    Rectangle { required property string modelData; width: 36; height: 36; radius: 8
                                color: Theme.hues[modelData] }
                }
            }
        }
    }

    Component {
        id: figures
        Column {
            width: gallery.width - 32
            spacing: 12
            Grid {
                columns: 2
                spacing: 6
                OnboardingFigure { kind: "scan"; width: 170; height: 150 }
                OnboardingFigure { kind: "edit"; width: 170; height: 150 }
                OnboardingFigure { kind: "convert"; width: 170; height: 150; s: 0.85 }
                OnboardingFigure { kind: "phone"; width: 170; height: 150 }
            }
        }
    }
}
