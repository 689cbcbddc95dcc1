import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Theme

// A titled pull-down menu: the title (micro font, upper case) above a glass button showing the current
// option; the items follow `options`, the current one checked and, when the menu opens, current for the arrow
// keys. Choosing any item, the current one too, emits `selected`; the menu keeps no choice of its own.
Column {
    id: root

    property string title
    property var options: []
    property var selection
    property var label: option => String(option)
    // The pull-down itself, for tests.
    readonly property alias menu: menu

    signal selected(var option)

    spacing: Theme.spacingTiny

    Text {
        text: root.title.toLocaleUpperCase()
        font: Theme.microFont
        color: Theme.textTertiary
        Accessible.ignored: true
    }

    GlassButton {
        id: face

        objectName: "menuFace"
        text: root.label(root.selection)
        labelFont: Theme.mediumMonospacedFont
        Accessible.role: Accessible.ComboBox
        Accessible.name: root.title
        Accessible.description: text

        onClicked: menu.opened ? menu.close() : menu.popup(face, 0, face.height + 4)
    }

    Menu {
        id: menu

        // The keyboard starts at the checked option, as in a combo box, rather than above the first.
        onAboutToShow: {
            for (let index = 0; index < root.options.length; ++index) {
                if (root.options[index] === root.selection) {
                    currentIndex = index
                    return
                }
            }
        }

        background: Rectangle {
            implicitWidth: 180
            color: Theme.background
            radius: Theme.radiusMedium
            border.width: 0.5
            border.color: Theme.hairline
        }

        Repeater {
            model: root.options

            MenuItem {
                id: item

                required property var modelData
                required property int index
                readonly property bool current: root.selection === modelData

                text: root.label(modelData)
                Accessible.role: Accessible.MenuItem
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: current

                contentItem: Row {
                    spacing: Theme.spacingSmall

                    // Only the checked option makes its mark (a shader and a picture); the others keep
                    // its room.
                    Loader {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Theme.iconSmall
                        height: Theme.iconSmall
                        active: item.current

                        sourceComponent: SymbolImage {
                            name: "object-select"
                            pixelSize: Theme.iconSmall
                            color: Theme.textPrimary
                        }
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: item.text
                        font: Theme.mediumMonospacedFont
                        color: Theme.textPrimary
                    }
                }

                background: Rectangle {
                    color: item.highlighted ? Theme.highlightWash : "transparent"
                    radius: Theme.radiusSmall
                }

                onTriggered: root.selected(modelData)
            }
        }
    }
}
