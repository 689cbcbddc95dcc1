import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Screens.Spectrogram.Canvas
import Tonaro.Theme

// The mixed-source analysis along the time axis: one bar per stretch of the file, in the negative tone where
// it shows a codec's wall, in the positive tone where it does not, and barely visible where it was too quiet
// to judge. The pointer on a bar shows what was found there, with the wall's frequency.
Item {
    id: root

    // {index, x, width, isAnalysed, hasWall, description}, x in points from the left.
    required property var segments
    // "Mapa de tramos: 6 de 16 con pared".
    required property string accessibleName

    Accessible.role: Accessible.List
    Accessible.name: accessibleName

    Repeater {
        model: root.segments

        Rectangle {
            id: bar

            required property var modelData

            objectName: "segmentMark"
            // A hair of space between neighbours keeps the stretches apart.
            x: modelData.x + 0.5
            width: Math.max(1, modelData.width - 1)
            height: root.height
            radius: Math.min(2, height / 2)
            color: modelData.hasWall ? Theme.negative
                                     : modelData.isAnalysed ? Qt.rgba(Theme.positive.r, Theme.positive.g,
                                                                      Theme.positive.b, 0.45)
                                                            : Theme.hairline
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.description

            HoverHandler {
                id: hover
            }

            ToolTip {
                objectName: "segmentToolTip"
                visible: hover.hovered
                delay: 200
                text: bar.modelData.description
            }
        }
    }
}
