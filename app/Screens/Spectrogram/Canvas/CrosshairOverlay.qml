import QtQuick
import Tonaro.Components
import Tonaro.Screens.Spectrogram.Canvas
import Tonaro.Theme

// Dashed lines through the pointer across the whole plot, and a glowing cyan dot where they cross.
Item {
    id: root

    // The pointer in unit coordinates of the plot, origin at the bottom-left corner.
    required property point point
    readonly property real pointX: point.x * width
    readonly property real pointY: (1 - point.y) * height

    Accessible.ignored: true

    DashedLine {
        x: root.pointX - width / 2
        width: 3
        height: root.height
        color: Theme.crosshair
        lineWidth: 0.75
        dashLength: 4
        gapLength: 4
    }

    DashedLine {
        y: root.pointY - height / 2
        width: root.width
        height: 3
        color: Theme.crosshair
        lineWidth: 0.75
        dashLength: 4
        gapLength: 4
    }

    Rectangle {
        objectName: "crosshairDot"
        x: root.pointX - width / 2
        y: root.pointY - height / 2
        width: 7
        height: 7
        radius: 3.5
        color: Theme.cyan
        layer.enabled: true
        layer.effect: GlowModifier {
            color: Theme.cyan
            radius: Theme.glowMedium
        }
    }
}
