import QtQuick
import Tonaro.Screens.Spectrogram.Canvas
import Tonaro.Theme

// The spectrogram picture. Gains its axes, legend and overlays.
Item {
    id: root

    required property SpectrogramViewModel viewModel

    SpectrogramGLView {
        anchors.fill: parent
        viewModel: root.viewModel
    }
}
