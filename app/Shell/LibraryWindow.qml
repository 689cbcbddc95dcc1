import QtQuick
import Tonaro.Screens.Library
import Tonaro.Shell

// The "library" window: the library screen under the same menu bar as the main window.
AppWindow {
    id: root

    required property TonaroApp app
    required property LibraryViewModel viewModel

    objectName: "library"
    width: 1180
    height: 760
    minimumWidth: 900
    minimumHeight: 560
    title: "Biblioteca"

    LibraryScreen {
        objectName: "libraryScreen"
        anchors.fill: parent
        viewModel: root.viewModel

        onOpenFileRequested: path => root.app.openFileFromLibrary(path)
        onCompareRequested: (first, second) => root.app.compareFromLibrary(first, second)
    }
}
