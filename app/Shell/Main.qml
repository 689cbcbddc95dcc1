import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Screens.Spectrogram
import Tonaro.Shell
import Tonaro.Theme

// The "main" window: the spectrogram screen under the menu bar. Everything dropped on it is routed by the
// application (one file opens here; a folder or several items go to the library).
ApplicationWindow {
    id: root

    required property TonaroApp app
    required property AppCommands appCommands
    required property SpectrogramViewModel viewModel
    required property ViewerCommands commands

    objectName: "main"
    width: 1240
    height: 780
    minimumWidth: 860
    minimumHeight: 560
    title: "Tonaro"
    color: Theme.windowBackground
    // The menus' dark colours (the standard controls draw with the window's palette).
    palette.window: "#171a2e"
    palette.windowText: Theme.textPrimary
    palette.base: "#0e1020"
    palette.text: Theme.textPrimary
    palette.button: "#0b0d1a"
    palette.buttonText: Theme.textPrimary
    palette.highlight: "#3a3f78"
    palette.highlightedText: "#ffffff"
    palette.light: "#2a2e4c"
    palette.midlight: "#2a2e4c"
    palette.mid: "#3a3e5c"
    palette.dark: "#05060e"
    palette.disabled.windowText: Theme.textTertiary
    palette.disabled.buttonText: Theme.textTertiary

    menuBar: AppMenuBar {
        commands: root.appCommands
    }

    SpectrogramScreen {
        objectName: "spectrogramScreen"
        anchors.fill: parent
        viewModel: root.viewModel
        commands: root.commands
        // "Abrir…" in the menu owns Ctrl+O.
        openShortcutEnabled: false

        onOpenURLsRequested: urls => root.app.routeURLs(urls)
    }
}
