import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Screens.Library
import Tonaro.Theme

// The results: a table over the library's table model (which filters, searches and sorts), its headers
// sorting on click, multi-selection with Ctrl and Shift, a context menu, and double-click or Return opening
// the first selected file. Only the visible cells exist; they are reused while scrolling.
FocusScope {
    id: root

    required property LibraryTableModel model
    required property LibraryRowActions rowActions
    readonly property alias selection: tableSelection
    readonly property alias table: table
    readonly property alias contextMenu: contextMenu
    // The paths the open context menu applies to.
    property var menuPaths: []

    signal open(string path)
    // "Comparar" on two selected rows: the first row's file is A, the second's B.
    signal compare(string first, string second)

    function openSelection() {
        const paths = tableSelection.selectedPaths()
        if (paths.length > 0)
            root.open(paths[0])
    }

    function showContextMenu(row: int, position: point) {
        root.menuPaths = tableSelection.pathsForContextMenu(row)
        if (root.menuPaths.length > 0)
            contextMenu.popup(root, root.mapFromItem(null, position))
    }

    Accessible.role: Accessible.Table
    Accessible.name: "Resultados"

    LibraryTableSelection {
        id: tableSelection

        model: root.model
    }

    LibraryColumnLayout {
        id: columns

        availableWidth: table.width

        onLayoutChanged: table.forceLayout()
    }

    HorizontalHeaderView {
        id: header

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        syncView: table
        clip: true

        delegate: Item {
            id: headerCell

            required property int column
            required property string display
            readonly property bool sorted: root.model.sortColumn === column
            // The numeric columns align right, as their cells do.
            readonly property bool numeric: root.model.columnStyle(column) === "numeric"

            implicitHeight: 28

            AbstractButton {
                id: headerButton

                objectName: "header-" + headerCell.column
                anchors.fill: parent
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.ColumnHeader
                Accessible.name: headerCell.display + (headerCell.sorted ? (root.model.sortAscending ? ", orden ascendente"
                                                                                                     : ", orden descendente")
                                                                         : "")

                contentItem: Row {
                    layoutDirection: headerCell.numeric ? Qt.RightToLeft : Qt.LeftToRight
                    spacing: Theme.spacingTiny
                    leftPadding: headerCell.numeric ? Theme.spacingTiny : Theme.spacingMedium
                    rightPadding: headerCell.numeric ? Theme.spacingSmall : Theme.spacingMedium

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: headerCell.display
                        font: Theme.captionFont
                        color: headerCell.sorted ? Theme.textPrimary : Theme.textSecondary
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: headerCell.sorted
                        text: root.model.sortAscending ? "▲" : "▼"
                        font: Theme.microFont
                        color: Theme.textSecondary
                    }
                }

                background: Rectangle {
                    color: headerButton.down ? Theme.hoverWash : "transparent"
                    border.width: headerButton.visualFocus ? 2 : 0
                    border.color: Theme.textPrimary
                }

                onClicked: root.model.sortByHeader(headerCell.column)
            }
        }
    }

    // The header's lower edge, across the whole width.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        height: 1
        color: Theme.hairline
    }

    TableView {
        id: table

        objectName: "resultsTable"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        model: root.model
        clip: true
        reuseItems: true
        focus: true
        activeFocusOnTab: true
        boundsBehavior: Flickable.StopAtBounds
        columnWidthProvider: column => columns.widthOf(column)
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        delegate: LibraryTableCell {
            required property int column

            selection: tableSelection
            trailingFill: column === table.columns - 1 ? Math.max(0, table.width - columns.totalWidth) : 0

            onPressedWith: (row, button, modifiers, position) => {
                table.forceActiveFocus()
                if (button === Qt.RightButton)
                    root.showContextMenu(row, position)
                else
                    tableSelection.click(row, modifiers)
            }
            onDoubleClicked: root.openSelection()
        }

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                tableSelection.moveCurrent(event.key === Qt.Key_Up ? -1 : 1, event.modifiers)
                table.positionViewAtRow(tableSelection.currentRow, TableView.Contain)
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                root.openSelection()
            } else if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)) {
                tableSelection.selectAll()
            } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                root.showContextMenu(-1, table.mapToItem(null, 24, 24))
            } else {
                return
            }
            event.accepted = true
        }

        // The keyboard focus, drawn around the table.
        Rectangle {
            parent: table
            anchors.fill: parent
            color: "transparent"
            border.width: table.activeFocus ? 1 : 0
            border.color: Qt.rgba(Theme.cyan.r, Theme.cyan.g, Theme.cyan.b, 0.6)
            z: 2
        }
    }

    Menu {
        id: contextMenu

        objectName: "contextMenu"

        background: Rectangle {
            implicitWidth: 210
            color: Theme.background
            radius: Theme.radiusMedium
            border.width: 0.5
            border.color: Theme.hairline
        }

        LibraryMenuItem {
            objectName: "menuOpen"
            text: "Ver espectrograma"

            onTriggered: root.open(root.menuPaths[0])
        }

        LibraryMenuItem {
            objectName: "menuCompare"
            text: "Comparar"
            // Exactly two files: A and B.
            enabled: root.menuPaths.length === 2

            onTriggered: root.compare(root.menuPaths[0], root.menuPaths[1])
        }

        LibraryMenuItem {
            objectName: "menuReveal"
            text: "Mostrar en la carpeta"

            onTriggered: root.rowActions.showInFolder(root.menuPaths)
        }

        LibraryMenuItem {
            objectName: "menuCopy"
            text: "Copiar ruta"

            onTriggered: root.rowActions.copyPaths(root.menuPaths)
        }
    }
}
