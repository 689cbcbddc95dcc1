import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tonaro.Components
import Tonaro.Screens.Spectrogram
import Tonaro.Screens.Spectrogram.Canvas as Canvas
import Tonaro.Theme

// The comparison of two files: A's and B's pictures stacked, each under its own header line, on one time axis
// (B moved by the found offset), one frequency axis and one legend; or the difference A − B in a diverging
// palette with its own legend. Zoom, pan and the readout move all pictures together. Escape or "Volver"
// returns to the single view.
FocusScope {
    id: root

    required property ComparisonViewModel comparison
    readonly property bool showsDifference: comparison.showsDifference
    readonly property real axisWidth: 60
    readonly property real legendWidth: 64
    readonly property real headerHeight: 26

    Accessible.role: Accessible.Pane
    Accessible.name: "Comparación"

    AuroraBackground {
        anchors.fill: parent
        intensity: 0.6
    }

    ComparisonCanvasModel {
        id: canvasModel

        comparison: root.comparison
        plotSize: Qt.size(pictureA.width, pictureA.height)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: Theme.pageTopMargin
        anchors.leftMargin: Theme.spacingXXLarge
        anchors.rightMargin: Theme.spacingXXLarge
        anchors.bottomMargin: Theme.spacingXLarge
        spacing: Theme.spacingLarge

        RowLayout {
            Layout.fillWidth: true
            // The summary elides: a narrow window never widens the page.
            Layout.minimumWidth: 0
            spacing: Theme.spacingMedium

            Text {
                objectName: "comparisonTitle"
                text: "Comparación"
                font: Theme.titleFont
                color: Theme.textPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Text {
                objectName: "summaryLine"
                Layout.fillWidth: true
                text: root.comparison.isComparing ? "Comparando… " + root.comparison.progressLabel
                                                  : root.comparison.summaryLine
                elide: Text.ElideRight
                font: Theme.bodyFont
                color: Theme.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            GlassButton {
                objectName: "stackedButton"
                text: "Apilados"
                checkable: true
                checked: !root.showsDifference
                enabled: root.comparison.hasResult
                Accessible.name: "Ver los dos espectrogramas apilados"
                onClicked: root.comparison.showsDifference = false
            }

            GlassButton {
                objectName: "differenceButton"
                text: "Diferencia"
                checkable: true
                checked: root.showsDifference
                enabled: root.comparison.hasResult
                Accessible.name: "Ver la diferencia A − B"
                onClicked: root.comparison.showsDifference = true
            }

            GlassButton {
                objectName: "exportComparisonButton"
                text: "Guardar PNG…"
                enabled: root.comparison.hasResult
                Accessible.name: "Guardar la comparación como PNG"
                onClicked: root.comparison.exportPNG()
            }

            GlassButton {
                objectName: "cancelComparisonButton"
                visible: root.comparison.isComparing
                text: "Cancelar"
                Accessible.name: "Cancelar la comparación"
                onClicked: root.comparison.cancel()
            }

            GlassButton {
                objectName: "backButton"
                text: "Volver"
                Accessible.name: "Volver al espectrograma"
                onClicked: root.comparison.close()
            }
        }

        ErrorBanner {
            objectName: "comparisonErrorBanner"
            Layout.fillWidth: true
            visible: root.comparison.isFailed
            message: root.comparison.errorMessage
        }

        // The pictures with the frequency axis at their left and the legend at their right.
        Item {
            id: plotArea

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200

            readonly property real plotX: root.axisWidth
            readonly property real plotWidth: width - root.axisWidth - root.legendWidth
            readonly property real stackedHeight: (height - 2 * root.headerHeight - Theme.spacingMedium) / 2

            ComparisonHeader {
                objectName: "headerA"
                x: plotArea.plotX
                y: 0
                width: plotArea.plotWidth
                height: root.headerHeight
                visible: !root.showsDifference
                title: root.comparison.firstTitle
                subtitle: root.comparison.firstSubtitle
                verdict: root.comparison.firstVerdict
            }

            SpectrogramGLView {
                id: pictureA

                objectName: "pictureA"
                x: plotArea.plotX
                y: root.headerHeight
                width: plotArea.plotWidth
                height: root.showsDifference ? plotArea.height - root.headerHeight : plotArea.stackedHeight
                visible: !root.showsDifference
                comparison: root.comparison
                comparisonPane: 0
                cornerRadius: Theme.radiusMedium
                backingOpacity: 0.35
                Accessible.role: Accessible.Graphic
                Accessible.name: "Espectrograma de A"

                onHovered: point => { canvasModel.hoverPoint = point; canvasModel.hovering = true }
                onHoverEnded: canvasModel.hovering = false
            }

            ComparisonHeader {
                objectName: "headerB"
                x: plotArea.plotX
                y: root.headerHeight + plotArea.stackedHeight + Theme.spacingMedium
                width: plotArea.plotWidth
                height: root.headerHeight
                visible: !root.showsDifference
                title: root.comparison.secondTitle
                subtitle: root.comparison.secondSubtitle
                verdict: root.comparison.secondVerdict
            }

            SpectrogramGLView {
                objectName: "pictureB"
                x: plotArea.plotX
                y: 2 * root.headerHeight + plotArea.stackedHeight + Theme.spacingMedium
                width: plotArea.plotWidth
                height: plotArea.stackedHeight
                visible: !root.showsDifference
                comparison: root.comparison
                comparisonPane: 1
                cornerRadius: Theme.radiusMedium
                backingOpacity: 0.35
                Accessible.role: Accessible.Graphic
                Accessible.name: "Espectrograma de B"

                onHovered: point => { canvasModel.hoverPoint = point; canvasModel.hovering = true }
                onHoverEnded: canvasModel.hovering = false
            }

            ComparisonHeader {
                objectName: "headerDifference"
                x: plotArea.plotX
                y: 0
                width: plotArea.plotWidth
                height: root.headerHeight
                visible: root.showsDifference
                title: "Diferencia A − B"
                subtitle: root.comparison.offsetLine
            }

            SpectrogramGLView {
                objectName: "pictureDifference"
                x: plotArea.plotX
                y: root.headerHeight
                width: plotArea.plotWidth
                height: plotArea.height - root.headerHeight
                visible: root.showsDifference
                comparison: root.comparison
                comparisonPane: 2
                cornerRadius: Theme.radiusMedium
                backingOpacity: 0.35
                Accessible.role: Accessible.Graphic
                Accessible.name: "Diferencia entre A y B"

                onHovered: point => { canvasModel.hoverPoint = point; canvasModel.hovering = true }
                onHoverEnded: canvasModel.hovering = false
            }

            Repeater {
                // One frequency axis beside each picture shown, all on the same scale.
                model: root.showsDifference ? [root.headerHeight]
                                            : [root.headerHeight,
                                               2 * root.headerHeight + plotArea.stackedHeight + Theme.spacingMedium]

                Canvas.FrequencyAxisView {
                    required property real modelData

                    objectName: "frequencyAxis"
                    x: 0
                    y: modelData
                    width: root.axisWidth - Theme.spacingXSmall
                    height: pictureA.height
                    ticks: canvasModel.frequencyTicks
                }
            }

            Canvas.DecibelLegendView {
                objectName: "comparisonLegend"
                x: plotArea.plotX + plotArea.plotWidth + Theme.spacingMedium
                y: root.headerHeight
                width: root.legendWidth - Theme.spacingMedium
                height: pictureA.height
                palette: canvasModel.palette
                ticks: canvasModel.decibelTicks
                accessibleName: canvasModel.legendAccessibleName
            }

            // Time, frequency and every picture's level under the pointer, over the top picture's corner.
            Canvas.CursorReadoutView {
                objectName: "comparisonReadout"
                x: plotArea.plotX + plotArea.plotWidth - width - Theme.spacingLarge
                y: root.headerHeight + Theme.spacingLarge
                visible: canvasModel.hasReadout
                timeText: canvasModel.readoutTime
                frequencyText: canvasModel.readoutFrequency
                levelText: canvasModel.readoutLevels
            }

            ProgressRing {
                objectName: "comparisonProgress"
                anchors.centerIn: parent
                width: 72
                height: 72
                visible: root.comparison.isComparing
                progress: root.comparison.progress
                valueText: root.comparison.progressLabel
                Accessible.name: "Comparando: " + root.comparison.progressLabel
            }
        }

        Canvas.TimeAxisView {
            objectName: "timeAxis"
            Layout.leftMargin: root.axisWidth
            Layout.rightMargin: root.legendWidth
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            ticks: canvasModel.timeTicks
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            clip: true
            spacing: Theme.spacingXLarge

            Text {
                text: "Diferencia por bandas (A − B):"
                font: Theme.captionFont
                color: Theme.textSecondary
                visible: root.comparison.hasResult
                Accessible.ignored: true
            }

            Repeater {
                model: root.comparison.bands

                Text {
                    required property var modelData

                    objectName: "bandDifference"
                    text: modelData.label + ": " + modelData.value
                    font: Theme.captionFont
                    color: Theme.textPrimary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Item {
                Layout.fillWidth: true
            }
        }
    }

    NoticeToast {
        objectName: "comparisonNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96
        visible: root.comparison.notice !== ""
        message: root.comparison.notice
    }

    // Keyboard: Escape goes back, D switches the view, + and − zoom time, the arrows pan, 0 resets.
    Shortcut {
        sequence: "Escape"
        onActivated: root.comparison.close()
    }
    Shortcut {
        sequence: "D"
        enabled: root.comparison.hasResult
        onActivated: root.comparison.showsDifference = !root.comparison.showsDifference
    }
    Shortcut {
        sequences: ["+", "="]
        onActivated: root.comparison.viewport.zoom(2.0, 0.5, 0.5, false)
    }
    Shortcut {
        sequence: "-"
        onActivated: root.comparison.viewport.zoom(0.5, 0.5, 0.5, false)
    }
    Shortcut {
        sequence: "0"
        onActivated: root.comparison.viewport.resetZoom()
    }
    Shortcut {
        sequence: "Left"
        onActivated: root.comparison.viewport.pan(-0.1, 0)
    }
    Shortcut {
        sequence: "Right"
        onActivated: root.comparison.viewport.pan(0.1, 0)
    }
}
