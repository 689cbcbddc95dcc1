import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tonaro.Components
import Tonaro.Screens.Spectrogram
import Tonaro.Theme

// Every analysis and display choice in one glass bar: palette, window, transform size, stream, channel, the
// decibel limits and the frequency scale, then the zoom reset, verdict and export buttons. The row scrolls
// sideways when the window is too narrow for it.
Item {
    id: root

    required property SpectrogramViewModel viewModel

    implicitHeight: row.implicitHeight + 2 * Theme.spacingLarge

    GlassPanelModifier {
        anchors.fill: parent
        cornerRadius: Theme.radiusCard
    }

    Flickable {
        id: scroller

        objectName: "controlsScroller"
        anchors.fill: parent
        contentWidth: row.width + 2 * Theme.spacingXLarge
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.horizontal: ScrollBar {
            policy: scroller.contentWidth > scroller.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        RowLayout {
            id: row

            x: Theme.spacingXLarge
            y: Theme.spacingLarge
            width: Math.max(implicitWidth, scroller.width - 2 * Theme.spacingXLarge)
            spacing: Theme.spacingXLarge

            LabeledMenu {
                objectName: "paletteMenu"
                title: "Paleta"
                options: root.viewModel.display.paletteLabels.map((label, index) => index)
                selection: root.viewModel.display.paletteIndex
                label: index => root.viewModel.display.paletteLabels[index] ?? ""

                onSelected: index => root.viewModel.display.selectPalette(index)
            }

            LabeledMenu {
                objectName: "windowMenu"
                title: "Ventana"
                options: root.viewModel.display.windowLabels.map((label, index) => index)
                selection: root.viewModel.display.windowIndex
                label: index => root.viewModel.display.windowLabels[index] ?? ""

                onSelected: index => root.viewModel.display.selectWindow(index)
            }

            LabeledMenu {
                objectName: "fftSizeMenu"
                title: "DFT"
                options: root.viewModel.display.fftSizeLabels.map((label, index) => index)
                selection: root.viewModel.display.fftSizeIndex
                label: index => root.viewModel.display.fftSizeLabels[index] ?? ""

                onSelected: index => root.viewModel.display.selectFFTSize(index)
            }

            LabeledMenu {
                objectName: "streamMenu"
                visible: root.viewModel.display.streamLabels.length >= 2
                title: "Pista"
                options: root.viewModel.display.streamLabels.map((label, index) => index)
                selection: root.viewModel.display.streamIndex
                label: index => root.viewModel.display.streamLabels[index] ?? ""

                onSelected: index => root.viewModel.display.setStreamIndex(index)
            }

            LabeledMenu {
                objectName: "channelMenu"
                title: "Canal"
                options: root.viewModel.display.channelLabels.map((label, index) => index)
                selection: root.viewModel.display.channelIndex
                label: index => root.viewModel.display.channelLabels[index] ?? ""

                onSelected: index => root.viewModel.display.selectChannel(index)
            }

            ValueStepper {
                objectName: "upperStepper"
                title: "Superior"
                value: root.viewModel.display.upperLimitLabel

                onDecrement: root.viewModel.display.stepUpperLimit(false)
                onIncrement: root.viewModel.display.stepUpperLimit(true)
            }

            ValueStepper {
                objectName: "lowerStepper"
                title: "Inferior"
                value: root.viewModel.display.lowerLimitLabel

                onDecrement: root.viewModel.display.stepLowerLimit(false)
                onIncrement: root.viewModel.display.stepLowerLimit(true)
            }

            LabeledMenu {
                objectName: "scaleMenu"
                title: "Escala"
                options: root.viewModel.display.frequencyScaleLabels.map((label, index) => index)
                selection: root.viewModel.display.frequencyScaleIndex
                label: index => root.viewModel.display.frequencyScaleLabels[index] ?? ""

                onSelected: index => root.viewModel.display.selectFrequencyScale(index)
            }

            Item {
                Layout.fillWidth: true
            }

            Row {
                Layout.alignment: Qt.AlignBottom
                spacing: Theme.spacingMedium

                GlassButton {
                    id: resetZoomButton

                    objectName: "resetZoomButton"
                    visible: opacity > 0
                    opacity: root.viewModel.viewport.isZoomed ? 1 : 0
                    scale: root.viewModel.viewport.isZoomed ? 1 : 0.6
                    systemImage: "zoom-original"
                    Accessible.name: "Restablecer zoom"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Restablecer zoom (Ctrl+0)"

                    TimedBehavior on opacity {}
                    TimedBehavior on scale {}

                    onClicked: root.viewModel.viewport.resetZoom()
                }

                GlassButton {
                    objectName: "verdictToggleButton"
                    enabled: root.viewModel.hasQuality
                    opacity: enabled ? 1 : 0.4
                    systemImage: "security-high"
                    Accessible.name: "Veredicto"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Veredicto"

                    onClicked: root.viewModel.display.toggleQualityPanel()
                }

                GlassButton {
                    objectName: "exportButton"
                    enabled: !root.viewModel.isAnalyzing
                    opacity: enabled ? 1 : 0.4
                    systemImage: "document-export"
                    Accessible.name: "Exportar PNG"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Exportar PNG"

                    onClicked: root.viewModel.exportPNG()
                }
            }
        }
    }
}
