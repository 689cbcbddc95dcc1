import QtQuick
import Tonaro.Screens.Library
import Tonaro.Theme

// The library window's content. Replaced by the full library screen.
Item {
    id: root

    required property LibraryViewModel viewModel

    // A row asks to be shown in the spectrogram window.
    signal openFileRequested(string path)

    Text {
        anchors.centerIn: parent
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize
        text: "Biblioteca"
    }
}
