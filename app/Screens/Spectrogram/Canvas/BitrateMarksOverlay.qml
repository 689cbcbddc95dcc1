import QtQuick
import Tonaro.Screens.Spectrogram.Canvas
import Tonaro.Theme

// Faint dashed lines across the plot where common MP3 and AAC encoders cut the band, each labelled with its
// bit rate at the right edge, just above the line. The canvas model places them and leaves out labels that
// would overlap.
Item {
    id: root

    // {frequency, lineY, hasLabel, label}, lineY in points from the top.
    required property var marks

    Accessible.role: Accessible.StaticText
    Accessible.name: "Marcas de bit rate"

    // Made while shown: the marks are off until asked for.
    Repeater {
        model: root.visible ? root.marks : []

        Item {
            id: mark

            required property var modelData

            objectName: "bitrateMark"
            width: root.width
            height: root.height

            DashedLine {
                y: mark.modelData.lineY - height / 2
                width: root.width
                height: 3
                color: Theme.textTertiary
                lineWidth: 0.75
                dashLength: 2
                gapLength: 4
            }

            Text {
                objectName: "bitrateMarkLabel"
                visible: mark.modelData.hasLabel
                anchors.right: parent.right
                anchors.rightMargin: 8
                y: mark.modelData.lineY - height - 1
                text: mark.modelData.label
                font: Theme.axisLabelFont
                color: Theme.textSecondary
                style: Text.Outline
                styleColor: Theme.windowBackground
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
