import QtQuick
import Tonaro.Components
import Tonaro.Theme

// The time, frequency and level under the pointer on a glass capsule, each after its cyan symbol. One
// accessibility element.
Item {
    id: root

    required property string timeText
    required property string frequencyText
    required property string levelText

    implicitWidth: items.implicitWidth + 24
    implicitHeight: items.implicitHeight + 16
    Accessible.role: Accessible.StaticText
    Accessible.name: timeText + ", " + frequencyText + ", " + levelText

    GlassPanelModifier {
        anchors.fill: parent
        cornerRadius: 999
    }

    Row {
        id: items

        x: 12
        y: 8
        spacing: 12

        Repeater {
            model: [
                { symbol: "clock", text: root.timeText, name: "readoutTime" },
                { symbol: "waveform.path", text: root.frequencyText, name: "readoutFrequency" },
                { symbol: "speaker.wave.2", text: root.levelText, name: "readoutLevel" }
            ]

            Row {
                required property var modelData

                spacing: 4

                CanvasSymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: parent.modelData.symbol
                    pixelSize: 12
                    color: Theme.cyan
                }

                Text {
                    objectName: parent.modelData.name
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.modelData.text
                    font: Theme.strongMonospacedFont
                    color: Theme.textPrimary
                    Accessible.ignored: true
                }
            }
        }
    }
}
