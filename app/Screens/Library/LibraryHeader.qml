import QtQuick
import QtQuick.Layouts
import Tonaro.Components
import Tonaro.Screens.Library
import Tonaro.Theme

// What is being analysed: the icon tile, the title and the counters; while scanning the progress ring and
// "Detener", otherwise "Exportar CSV"; and "Analizar carpeta".
RowLayout {
    id: root

    required property LibraryViewModel viewModel

    spacing: Theme.spacingLarge

    Item {
        Layout.preferredWidth: 40
        Layout.preferredHeight: 40

        GlassPanelModifier {
            anchors.fill: parent
            cornerRadius: Theme.radiusTile
        }

        SymbolImage {
            anchors.centerIn: parent
            name: "library-music"
            pixelSize: Theme.iconLarge
            brandFill: true
            variableColor: root.viewModel.isScanning
        }
    }

    Column {
        Layout.fillWidth: true
        spacing: Theme.spacingTiny

        Text {
            objectName: "headerTitle"
            width: parent.width
            text: root.viewModel.title
            font: Theme.titleFont
            color: Theme.textPrimary
            elide: Text.ElideMiddle
            maximumLineCount: 1
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        NumericTransitionText {
            objectName: "headerSubtitle"
            width: Math.min(implicitWidth, parent.width)
            text: root.viewModel.subtitle
            font: Theme.mediumMonospacedFont
            color: Theme.textSecondary
        }
    }

    ProgressRing {
        objectName: "progressRing"
        Layout.preferredWidth: 22
        Layout.preferredHeight: 22
        visible: root.viewModel.isScanning
        progress: root.viewModel.progress
        valueText: root.viewModel.progressLabel
        lineWidth: 3
    }

    GlassButton {
        objectName: "stopButton"
        visible: root.viewModel.isScanning
        text: "Detener"
        systemImage: "media-playback-stop"

        onClicked: root.viewModel.cancel()
    }

    GlassButton {
        objectName: "exportButton"
        visible: !root.viewModel.isScanning
        enabled: root.viewModel.canExport
        opacity: enabled ? 1 : 0.45
        text: "Exportar CSV"
        systemImage: "x-office-spreadsheet"

        onClicked: root.viewModel.exportReport()
    }

    GlassButton {
        objectName: "analyzeFolderButton"
        text: "Analizar carpeta"
        systemImage: "folder-new"

        onClicked: root.viewModel.presentFolderPanel()
    }
}
