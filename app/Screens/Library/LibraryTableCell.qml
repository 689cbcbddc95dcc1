import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Components
import Tonaro.Screens.Library
import Tonaro.Theme

// One cell of the results table, reused as rows scroll by. The verdict column shows the tone's symbol and
// colour, the folder column is secondary, the numeric columns use monospaced digits. Clicks, double-clicks
// and the context menu are handed to the table. Rows alternate their background and the selection's colour
// across the table's whole width.
Rectangle {
    id: root

    required property int row
    required property string display
    required property string toolTip
    required property int tone
    required property string path
    required property string cellStyle
    required property LibraryTableSelection selection
    // The table's width that no column takes, right of this cell: the last column's cell carries the row's
    // background and clicks on to the table's edge.
    property real trailingFill: 0
    readonly property bool selected: selection.revision >= 0 && selection.isSelected(row)
    readonly property bool numeric: cellStyle === "numeric"
    readonly property bool isVerdict: cellStyle === "verdict"
    readonly property color textColor: isVerdict ? Theme.toneColor(tone)
                                                 : cellStyle === "secondary" ? Theme.textSecondary : Theme.textPrimary

    signal pressedWith(int row, int button, int modifiers, point scenePosition)
    signal doubleClicked(int row)

    implicitHeight: 26
    color: selected ? Qt.rgba(Theme.cyan.r, Theme.cyan.g, Theme.cyan.b, 0.22)
                    : row % 2 === 1 ? Qt.rgba(1, 1, 1, 0.03) : "transparent"
    Accessible.role: Accessible.Cell
    Accessible.name: display
    Accessible.selectable: true
    Accessible.selected: selected

    // Only the verdict column shows a symbol: the other cells, most of the table, make none.
    Loader {
        id: toneSymbol

        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        active: root.isVerdict
        visible: active

        sourceComponent: SymbolImage {
            name: Theme.toneSymbol(root.tone)
            pixelSize: Theme.iconSmall
            color: root.textColor
        }
    }

    Text {
        anchors.left: toneSymbol.visible ? toneSymbol.right : parent.left
        anchors.right: parent.right
        anchors.leftMargin: toneSymbol.visible ? Theme.spacingSmall : root.numeric ? Theme.spacingXSmall
                                                                        : Theme.spacingMedium
        anchors.rightMargin: root.numeric ? Theme.spacingSmall : Theme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        text: root.display
        color: root.textColor
        font.family: root.numeric ? Theme.monospacedFamily : Theme.bodyFont.family
        font.pixelSize: root.numeric ? Theme.captionSize : Theme.bodyFont.pixelSize
        horizontalAlignment: root.numeric ? Text.AlignRight : Text.AlignLeft
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Rectangle {
        x: root.width
        width: root.trailingFill
        height: root.height
        visible: width > 0
        color: root.color
    }

    MouseArea {
        id: pointer

        width: root.width + root.trailingFill
        height: root.height
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: root.toolTip !== ""

        onPressed: mouse => root.pressedWith(root.row, mouse.button, mouse.modifiers,
                                             mapToItem(null, mouse.x, mouse.y))
        onDoubleClicked: mouse => {
            if (mouse.button === Qt.LeftButton)
                root.doubleClicked(root.row)
        }
    }

    ToolTip.visible: pointer.containsMouse && root.toolTip !== ""
    ToolTip.delay: 700
    ToolTip.text: root.toolTip
}
