import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tonaro.Components
import Tonaro.Screens.Spectrogram
import Tonaro.Theme

// The row above the picture: the file's name and facts, the analysis progress or the way back to a hidden
// verdict card, and the button that opens another file.
RowLayout {
    id: root

    required property SpectrogramViewModel viewModel
    readonly property bool showsProgress: viewModel.isAnalyzing
    readonly property bool showsVerdictButton: !viewModel.isAnalyzing && viewModel.hasQuality
                                               && !viewModel.display.showsQualityPanel

    signal toggleQuality()
    signal open()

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
            name: "audio-x-generic"
            pixelSize: Theme.iconLarge
            brandFill: true
            variableColor: root.viewModel.isAnalyzing
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spacingTiny

        Text {
            objectName: "fileTitle"
            Layout.fillWidth: true
            text: root.viewModel.fileTitle
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font: Theme.titleFont
            color: Theme.textPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            objectName: "fileSubtitle"
            Layout.fillWidth: true
            visible: root.viewModel.hasFile
            text: root.viewModel.fileSubtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.mediumMonospacedFont
            color: Theme.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Row {
        objectName: "progress"
        spacing: Theme.spacingMedium
        visible: opacity > 0
        opacity: root.showsProgress ? 1 : 0
        scale: root.showsProgress ? 1 : 0.8

        TimedBehavior on opacity {}
        TimedBehavior on scale {}

        NumericTransitionText {
            objectName: "progressText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.viewModel.progressLabel
            font: Theme.mediumMonospacedFont
            color: Theme.textPrimary
            Accessible.name: "Progreso " + text
        }

        ProgressRing {
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            lineWidth: 3
            progress: root.viewModel.progress
            valueText: root.viewModel.progressLabel
        }
    }

    // The way back to the hidden card, in the verdict's tone.
    GlassButton {
        objectName: "verdictButton"
        visible: opacity > 0
        opacity: root.showsVerdictButton ? 1 : 0
        scale: root.showsVerdictButton ? 1 : 0.8
        enabled: root.showsVerdictButton
        text: root.viewModel.verdict.headline
        systemImage: Theme.toneSymbol(root.viewModel.verdict.tone)
        symbolSize: Theme.iconRegular
        tint: Theme.toneColor(root.viewModel.verdict.tone)
        Accessible.description: "Mostrar veredicto"

        TimedBehavior on opacity {}
        TimedBehavior on scale {}

        onClicked: root.toggleQuality()
    }

    GlassButton {
        objectName: "openButton"
        text: "Abrir"
        systemImage: "folder"
        Accessible.description: "Abrir archivo (Ctrl+O)"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Abrir archivo (Ctrl+O)"

        onClicked: root.open()
    }
}
