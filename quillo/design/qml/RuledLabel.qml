import QtQuick
import QtQuick.Layouts
import Quillo.Design

// A mono-caps heading, a dashed rule to the trailing edge and an optional
// count, read as one element.
RowLayout {
    id: ruled

    property string title
    // A negative count shows none.
    property int count: -1

    spacing: 10
    Accessible.role: Accessible.Heading
    Accessible.name: count >= 0 ? title + ", " + Number(count).toLocaleString(Qt.locale(), "f", 0) : title

    MonoCapsText {
        text: ruled.title.toUpperCase()
        size: 9.5
        weight: Font.Bold
        tracking: 1.6
        color: Theme.textTertiary
        Layout.alignment: Qt.AlignVCenter
    }
    DashedRule {
        lineWidth: 1
        strokeColor: Theme.rule
        dashPattern: [3, 3]
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
    }
    // The UI face's digits are of equal width already.
    Text {
        visible: ruled.count >= 0
        text: Number(ruled.count).toLocaleString(Qt.locale(), "f", 0)
        color: Theme.textFaint
        font.pixelSize: 11
        font.weight: Font.DemiBold
        Layout.alignment: Qt.AlignVCenter
    }
}
