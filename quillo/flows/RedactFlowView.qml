import QtQuick
import Quillo.Design

// Redact: how the top-right band of page one is hidden.
ToolFlowView {
    id: view

    property QtObject model: null

    flow: model ? model.flow : null
    controls: Component {
        Column {
            spacing: 12
            SegmentedChoice {
                width: parent.width
                label: Theme.localized("Style", "Style")
                titles: [Theme.localized("Solid", "Solid"), Theme.localized("Pixelate", "Pixelate"),
                         Theme.localized("Blur", "Blur")]
                selectedIndex: view.model.style
                onChosen: index => view.model.style = index
            }
            NoteText {
                width: parent.width
                text: Theme.localized("Redacted pages are rasterised on purpose \u2014 a black box over live text leaves the text underneath, still selectable.",
                                      "Redacted pages are rasterised on purpose \u2014 a black box over live text leaves the text underneath, still selectable.")
            }
            NoteText {
                width: parent.width
                color: Theme.accent
                text: Theme.localized("Choosing the region by dragging on the page is the next piece; for now this obscures the top-right corner of page one.",
                                      "Choosing the region by dragging on the page is the next piece; for now this obscures the top-right corner of page one.")
            }
        }
    }
}
