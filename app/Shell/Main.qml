import QtQuick
import Tonaro.Screens.Spectrogram
import Tonaro.Shell

// The "main" window: the spectrogram screen under the menu bar. Everything dropped on it is routed by the
// application (one file opens here; a folder or several items go to the library).
AppWindow {
    id: root

    required property TonaroApp app
    required property SpectrogramViewModel viewModel
    required property ViewerCommands commands
    // Listening in this window; its menu "Reproducción" joins the menu bar after "Visualización".
    property PlaybackController playback: null

    objectName: "main"
    width: 1240
    height: 780
    minimumWidth: 860
    minimumHeight: 560
    title: "Tonaro"

    SpectrogramScreen {
        objectName: "spectrogramScreen"
        anchors.fill: parent
        viewModel: root.viewModel
        commands: root.commands
        playback: root.playback
        // "Abrir…" in the menu owns Ctrl+O.
        openShortcutEnabled: false

        onOpenURLsRequested: urls => root.app.routeURLs(urls)
    }

    Component {
        id: playbackMenu

        PlaybackMenu {}
    }

    Component.onCompleted: {
        if (root.playback)
            root.menuBar.addMenu(playbackMenu.createObject(root.menuBar, { playback: root.playback }))
    }

    // Closing the window stops what plays.
    onClosing: {
        if (root.playback)
            root.playback.pause()
    }
}
