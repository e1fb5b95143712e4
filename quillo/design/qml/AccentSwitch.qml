import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The app's on/off switch: its track shows the accent while it is on (the
// standard switch takes the window's dark colour, a grey, for that).
Controls.Switch {
    palette.dark: Theme.accent
}
