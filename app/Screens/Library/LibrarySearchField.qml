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
    leftPadding: 28
    rightPadding: 10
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
        border.color: root.activeFocus ? Theme.cyan : Qt.rgba(1, 1, 1, 0.18)

        // A magnifier drawn from two shapes: no symbol of the table shows one.
        Item {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12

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
