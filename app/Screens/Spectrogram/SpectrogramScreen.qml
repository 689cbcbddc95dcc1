import QtQuick
import Tonaro.Components
import Tonaro.Screens.Spectrogram
import Tonaro.Theme

// The main window's content: on the aurora, the drop zone until a file has a spectrogram, then the picture
// with a status line. Dropped items are handed to the window, which decides where they go.
Item {
    id: root

    required property SpectrogramViewModel viewModel
    required property ViewerCommands commands

    // Local files and folders dropped anywhere on the screen, in drop order.
    signal openURLsRequested(var urls)
    // The view model's phase numbers: failed 0, idle 1, analyzing 2, ready 3.
    readonly property int failedPhase: 0
    readonly property int analyzingPhase: 2

    AuroraBackground {
        anchors.fill: parent
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 24
        visible: !root.viewModel.hasSpectrogram && root.viewModel.phase === root.failedPhase
        text: root.viewModel.errorMessage
        font: Theme.headlineFont
        color: Theme.negative
    }

    DropZoneScreen {
        objectName: "dropZone"
        anchors.centerIn: parent
        width: Math.min(620, parent.width - 48)
        height: Math.min(implicitHeight, parent.height - 48)
        visible: !root.viewModel.hasSpectrogram
        isTargeted: fileDrop.containsDrag
        featuredFormats: ["FLAC", "ALAC", "WAV", "MP3", "AAC", "Opus", "DSD", "WMA", "MKV"]

        onOpen: root.viewModel.presentOpenPanel()
    }

    SpectrogramGLView {
        id: picture

        visible: root.viewModel.hasSpectrogram
        anchors.fill: parent
        anchors.bottomMargin: status.height + 12
        viewModel: root.viewModel

        onHovered: point => pointer.text = "x " + point.x.toFixed(3) + " · y " + point.y.toFixed(3)
        onHoverEnded: pointer.text = ""
    }

    Item {
        id: status

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        height: 22
        visible: root.viewModel.hasSpectrogram

        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.primaryText
            font.pixelSize: Theme.bodySize
            text: {
                if (root.viewModel.phase === root.failedPhase)
                    return root.viewModel.errorMessage
                if (root.viewModel.phase === root.analyzingPhase)
                    return "Analizando… " + Math.round(root.viewModel.progress * 100) + " %"
                if (!root.viewModel.hasSpectrogram)
                    return "Abra un archivo: tonaro ARCHIVO"
                return "Paleta " + root.viewModel.palette
                        + (root.viewModel.logarithmicFrequency ? " · escala logarítmica" : " · escala lineal")
            }
        }

        Text {
            id: pointer

            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.primaryText
            font.family: Theme.monospacedFamily
            font.pixelSize: Theme.captionSize
        }

        Text {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.secondaryText
            font.pixelSize: Theme.captionSize
            text: "P / ⇧P paleta · G escala · Ctrl+0 zoom completo · rueda: zoom · arrastrar: mover"
        }
    }

    Shortcut {
        sequence: "P"
        onActivated: root.commands.stepPalette(true)
    }
    Shortcut {
        sequence: "Shift+P"
        onActivated: root.commands.stepPalette(false)
    }
    Shortcut {
        sequence: "G"
        onActivated: root.viewModel.toggleFrequencyScale()
    }
    Shortcut {
        sequence: "Ctrl+0"
        onActivated: root.viewModel.resetZoom()
    }

    // Only a drag of exactly one local file is taken.
    DropArea {
        id: fileDrop

        anchors.fill: parent

        onEntered: drag => drag.accepted = drag.hasUrls && drag.urls.length === 1
                                           && drag.urls[0].toString().startsWith("file:")
        onDropped: drop => {
            root.openURLsRequested(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }
}
