import QtQuick
import QtQuick.Window
import Tonaro.Components
import Tonaro.Screens.Spectrogram
import Tonaro.Theme

// The main window: on the aurora, the drop zone until a file has a spectrogram, then the spectrogram screen.
// Dropping one file anywhere on the window opens it.
Window {
    id: root

    required property SpectrogramViewModel viewModel
    required property ViewerCommands commands
    // The view model's phase number for a failed analysis.
    readonly property int failedPhase: 0

    // A dropped file URL as a local path.
    function localPath(url: url): string {
        return decodeURIComponent(url.toString().replace(/^file:\/\//, ""))
    }

    width: 1240
    height: 780
    visible: true
    color: Theme.windowBackground
    title: "Tonaro"

    AuroraBackground {
        anchors.fill: parent
    }

    SpectrogramScreen {
        anchors.fill: parent
        visible: root.viewModel.hasSpectrogram
        viewModel: root.viewModel
        commands: root.commands
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 24
        visible: !root.viewModel.hasSpectrogram && root.viewModel.phase === root.failedPhase
        text: root.viewModel.errorMessage
        font: Theme.headlineFont
        color: Theme.negative
    }

    DropZoneScreen {
        objectName: "dropZone"
        anchors.centerIn: parent
        width: Math.min(620, parent.width - 48)
        height: Math.min(implicitHeight, parent.height - 48)
        visible: !root.viewModel.hasSpectrogram
        isTargeted: fileDrop.containsDrag
        featuredFormats: ["FLAC", "ALAC", "WAV", "MP3", "AAC", "Opus", "DSD", "WMA", "MKV"]

        onOpen: root.viewModel.presentOpenPanel()
    }

    // Only a drag of exactly one local file is taken.
    DropArea {
        id: fileDrop

        anchors.fill: parent

        onEntered: drag => drag.accepted = drag.hasUrls && drag.urls.length === 1
                                           && drag.urls[0].toString().startsWith("file:")
        onDropped: drop => {
            root.viewModel.openPath(root.localPath(drop.urls[0]))
            drop.accept(Qt.CopyAction)
        }
    }
}
