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

    implicitWidth: items.implicitWidth + 2 * Theme.spacingLarge
    implicitHeight: items.implicitHeight + 2 * Theme.spacingMedium
    Accessible.role: Accessible.StaticText
    Accessible.name: timeText + ", " + frequencyText + ", " + levelText

    GlassPanelModifier {
        anchors.fill: parent
        cornerRadius: Theme.radiusCapsule
    }

    // One symbol and its text. The three are declared once: a model built from the texts would rebuild every
    // delegate on each pointer move.
    component ReadoutItem: Row {
        required property string symbol
        required property string text
        required property string textName

        spacing: Theme.spacingXSmall

        CanvasSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: parent.symbol
            pixelSize: Theme.iconSmall
            color: Theme.cyan
        }

        Text {
            objectName: parent.textName
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            font: Theme.strongMonospacedFont
            color: Theme.textPrimary
            Accessible.ignored: true
        }
    }

    Row {
        id: items

        x: Theme.spacingLarge
        y: Theme.spacingMedium
        spacing: Theme.spacingLarge

        ReadoutItem {
            symbol: "clock"
            text: root.timeText
            textName: "readoutTime"
        }

        ReadoutItem {
            symbol: "audio-waveform"
            text: root.frequencyText
            textName: "readoutFrequency"
        }

        ReadoutItem {
            symbol: "audio-volume-medium"
            text: root.levelText
            textName: "readoutLevel"
        }
    }
}
