import QtQuick
import Quillo.AppTesting

// Fills itself with its model's colour.
Rectangle {
    required property SwatchModel model

    color: model.color
}
