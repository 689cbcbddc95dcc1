import QtQuick
import QtQuick.Controls.Basic

// One half of a paired stepping command: forward on the plain letter, backward on Shift and the letter. The
// pair is enabled only while a spectrogram is on screen.
CommandMenuItem {
    id: root

    required property string title
    required property string letter
    required property bool forward
    property bool commandEnabled: true

    signal step(bool forward)

    action: Action {
        text: root.title
        shortcut: root.forward ? root.letter : "Shift+" + root.letter
        enabled: root.commandEnabled
        onTriggered: root.step(root.forward)
    }
}
