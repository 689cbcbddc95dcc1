import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Theme

// A menu entry with its keyboard shortcut shown on the right, and its check mark on the left when checkable.
// The shortcut belongs to the entry's action, so it works while the menu is closed and does nothing while the
// entry is disabled.
MenuItem {
    id: root

    property string shortcutText: action && action.shortcut !== undefined ? String(action.shortcut) : ""

    contentItem: Item {
        implicitWidth: title.anchors.leftMargin + title.implicitWidth + shortcutLabel.implicitWidth + 36
        implicitHeight: title.implicitHeight

        Text {
            id: title

            anchors.left: parent.left
            // A checkable entry leaves room for its check mark.
            anchors.leftMargin: root.checkable && root.indicator ? root.indicator.width + root.spacing : 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: Theme.bodyFont
            color: root.enabled ? (root.highlighted ? root.palette.highlightedText : Theme.textPrimary)
                                : Theme.textTertiary
        }

        Text {
            id: shortcutLabel

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.shortcutText
            font: Theme.captionFont
            color: root.enabled ? Theme.textSecondary : Theme.textTertiary
        }
    }
}
