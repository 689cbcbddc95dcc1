import QtQuick
import QtQuick.Layouts
import Tonaro.Components
import Tonaro.Screens.Spectrogram
import Tonaro.Screens.Spectrogram.Canvas as Canvas
import Tonaro.Theme

// The main window's content on the aurora: the drop zone until a file is opened, then the analysis layout
// (file header, error banner, picture, controls bar), with a transient notice above the bottom edge. A file
// that fails before its picture began returns to the drop zone, with its error above it.
// Local files and folders dropped anywhere are handed to the window, which decides where they go.
Item {
    id: root

    required property SpectrogramViewModel viewModel
    // The window's keyboard commands; the menus call them.
    property ViewerCommands commands: null
    // The listening controls; without them the screen shows no playback bar.
    property PlaybackController playback: null
    // Ctrl+O on the screen; a window whose menu owns Ctrl+O turns this off.
    property bool openShortcutEnabled: true
    readonly property bool hasStore: viewModel.hasSpectrogram
    // The analysis layout shows from the moment a file is being analysed (its name and progress in the
    // header), also in the first frame of a launch with a file.
    readonly property bool showsAnalysis: viewModel.showsAnalysis
    readonly property bool isFailed: viewModel.isFailed
    readonly property bool isDropTargeted: fileDrop.containsDrag
    property point dropLocation: Qt.point(0, 0)
    property int dropCount: 0
    // Lets a test drive the notices' lifetime.
    readonly property alias noticeTimer: noticeTimer
    // Set once a file is being analysed; the analysis layout is built then.
    property bool analysisBuilt: showsAnalysis
    // Set once the screen has no file to show, never reset (the drop zone fades out when a file opens): a
    // launch with a file never builds the drop zone.
    property bool emptyBuilt: false

    onShowsAnalysisChanged: {
        if (showsAnalysis)
            analysisBuilt = true
        else
            emptyBuilt = true
    }
    Component.onCompleted: {
        if (!showsAnalysis)
            emptyBuilt = true
    }

    // Local files and folders dropped anywhere on the screen, in drop order.
    signal openURLsRequested(var urls)

    Accessible.role: Accessible.Pane
    Accessible.name: "Espectrograma"

    AuroraBackground {
        id: aurora

        anchors.fill: parent
        intensity: root.hasStore ? 0.75 : 1.0

        TimedBehavior on intensity { duration: 450 }
    }

    // While a file plays, the aurora moves in the frames the playback ticks draw instead of in frames of its own.
    Connections {
        target: root.playback

        function onPositionChanged() { MotionClock.advanceAlong() }
        function onPlayheadChanged() { MotionClock.advanceAlong() }
    }

    RippleModifier {
        sourceItem: aurora
        origin: root.dropLocation
        trigger: root.dropCount
    }

    Item {
        id: content

        anchors.fill: parent
        anchors.topMargin: Theme.pageTopMargin
        anchors.leftMargin: Theme.spacingXXLarge
        anchors.rightMargin: Theme.spacingXXLarge
        anchors.bottomMargin: Theme.spacingXXLarge

        // Built the first time the screen has no file, then kept, so that its fade-out can run.
        Item {
            id: emptyLayout

            objectName: "emptyLayout"
            anchors.fill: parent
            visible: opacity > 0
            opacity: root.showsAnalysis ? 0 : 1
            scale: root.showsAnalysis ? 1.02 : 1

            SpringBehavior on opacity {}
            SpringBehavior on scale {}

            Loader {
                anchors.fill: parent
                active: root.emptyBuilt

                sourceComponent: ColumnLayout {
                    spacing: Theme.spacingXXLarge

                    ErrorBanner {
                        objectName: "emptyErrorBanner"
                        Layout.fillWidth: true
                        visible: root.isFailed && !root.showsAnalysis
                        slidesIn: true
                        message: root.viewModel.errorMessage
                    }

                    DropZoneScreen {
                        objectName: "dropZone"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        isTargeted: root.isDropTargeted
                        featuredFormats: ["FLAC", "ALAC", "WAV", "MP3", "AAC", "Opus", "DSD", "WMA", "MKV"]
                        openShortcutEnabled: root.openShortcutEnabled && !root.showsAnalysis

                        onOpen: root.viewModel.presentOpenPanel()
                    }
                }
            }
        }

        // Built the first time a file is being analysed, then kept, so that its fade-out can run.
        Item {
            id: analysisLayout

            objectName: "analysisLayout"
            anchors.fill: parent
            visible: opacity > 0
            opacity: root.showsAnalysis ? 1 : 0
            scale: root.showsAnalysis ? 1 : 0.98

            SpringBehavior on opacity {}
            SpringBehavior on scale {}

            Loader {
                anchors.fill: parent
                active: root.analysisBuilt

                sourceComponent: ColumnLayout {
                    spacing: Theme.spacingXLarge

                    FileInfoHeader {
                        objectName: "fileInfoHeader"
                        Layout.fillWidth: true
                        viewModel: root.viewModel

                        onToggleQuality: root.viewModel.display.toggleQualityPanel()
                        onOpen: root.viewModel.presentOpenPanel()
                    }

                    Loader {
                        Layout.fillWidth: true
                        active: root.playback !== null
                        visible: active

                        sourceComponent: PlaybackBar {
                            objectName: "playbackBar"
                            playback: root.playback
                        }
                    }

                    ErrorBanner {
                        objectName: "errorBanner"
                        Layout.fillWidth: true
                        visible: root.isFailed && root.showsAnalysis
                        message: root.viewModel.errorMessage
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 120

                        Canvas.SpectrogramCanvas {
                            id: canvas

                            objectName: "canvas"
                            anchors.fill: parent
                            viewModel: root.viewModel
                            playback: root.playback
                            // A pointer move over the picture draws a frame: the aurora's step rides along.
                            onHoverPointChanged: MotionClock.advanceAlong()
                        }

                        // Made when a drag first comes over the picture.
                        Loader {
                            anchors.fill: parent
                            active: root.isDropTargeted

                            sourceComponent: DropTargetHalo {
                                // Bound once made, so that it springs to its targeted look.
                                Component.onCompleted: isTargeted = Qt.binding(() => root.isDropTargeted)
                            }
                        }

                        // At the plot's top-right corner, inside the legend column of the canvas. Built the
                        // first time a verdict is shown, then kept, so that it can fade out and in again.
                        Loader {
                            id: verdictLoader

                            readonly property bool shown: root.viewModel.hasQuality && root.viewModel.display.showsQualityPanel
                            readonly property real cardOpacity: item ? item.opacity : 0
                            // Never reset, so that the card can fade out.
                            property bool built: false

                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.topMargin: Theme.spacingLarge
                            anchors.rightMargin: canvas.legendColumnWidth + Theme.spacingLarge - (1 - cardOpacity) * 40
                            active: built

                            onShownChanged: {
                                if (shown)
                                    built = true
                            }
                            Component.onCompleted: built = shown

                            sourceComponent: QualityVerdictCard {
                                objectName: "verdictCard"
                                width: implicitWidth
                                // Never past the plot's bottom: a low window scrolls the card's details instead.
                                height: Math.min(implicitHeight, canvas.height - canvas.timeAxisHeight
                                                 - canvas.segmentBandHeight - 2 * Theme.spacingLarge)
                                visible: opacity > 0
                                // Bound once made, so that the first showing fades in as later ones do.
                                opacity: 0
                                viewModel: root.viewModel

                                SpringBehavior on opacity {}

                                Component.onCompleted: opacity = Qt.binding(() => verdictLoader.shown ? 1 : 0)
                                onClose: root.viewModel.display.toggleQualityPanel()
                            }
                        }
                    }

                    AnalysisControlsBar {
                        objectName: "controlsBar"
                        Layout.fillWidth: true
                        viewModel: root.viewModel
                    }

                    // A picture of the settled window once the verdict card has come in, when the environment
                    // asks for one.
                    Timer {
                        interval: 400
                        running: windowCapture.requested && verdictLoader.shown && verdictLoader.cardOpacity === 1
                        onTriggered: windowCapture.capture(root)
                    }
                }
            }
        }
    }

    NoticeToast {
        id: toast

        readonly property bool shown: root.viewModel.notice !== ""

        objectName: "noticeToast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96 - (1 - opacity) * 24
        visible: opacity > 0
        opacity: shown ? 1 : 0
        // Keeps the last text while the toast fades out.
        message: ""

        SpringBehavior on opacity {}
    }

    Connections {
        target: root.viewModel

        function onNoticeChanged() {
            if (root.viewModel.notice !== "")
                toast.message = root.viewModel.notice
        }
    }

    NoticeTimer {
        id: noticeTimer

        serial: root.viewModel.noticeSerial

        onExpired: root.viewModel.dismissNotice()
    }

    WindowCapture {
        id: windowCapture
    }

    Shortcut {
        sequence: "Ctrl+O"
        enabled: root.openShortcutEnabled && root.showsAnalysis
        onActivated: root.viewModel.presentOpenPanel()
    }

    FileDropArea {
        id: fileDrop

        anchors.fill: parent

        onFilesDropped: (urls, position) => {
            root.dropLocation = position
            root.dropCount += 1
            root.openURLsRequested(urls)
        }
    }
}
