import QtQuick
import Tonaro.Theme

// The frequency axis left of the plot: for each tick a 5-point mark at the right edge and its label ending
// 8 points before that edge. The canvas model places the ticks by the picture's own mapping.
Item {
    id: root

    // {value, position, labelCentre, label}, positions in points from the top.
    required property var ticks

    Accessible.role: Accessible.Graphic
    Accessible.name: "Eje de frecuencia"

    Repeater {
        model: root.ticks

        Item {
            id: tick

            required property var modelData

            Rectangle {
                x: root.width - 5
                y: tick.modelData.position - 0.5
                width: 5
                height: 1
                color: Theme.axis
            }

            Text {
                objectName: "frequencyTickLabel"
                x: root.width - 8 - width
                y: tick.modelData.labelCentre - height / 2
                text: tick.modelData.label
                font: Theme.axisLabelFont
                color: Theme.axis
                Accessible.ignored: true
            }
        }
    }
}
