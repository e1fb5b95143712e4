import QtQuick

// Everything the app shows lives under this item; the window only frames it.
Item {
}
