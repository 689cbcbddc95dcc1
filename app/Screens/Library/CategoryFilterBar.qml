import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Screens.Library
import Tonaro.Theme

// The filter chips, scrolling sideways when they do not fit: "Todos", "Sospechosos", a divider, then one chip
// per category that has rows, in category order. Filters are named by their keys ("all", "suspicious" or a
// category's raw value).
Flickable {
    id: root

    property int total: 0
    property int suspicious: 0
    // {category, title, tone, count} for each category present.
    property var counts: []
    property string selection: "all"

    signal select(string filter)

    implicitHeight: chips.implicitHeight
    contentWidth: chips.implicitWidth
    contentHeight: chips.implicitHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Filtros"

    Row {
        id: chips

        spacing: Theme.spacingMedium

        CategoryFilterChip {
            objectName: "chip-all"
            title: "Todos"
            count: root.total
            accent: Theme.cyan
            selected: root.selection === "all"

            onClicked: root.select("all")
        }

        CategoryFilterChip {
            objectName: "chip-suspicious"
            title: "Sospechosos"
            count: root.suspicious
            accent: Theme.negative
            selected: root.selection === "suspicious"

            onClicked: root.select("suspicious")
        }

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 18
            color: Theme.hairline
        }

        Repeater {
            model: root.counts

            CategoryFilterChip {
                required property var modelData

                objectName: "chip-" + modelData.category
                title: modelData.title
                count: modelData.count
                accent: Theme.toneColor(modelData.tone)
                selected: root.selection === modelData.category

                onClicked: root.select(modelData.category)
            }
        }
    }
}
