import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Theme

// An entry of the results table's context menu, in the theme's colours.
MenuItem {
    id: root

    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    contentItem: Text {
        leftPadding: Theme.spacingSmall
        text: root.text
        font: Theme.bodyFont
        color: Theme.textPrimary
    }

    background: Rectangle {
        color: root.highlighted ? Theme.highlightWash : "transparent"
        radius: Theme.radiusSmall
    }
}
