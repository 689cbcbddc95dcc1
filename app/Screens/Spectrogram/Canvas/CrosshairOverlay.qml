import QtQuick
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

    // The 7-point cyan dot with its glow, drawn ahead of time (app/Components/images/renderGlows.sh): a live
    // glow would add its layer and two shadow passes to the frame of every pointer move.
    Image {
        objectName: "crosshairDot"
        x: root.pointX - width / 2
        y: root.pointY - height / 2
        width: 41
        height: 41
        source: "qrc:/Tonaro/Components/images/crosshairDot.png"
        smooth: true
    }
}
