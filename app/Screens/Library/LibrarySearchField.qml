import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Theme

// The toolbar's search field over file names and folders, on a glass capsule. Escape empties it.
TextField {
    id: root

    placeholderText: "Buscar canción o carpeta"
    placeholderTextColor: Theme.textTertiary
    color: Theme.textPrimary
    selectionColor: Qt.rgba(Theme.cyan.r, Theme.cyan.g, Theme.cyan.b, 0.45)
    selectedTextColor: Theme.textPrimary
    font: Theme.bodyFont
    // Room for the magnifier.
    leftPadding: Theme.spacingRegular + Theme.iconSmall + Theme.spacingSmall
    rightPadding: Theme.spacingRegular
    Accessible.role: Accessible.EditableText
    Accessible.name: "Buscar canción o carpeta"
    Accessible.searchEdit: true

    Keys.onEscapePressed: event => {
        if (text === "") {
            event.accepted = false
            return
        }
        clear()
    }

    background: Rectangle {
        implicitWidth: 260
        implicitHeight: 28
        radius: height / 2
        color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, Theme.reduceTransparency ? 1 : 0.5)
        border.width: root.activeFocus ? 1.5 : 0.5
        border.color: root.activeFocus ? Theme.cyan : Theme.glassEdge

        // A magnifier drawn from two shapes: no symbol of the table shows one.
        Item {
            x: Theme.spacingRegular
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.iconSmall
            height: Theme.iconSmall

            Rectangle {
                width: 9
                height: 9
                radius: 4.5
                color: "transparent"
                border.width: 1.5
                border.color: Theme.textSecondary
            }

            Rectangle {
                x: 7.5
                y: 8
                width: 5
                height: 1.5
                radius: 0.75
                rotation: 45
                color: Theme.textSecondary
            }
        }
    }
}
