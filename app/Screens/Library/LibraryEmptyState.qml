import QtQuick
import Tonaro.Components
import Tonaro.Theme

// The library before its first run: an invitation to drop or choose folders, inside the drop-target halo. The
// block grows a little while a drag is over the window.
Item {
    id: root

    property bool isTargeted: false
    // 0 idle … 1 targeted, following the gentle spring.
    property real targeting: isTargeted ? 1 : 0

    signal open()

    implicitWidth: 620
    implicitHeight: stack.implicitHeight + 4 * Theme.spacingXXLarge
    Accessible.role: Accessible.Pane
    Accessible.name: "Analiza una biblioteca completa"

    SpringBehavior on targeting { curve: Theme.gentleSpring }

    Item {
        id: block

        objectName: "emptyBlock"
        anchors.centerIn: parent
        width: Math.min(parent.width, 620)
        height: Math.min(parent.height, stack.implicitHeight + 4 * Theme.spacingXXLarge)
        scale: 1 + 0.03 * root.targeting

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
                anchors.horizontalCenter: parent.horizontalCenter
                width: Theme.heroTile
                height: Theme.heroTile

                GlassPanelModifier {
                    anchors.fill: parent
                    cornerRadius: Theme.radiusHero
                }

                SymbolImage {
                    id: emptySymbol

                    objectName: "emptySymbol"
                    anchors.centerIn: parent
                    pixelSize: Theme.iconHero
                    brandFill: true
                    name: root.isTargeted ? "folder-drag-accept" : "library-music"

                    SymbolSwapBehavior on name {
                        symbol: emptySymbol
                    }
                }
            }

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Analiza una biblioteca completa"
                font: Theme.displayFont
                color: Theme.textPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Suelta carpetas o archivos: cada pista recibe su veredicto. Solo se leen, nunca se modifican."
                font: Theme.bodyFont
                color: Theme.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            GlassButton {
                objectName: "chooseFolderButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Elegir carpeta…"
                systemImage: "folder"
                labelFont: Theme.headlineFont
                prominent: true

                onClicked: root.open()
            }
        }
    }
}
