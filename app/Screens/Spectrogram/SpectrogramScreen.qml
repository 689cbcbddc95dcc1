import QtQuick
import Tonaro.Screens.Spectrogram
import Tonaro.Theme

// The spectrogram, a status line and a few keys. Replaced by the full spectrogram screen.
Item {
    id: root

    required property SpectrogramViewModel viewModel
    required property ViewerCommands commands
    // The view model's phase numbers: failed 0, idle 1, analyzing 2, ready 3.
    readonly property int failedPhase: 0
    readonly property int analyzingPhase: 2

    SpectrogramGLView {
        id: picture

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
}
