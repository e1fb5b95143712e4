import QtQuick
import Quillo.Design

// A section heading: upper-cased, 12 semibold scaled as caption text, 0.3 of
// spacing that right-to-left layout drops.
Text {
    property string label

    text: label.toUpperCase()
    color: Theme.textTertiary
    font.pixelSize: 12 * Theme.textScale.caption1
    font.weight: Font.DemiBold
    font.letterSpacing: Theme.rtlSafeTracking(0.3, LayoutMirroring.enabled)
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
