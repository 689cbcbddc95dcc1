import QtQuick
import QtQuick.Window
import Tonaro.Screens.Spectrogram
import Tonaro.Theme

// The main window: the spectrogram screen of the file given on the command line.
Window {
    id: root

    required property SpectrogramViewModel viewModel
    required property ViewerCommands commands

    width: 1240
    height: 780
    visible: true
    color: Theme.windowBackground
    title: "Tonaro"

    SpectrogramScreen {
        anchors.fill: parent
        viewModel: root.viewModel
        commands: root.commands
    }
}
