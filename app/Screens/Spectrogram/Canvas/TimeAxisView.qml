import QtQuick
import Tonaro.Theme

// The time axis below the plot: for each tick a 5-point mark down from the top edge and its label centred
// under it, 9 points down. The canvas model places the ticks by the picture's own mapping.
Item {
    id: root

    // {value, position, labelCentre, label}, positions in points from the left.
    required property var ticks

    Accessible.role: Accessible.Graphic
    Accessible.name: "Eje de tiempo"

    Repeater {
        model: root.ticks

        Item {
            id: tick

            required property var modelData

            Rectangle {
                x: tick.modelData.position - 0.5
                y: 0
                width: 1
                height: 5
                color: Theme.axis
            }

            Text {
                objectName: "timeTickLabel"
                x: tick.modelData.labelCentre - width / 2
                y: 9
                text: tick.modelData.label
                font: Theme.axisLabelFont
                color: Theme.axis
                Accessible.ignored: true
            }
        }
    }
}
