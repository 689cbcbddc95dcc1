import QtQuick
import Tonaro.Theme

// A row of chips, one per format, in the given order.
Row {
    id: root

    property var formats: []

    spacing: Theme.spacingMedium

    Repeater {
        model: root.formats

        TagChip {
            required property string modelData

            text: modelData
            tint: Theme.textSecondary
        }
    }
}
