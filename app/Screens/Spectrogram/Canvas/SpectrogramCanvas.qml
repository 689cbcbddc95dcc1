import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Screens.Spectrogram.Canvas
import Tonaro.Theme

// The spectrogram picture with its axes and legend: the frequency axis (64 points) left of the plot, the
// map of stretches (10 points) and the time axis (26 points) below it, the decibel legend (72 points) right
// of it. On the plot: the GPU picture, the bit-rate marks on request, the cutoff marker while the verdict
// panel is shown, and the crosshair and readout under the pointer. The screen
// lays the verdict card over the plot's top-right corner. Each axis tells, in its tooltip, how to zoom it.
Item {
    id: root

    required property SpectrogramViewModel viewModel
    // The pointer over the plot in unit coordinates (origin bottom-left), while `hovering`.
    property point hoverPoint: Qt.point(0, 0)
    property bool hovering: false
    // The listening controls (a PlaybackController), when the window plays: the playhead and the loop on the
    // plot, a click on the time axis (or Shift+click on the picture) moves the playhead, a drag along the
    // time axis chooses the loop passage.
    property QtObject playback: null
    readonly property real frequencyColumnWidth: 64
    readonly property real legendColumnWidth: 72
    readonly property real timeAxisHeight: 26
    readonly property real segmentBandHeight: 10
    // How to zoom, for the axes' tooltips and the picture's description (Alt + wheel works too, where the
    // window manager leaves it alone).
    readonly property string timeZoomHint: "Acercar o alejar el tiempo: rueda del ratón (doble clic o Ctrl+0 "
                                           + "lo restablece)"
    readonly property string frequencyZoomHint: "Acercar o alejar la frecuencia: Shift + rueda del ratón, "
                                                + "o Z y Shift+Z"

    SpectrogramCanvasModel {
        id: canvasModel

        viewModel: root.viewModel
        plotSize: Qt.size(plot.width, plot.height)
        hoverPoint: root.hoverPoint
        hovering: root.hovering
    }

    FrequencyAxisView {
        objectName: "frequencyAxis"
        width: root.frequencyColumnWidth
        height: plot.height
        ticks: canvasModel.frequencyTicks

        HoverHandler {
            id: frequencyAxisHover
        }

        // Beside the pointer: at the end of the long axis it would be far from where the pointer rests.
        ToolTip {
            x: frequencyAxisHover.point.position.x + 12
            y: frequencyAxisHover.point.position.y + 18
            visible: frequencyAxisHover.hovered
            delay: 600
            text: root.frequencyZoomHint
        }
    }

    // The plot's cyan shadow, shaded only in the four strips around the plot: the plot covers the inside, and a
    // software rasteriser would spend a quarter of each frame shading it for nothing.
    Repeater {
        model: 4

        Item {
            required property int index
            readonly property real margin: 24
            readonly property bool horizontal: index < 2

            x: horizontal ? plot.x - margin : index === 2 ? plot.x - margin : plot.x + plot.width
            y: horizontal ? (index === 0 ? -margin : plot.height) : 0
            width: horizontal ? plot.width + 2 * margin : margin
            height: horizontal ? margin : plot.height
            clip: true

            // A glow of radius 12 around the plot's rounded corners, drawn ahead of time
            // (app/Components/images/renderGlows.sh) and stretched: no shader of its own to compile at launch.
            BorderImage {
                readonly property real reach: 34

                x: plot.x - parent.x - reach
                y: -parent.y - reach
                width: plot.width + 2 * reach
                height: plot.height + 2 * reach
                border.left: 60
                border.top: 60
                border.right: 60
                border.bottom: 60
                source: "qrc:/Tonaro/Components/images/plotGlow.png"
                opacity: canvasModel.isAnalyzing ? 0.35 : 0.12
            }
        }
    }

    Item {
        id: plot

        objectName: "plot"
        x: root.frequencyColumnWidth
        width: Math.max(0, root.width - root.frequencyColumnWidth - root.legendColumnWidth)
        height: Math.max(0, root.height - root.timeAxisHeight - root.segmentBandHeight)

        // The GPU picture, with its rounded corners and its black backing under the parts not analysed yet
        // drawn into its own texture: the window shows that texture as it is, which costs a software
        // rasteriser little on the frames where only the overlays change.
        SpectrogramGLView {
            id: picture

            objectName: "spectrogramView"
            anchors.fill: parent
            cornerRadius: Theme.radiusTile
            backingOpacity: 0.55
            // The texture has the item's size in pixels: nearest sampling shows the same texels for less work.
            smooth: false
            viewModel: root.viewModel
            Accessible.role: Accessible.Graphic
            Accessible.name: "Espectrograma"
            Accessible.description: root.timeZoomHint + ". " + root.frequencyZoomHint + "."

            onHovered: point => {
                root.hoverPoint = point
                root.hovering = true
            }
            onHoverEnded: root.hovering = false
        }

        // The overlays on the picture.
        Item {
            anchors.fill: parent

            BitrateMarksOverlay {
                objectName: "bitrateMarks"
                anchors.fill: parent
                visible: canvasModel.showsBitrateMarks
                marks: canvasModel.bitrateMarks
            }

            CutoffMarkerOverlay {
                objectName: "cutoffMarker"
                anchors.fill: parent
                opacity: canvasModel.showsQualityPanel && canvasModel.hasCutoffMarker ? 1 : 0
                visible: opacity > 0
                lineY: canvasModel.cutoffLineY
                labelCentre: canvasModel.cutoffLabelCentre
                label: canvasModel.cutoffLabel
                tint: Theme.toneColor(canvasModel.qualityTone)

                SpringBehavior on opacity {}
            }

            PlayheadOverlay {
                objectName: "playheadOverlay"
                anchors.fill: parent
                visible: root.playback !== null
                playheadX: root.playback ? root.playback.playheadX : 0
                showsPlayhead: root.playback ? root.playback.showsPlayhead : false
                hasLoop: root.playback ? root.playback.hasLoop : false
                repeat: root.playback ? root.playback.repeat : false
                loopStartX: root.playback ? root.playback.loopStartX : 0
                loopEndX: root.playback ? root.playback.loopEndX : 0
            }

            CrosshairOverlay {
                objectName: "crosshair"
                anchors.fill: parent
                visible: root.hovering
                point: root.hoverPoint
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusTile
            color: "transparent"
            border.width: 0.5
            border.color: Theme.hairline
        }

        TapHandler {
            enabled: root.playback !== null
            acceptedModifiers: Qt.ShiftModifier
            onTapped: eventPoint => root.playback.seekToX(eventPoint.position.x / plot.width)
        }

        CursorReadoutView {
            objectName: "cursorReadout"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingLarge
            opacity: root.hovering && canvasModel.hasProbe ? 1 : 0
            visible: opacity > 0
            timeText: canvasModel.readoutTime
            frequencyText: canvasModel.readoutFrequency
            levelText: canvasModel.readoutLevel

            SpringBehavior on opacity { curve: Theme.snappySpring }
        }
    }

    SegmentMapStrip {
        objectName: "segmentMap"
        x: plot.x
        y: plot.height + 3
        width: plot.width
        height: root.segmentBandHeight - 3
        visible: canvasModel.segmentMarks.length > 0
        segments: canvasModel.segmentMarks
        accessibleName: canvasModel.segmentMapName
    }

    TimeAxisView {
        objectName: "timeAxis"
        x: plot.x
        y: plot.height + root.segmentBandHeight
        width: plot.width
        height: root.timeAxisHeight
        ticks: canvasModel.timeTicks

        HoverHandler {
            id: timeAxisHover
        }

        // A click moves the playhead; a drag chooses the loop passage, shown while dragging.
        MouseArea {
            id: timeAxisPointer

            property real pressX: 0
            property bool dragging: false

            objectName: "timeAxisPointer"
            anchors.fill: parent
            enabled: root.playback !== null
            cursorShape: Qt.PointingHandCursor

            onPressed: mouse => {
                pressX = mouse.x
                dragging = false
            }
            onPositionChanged: mouse => {
                if (Math.abs(mouse.x - pressX) > 4)
                    dragging = true
            }
            onReleased: mouse => {
                if (dragging)
                    root.playback.setLoopX(pressX / width, mouse.x / width)
                else
                    root.playback.seekToX(mouse.x / width)
                dragging = false
            }

            Rectangle {
                visible: timeAxisPointer.dragging
                x: Math.max(0, Math.min(timeAxisPointer.pressX, timeAxisPointer.mouseX))
                width: Math.min(parent.width, Math.max(timeAxisPointer.pressX, timeAxisPointer.mouseX)) - x
                height: parent.height
                color: Qt.rgba(Theme.cyan.r, Theme.cyan.g, Theme.cyan.b, 0.25)
            }
        }

        ToolTip {
            x: timeAxisHover.point.position.x + 12
            y: timeAxisHover.point.position.y + 18
            visible: timeAxisHover.hovered
            delay: 600
            text: root.timeZoomHint
        }
    }

    DecibelLegendView {
        objectName: "decibelLegend"
        x: root.width - root.legendColumnWidth
        width: root.legendColumnWidth
        height: plot.height
        palette: canvasModel.palette
        ticks: canvasModel.decibelTicks
        accessibleName: canvasModel.legendAccessibleName
    }
}
