import QtQuick
import Tonaro.Theme

// One line of text whose characters roll like a counter's when the text changes: a character that changes
// slides up and fades out while its successor slides in from below; characters that stay the same do not
// move; a change that comes during a roll joins it. A change of length lays the line out afresh without
// rolling. Under reduced motion, or while hidden, a change shows at once. Given less width than the line
// needs, it shows the line elided at the end, without rolling. The line reads as one piece of text to
// assistive technology.
Item {
    id: root

    property string text
    property font font: Theme.bodyFont
    property color color: Theme.textPrimary
    // One roll, in milliseconds.
    property int duration: 240
    readonly property bool elided: width < characters.implicitWidth

    implicitWidth: characters.implicitWidth
    implicitHeight: characters.implicitHeight
    clip: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        width: root.width
        visible: root.elided
        text: root.text
        font: root.font
        color: root.color
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }

    Row {
        id: characters

        visible: !root.elided

        Repeater {
            model: root.text.length

            Item {
                id: cell

                required property int index
                readonly property string character: root.text.charAt(index)
                // Set once the cell shows its first character: nothing rolls into a new cell.
                property bool settled: false

                implicitWidth: current.implicitWidth
                implicitHeight: current.implicitHeight

                onCharacterChanged: {
                    if (!settled || character === current.text)
                        return;
                    if (Theme.reduceMotion || !root.visible || root.elided) {
                        roll.complete();
                        current.text = character;
                        return;
                    }
                    // A change during a roll takes the incoming place: restarting would keep a fast counter's
                    // digit faded out and below the line.
                    if (roll.running) {
                        current.text = character;
                        return;
                    }
                    leaving.text = current.text;
                    current.text = character;
                    roll.start();
                }

                Text {
                    id: leaving

                    opacity: 0
                    font: root.font
                    color: root.color
                    Accessible.ignored: true
                }

                Text {
                    id: current

                    font: root.font
                    color: root.color
                    Accessible.ignored: true
                    // Assigned, not bound: a binding could change the text before the roll saw the old one.
                    Component.onCompleted: {
                        text = cell.character;
                        cell.settled = true;
                    }
                }

                ParallelAnimation {
                    id: roll

                    readonly property real travel: cell.height * 0.6

                    NumberAnimation {
                        target: leaving
                        property: "y"
                        from: 0
                        to: -roll.travel
                        duration: root.duration
                        easing.type: Easing.OutCubic
                    }
                    NumberAnimation {
                        target: leaving
                        property: "opacity"
                        from: 1
                        to: 0
                        duration: root.duration
                        easing.type: Easing.OutCubic
                    }
                    NumberAnimation {
                        target: current
                        property: "y"
                        from: roll.travel
                        to: 0
                        duration: root.duration
                        easing.type: Easing.OutCubic
                    }
                    NumberAnimation {
                        target: current
                        property: "opacity"
                        from: 0
                        to: 1
                        duration: root.duration
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }
    }
}
