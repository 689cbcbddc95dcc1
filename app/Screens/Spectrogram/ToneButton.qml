import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Components
import Tonaro.Theme

// A glass button whose symbol and label take a verdict tone's colour (the header's way back to the card).
Button {
    id: root

    // "positive", "warning", "negative" or "neutral".
    property string tone

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    leftPadding: 10
    rightPadding: 10
    topPadding: 3
    bottomPadding: 3
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Row {
        spacing: 6

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: Theme.toneSymbol(root.tone)
            pixelSize: 13
            color: Theme.toneColor(root.tone)
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: Theme.headlineFont
            color: Theme.toneColor(root.tone)
        }
    }

    background: Item {
        implicitWidth: 28
        implicitHeight: 26

        GlassPanelModifier {
            anchors.fill: parent
            cornerRadius: 999
        }

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(1, 1, 1, root.down ? 0.16 : root.hovered ? 0.08 : 0)
            border.width: root.visualFocus ? 2 : 0
            border.color: Theme.textPrimary
        }
    }
}
