import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Components
import Tonaro.Theme

// One filter chip: its title and count in a capsule of its accent colour, filled and outlined more strongly
// while selected. A click asks for its filter, also when it is already selected.
AbstractButton {
    id: root

    required property string title
    required property int count
    required property color accent
    required property bool selected
    // 0 … 1 as the chip is selected, following the snappy spring.
    property real selectedness: selected ? 1 : 0

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    topPadding: Theme.spacingXSmall
    bottomPadding: Theme.spacingXSmall
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + count
    Accessible.checkable: true
    Accessible.checked: selected

    SpringBehavior on selectedness { curve: Theme.snappySpring }

    contentItem: Row {
        spacing: Theme.spacingSmall

        Text {
            text: root.title
            font: Theme.captionFont
            color: root.selected ? Theme.textPrimary : Theme.textSecondary
        }

        NumericTransitionText {
            objectName: "chipCount"
            text: root.count
            font.family: Theme.monospacedFamily
            font.pixelSize: Theme.captionFont.pixelSize
            font.weight: Theme.captionFont.weight
            color: root.selected ? Theme.textPrimary : Theme.textSecondary
            Accessible.ignored: true
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b,
                       0.10 + 0.18 * root.selectedness + (root.hovered ? 0.04 : 0))
        border.width: root.visualFocus ? 2 : 0.5 + 0.5 * root.selectedness
        border.color: root.visualFocus ? Theme.textPrimary
                                       : Qt.rgba(root.accent.r, root.accent.g, root.accent.b,
                                                 0.25 + 0.45 * root.selectedness)
    }
}
