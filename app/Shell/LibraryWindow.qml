import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Screens.Library
import Tonaro.Shell
import Tonaro.Theme

// The "library" window: the library screen under the same menu bar as the main window.
ApplicationWindow {
    id: root

    required property TonaroApp app
    required property AppCommands appCommands
    required property LibraryViewModel viewModel

    objectName: "library"
    width: 1180
    height: 760
    minimumWidth: 900
    minimumHeight: 560
    title: "Biblioteca"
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

    LibraryScreen {
        objectName: "libraryScreen"
        anchors.fill: parent
        viewModel: root.viewModel

        onOpenFileRequested: path => root.app.openFileFromLibrary(path)
    }
}
