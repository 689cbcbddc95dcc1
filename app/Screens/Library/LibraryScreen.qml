import QtQuick
import QtQuick.Layouts
import Tonaro.Components
import Tonaro.Screens.Library
import Tonaro.Theme

// The library window's content on the aurora: the empty state until the first run, then the header, the
// filter chips and the results table under a toolbar with the search field; notices at the bottom. Local files
// and folders dropped anywhere on it are analysed as dropped; a drag carrying anything else is refused.
Item {
    id: root

    required property LibraryViewModel viewModel
    // The desktop side of the context menu; tests give it a recording desktop.
    property LibraryRowActions rowActions: LibraryRowActions {}
    readonly property bool isDropTargeted: fileDrop.containsDrag
    // 0 before the first run … 1 with the results, following the standard spring.
    property real started: viewModel.hasStarted ? 1 : 0
    // 0 … 1 as a notice is shown, following the standard spring.
    property real noticePresence: viewModel.hasNotice ? 1 : 0

    // A row asks to be shown in the spectrogram window.
    signal openFileRequested(string path)
    // Two rows' files to compare in the spectrogram window.
    signal compareRequested(string first, string second)

    implicitWidth: 1180
    implicitHeight: 760

    SpringBehavior on started {}

    SpringBehavior on noticePresence {}

    AuroraBackground {
        anchors.fill: parent
        intensity: 0.8
    }

    Item {
        id: toolbar

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 44
        visible: root.viewModel.hasStarted

        LibrarySearchField {
            id: searchField

            objectName: "searchField"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingXXLarge
            anchors.bottom: parent.bottom
            width: 260
            text: root.viewModel.searchText

            onTextChanged: root.viewModel.searchText = text
        }
    }

    LibraryEmptyState {
        objectName: "emptyState"
        anchors.fill: parent
        anchors.topMargin: Theme.pageTopMargin
        anchors.leftMargin: Theme.spacingXXLarge
        anchors.rightMargin: Theme.spacingXXLarge
        anchors.bottomMargin: Theme.spacingXXLarge
        visible: root.started < 0.99
        opacity: 1 - root.started
        isTargeted: root.isDropTargeted

        onOpen: root.viewModel.presentFolderPanel()
    }

    ColumnLayout {
        id: results

        objectName: "results"
        anchors.fill: parent
        anchors.topMargin: toolbar.height + 28
        anchors.leftMargin: Theme.spacingXXLarge
        anchors.rightMargin: Theme.spacingXXLarge
        anchors.bottomMargin: Theme.spacingXXLarge
        spacing: Theme.spacingXLarge
        visible: root.started > 0.01
        opacity: root.started

        LibraryHeader {
            objectName: "header"
            Layout.fillWidth: true
            viewModel: root.viewModel
        }

        CategoryFilterBar {
            objectName: "filterBar"
            Layout.fillWidth: true
            total: root.viewModel.rowCount
            suspicious: root.viewModel.suspiciousCount
            counts: root.viewModel.categoryCounts
            selection: root.viewModel.filter

            onSelect: filter => root.viewModel.filter = filter
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            GlassPanelModifier {
                anchors.fill: parent
                cornerRadius: Theme.radiusPanel
            }

            LibraryResultsTable {
                objectName: "resultsTable"
                anchors.fill: parent
                anchors.margins: Theme.spacingMedium
                model: root.viewModel.table
                rowActions: root.rowActions

                onOpen: path => root.openFileRequested(path)
                onCompare: (first, second) => root.compareRequested(first, second)
            }

            DropTargetHalo {
                anchors.fill: parent
                visible: root.isDropTargeted
                isTargeted: root.isDropTargeted
            }
        }
    }

    NoticeToast {
        id: toast

        objectName: "noticeToast"
        symbolSize: Theme.iconSmall
        symbolColor: Theme.textPrimary
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - Theme.spacingXXLarge - height + (1 - root.noticePresence) * (Theme.spacingXXLarge + height)
        visible: root.noticePresence > 0.01
        opacity: root.noticePresence
    }

    // The last notice stays written while its toast leaves.
    Connections {
        target: root.viewModel

        function onNoticeChanged() {
            if (root.viewModel.hasNotice)
                toast.message = root.viewModel.notice
        }
    }

    FileDropArea {
        id: fileDrop

        objectName: "dropArea"
        anchors.fill: parent

        onFilesDropped: urls => root.viewModel.analyzeUrls(urls)
    }
}
