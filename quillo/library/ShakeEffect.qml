import QtQuick

// Shakes its item sideways: 7 × sin(2π × shakes) points, at rest at whole numbers.
Translate {
    property real shakes: 0
    x: 7 * Math.sin(2 * Math.PI * shakes)
}
