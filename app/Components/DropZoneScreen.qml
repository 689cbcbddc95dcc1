import QtQuick
import Tonaro.Theme

// The welcome view of a window without a file: a glowing hero symbol, the invitation to drop a file, a button
// that asks for one and the featured formats, inside the drop-target halo. It accepts no drops itself: the
// window does and sets `isTargeted` while a usable drag is over it.
Item {
    id: root

    property bool isTargeted: false
    property var featuredFormats: []
    // Ctrl+O on the button; a window whose menu owns Ctrl+O turns this off.
    property bool openShortcutEnabled: true
    // 0 idle … 1 targeted, following the gentle spring.
    property real targeting: isTargeted ? 1 : 0
    readonly property string title: isTargeted ? "Suéltalo" : "Arrastra un archivo de audio"
    readonly property string symbolName: isTargeted ? "audio-drag-accept" : "audio-x-generic"
    readonly property real heroScale: 1 + 0.08 * targeting
    readonly property alias heroOpacity: heroGlow.opacity

    signal open()

    implicitWidth: 620
    implicitHeight: stack.implicitHeight + 4 * Theme.spacingXXLarge
    Accessible.role: Accessible.Pane
    Accessible.name: title

    SpringBehavior on targeting { curve: Theme.gentleSpring }

    Item {
        id: frame

        anchors.centerIn: parent
        width: Math.min(parent.width, 620)
        height: Math.min(parent.height, stack.implicitHeight + 4 * Theme.spacingXXLarge)

        DropTargetHalo {
            anchors.fill: parent
            isTargeted: root.isTargeted
        }

        Column {
            id: stack

            anchors.centerIn: parent
            width: parent.width - 4 * Theme.spacingXXLarge
            spacing: Theme.spacingXXLarge

            Item {
                id: hero

                objectName: "hero"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 120
                height: 120
                scale: root.heroScale

                // The brand-gradient disc blurred (radius 40), drawn once ahead of time: a live blur costs a
                // software rasteriser a tenth of a second at launch. images/renderHeroGlow.sh redraws it.
                Image {
                    id: heroGlow

                    anchors.centerIn: parent
                    width: 248
                    height: 248
                    source: "qrc:/Tonaro/Components/images/heroGlow.png"
                    smooth: true
                    opacity: 0.45 + 0.45 * Math.max(0, Math.min(root.targeting, 1))
                }

                Item {
                    anchors.centerIn: parent
                    width: Theme.heroTile
                    height: Theme.heroTile

                    GlassPanelModifier {
                        anchors.fill: parent
                        cornerRadius: Theme.radiusHero
                    }

                    SymbolImage {
                        id: heroSymbol

                        objectName: "heroSymbol"
                        anchors.centerIn: parent
                        pixelSize: Theme.iconHero
                        brandFill: true
                        variableColor: true
                        name: root.symbolName

                        SymbolSwapBehavior on name {
                            symbol: heroSymbol
                        }
                    }
                }
            }

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                spacing: Theme.spacingMedium

                Text {
                    id: titleText

                    objectName: "title"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.title
                    font: Theme.displayFont
                    color: Theme.textPrimary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text

                    Behavior on text {
                        enabled: !Theme.reduceMotion

                        SequentialAnimation {
                            NumberAnimation { target: titleText; property: "opacity"; to: 0; duration: 120 }
                            PropertyAction {}
                            NumberAnimation { target: titleText; property: "opacity"; to: 1; duration: 160 }
                        }
                    }
                }

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Mira su espectro y descubre su calidad real: un FLAC falso no se esconde."
                    font: Theme.bodyFont
                    color: Theme.textSecondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            GlassButton {
                id: openButton

                objectName: "openButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Elegir archivo…"
                systemImage: "folder"
                labelFont: Theme.headlineFont
                prominent: true

                onClicked: root.open()
            }

            FormatShowcase {
                objectName: "formats"
                anchors.horizontalCenter: parent.horizontalCenter
                formats: root.featuredFormats
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+O"
        enabled: root.openShortcutEnabled && root.visible
        onActivated: root.open()
    }
}
