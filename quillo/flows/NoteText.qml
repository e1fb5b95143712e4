import QtQuick
import Quillo.Design

// A small note under a tool's settings.
Text {
    wrapMode: Text.Wrap
    color: Theme.inkTertiary
    font.pixelSize: 12 * Theme.textScale.caption1
}
