import QtQuick
import QtQuick.Window
import Tonaro.Screens.Spectrogram
import Tonaro.Theme

// The main window: the spectrogram screen. One dropped file opens here.
Window {
    id: root

    required property SpectrogramViewModel viewModel
    required property ViewerCommands commands

    // A dropped file URL as a local path.
    function localPath(url: url): string {
        return decodeURIComponent(url.toString().replace(/^file:\/\//, ""))
    }

    width: 1240
    height: 780
    visible: true
    color: Theme.windowBackground
    title: "Tonaro"

    SpectrogramScreen {
        anchors.fill: parent
        viewModel: root.viewModel
        commands: root.commands

        onOpenURLsRequested: urls => {
            if (urls.length === 1)
                root.viewModel.openPath(root.localPath(urls[0]))
        }
    }
}
