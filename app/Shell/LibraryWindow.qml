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
    minimumWidth: 760
    minimumHeight: 480
    title: "Biblioteca"
    color: Theme.windowBackground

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
