import QtQuick
import Tonaro.Theme

// A small capsule label: optional symbol and text in the caption font, tinted, on the tint at 12 % with a
// 0.5 outline of the tint at 25 %.
Item {
    id: root

    property string text
    property string systemImage
    property color tint: Theme.textSecondary

    implicitWidth: content.implicitWidth + 2 * Theme.spacingMedium
    implicitHeight: content.implicitHeight + 2 * Theme.spacingXSmall
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.12)
        border.width: 0.5
        border.color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.25)
    }

    Row {
        id: content

        anchors.centerIn: parent
        spacing: Theme.spacingXSmall

        // Built only for a chip with a symbol: most chips have none, and a screen shows many at once.
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: root.systemImage !== ""
            visible: active

            sourceComponent: SymbolImage {
                name: root.systemImage
                pixelSize: Theme.iconXSmall
                color: root.tint
            }
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: Theme.captionFont
            color: root.tint
        }
    }
}
