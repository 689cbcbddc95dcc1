import QtQuick
import Tonaro.Screens.Spectrogram.Canvas
import Tonaro.Theme

// The decibel legend right of the plot: the palette's colour bar, lowest level at the bottom, and the level
// labels beside it. A palette change cross-fades the bar. One accessibility element.
Item {
    id: root

    // The palette's raw value ("spectrum").
    required property string palette
    // {value, position, labelCentre, label}, positions in points from the top.
    required property var ticks
    // "Escala de -120 dB a 0 dB".
    required property string accessibleName

    Accessible.role: Accessible.Graphic
    Accessible.name: accessibleName

    // A new palette fades in over the one it replaces.
    onPaletteChanged: {
        previousBar.palette = currentBar.palette
        currentBar.palette = palette
        if (!Theme.reduceMotion)
            paletteFade.restart()
    }
    Component.onCompleted: currentBar.palette = palette

    Item {
        id: bar

        width: 10
        height: root.height

        // The bar's cyan glow (radius 6), drawn ahead of time (app/Components/images/renderGlows.sh) and
        // stretched along the bar: no layer and no blur passes to compile and run at launch.
        BorderImage {
            x: -8
            y: -8
            width: bar.width + 16
            height: bar.height + 16
            border.left: 13
            border.top: 14
            border.right: 13
            border.bottom: 14
            source: "qrc:/Tonaro/Components/images/legendGlow.png"
        }

        DecibelColorBar {
            id: previousBar

            anchors.fill: parent
            outlineColor: Theme.hairline
            visible: paletteFade.running
        }

        DecibelColorBar {
            id: currentBar

            objectName: "legendColorBar"
            anchors.fill: parent
            outlineColor: Theme.hairline
        }

        ThemeSpringAnimation {
            id: paletteFade

            target: currentBar
            property: "opacity"
            from: 0
            to: 1
            curve: Theme.smoothSpring
        }
    }

    Item {
        x: bar.width + Theme.spacingMedium
        width: root.width - x
        height: root.height

        Repeater {
            model: root.ticks

            Text {
                required property var modelData

                objectName: "decibelTickLabel"
                x: 0
                y: modelData.labelCentre - height / 2
                text: modelData.label
                font: Theme.axisLabelFont
                color: Theme.axis
                Accessible.ignored: true
            }
        }
    }
}
