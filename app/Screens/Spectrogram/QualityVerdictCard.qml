import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tonaro.Components
import Tonaro.Screens.Spectrogram
import Tonaro.Theme

// The verdict on glass: the tone's symbol with the headline, the explanation, the evidence that decided, the
// measurements behind it and the confidence; the small round button hides the card. Where the window is too low
// for the whole card (its height is then set below its implicit height), the headline stays and the rest scrolls.
Item {
    id: root

    required property SpectrogramViewModel viewModel
    readonly property QualityVerdictCardModel verdict: viewModel.verdict
    readonly property color toneColor: Theme.toneColor(verdict.tone)

    signal close()

    implicitWidth: 290
    implicitHeight: headline.implicitHeight + Theme.spacingLarge + body.implicitHeight + 2 * Theme.spacingXLarge
    Accessible.role: Accessible.Grouping
    Accessible.name: "Veredicto"

    GlassPanelModifier {
        anchors.fill: parent
        cornerRadius: Theme.radiusCard
    }

    ColumnLayout {
        id: stack

        x: Theme.spacingXLarge
        y: Theme.spacingXLarge
        width: root.width - 2 * Theme.spacingXLarge
        height: root.height - 2 * Theme.spacingXLarge
        spacing: Theme.spacingLarge

        RowLayout {
            id: headline

            Layout.fillWidth: true
            spacing: Theme.spacingRegular

            SymbolImage {
                id: toneSymbol

                Layout.alignment: Qt.AlignTop
                name: Theme.toneSymbol(root.verdict.tone)
                pixelSize: Theme.iconXLarge
                color: root.toneColor
                layer.enabled: true
                layer.effect: GlowModifier {
                    color: root.toneColor
                    radius: Theme.glowLarge
                }

                // A short bounce each time the headline changes.
                SequentialAnimation {
                    id: bounce

                    NumberAnimation { target: toneSymbol; property: "scale"; to: 1.25; duration: 120 }
                    NumberAnimation {
                        target: toneSymbol
                        property: "scale"
                        to: 1
                        duration: 380
                        easing.type: Easing.OutBack
                    }
                }

                Connections {
                    target: root.viewModel

                    function onQualityChanged() {
                        if (!Theme.reduceMotion && root.viewModel.hasQuality)
                            bounce.restart()
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingTiny

                Text {
                    text: "VEREDICTO"
                    font: Theme.microFont
                    color: Theme.textTertiary
                    Accessible.ignored: true
                }

                Text {
                    objectName: "verdictHeadline"
                    Layout.fillWidth: true
                    text: root.verdict.headline
                    wrapMode: Text.WordWrap
                    font: Theme.headlineFont
                    color: Theme.textPrimary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            GlassButton {
                objectName: "closeVerdictButton"
                Layout.alignment: Qt.AlignTop
                circular: true
                implicitWidth: 20
                implicitHeight: 20
                Accessible.name: "Ocultar veredicto"

                onClicked: root.close()

                // The "xmark" symbol, drawn as two crossed bars.
                Item {
                    anchors.centerIn: parent
                    width: 9
                    height: 9
                    rotation: 45

                    Rectangle {
                        anchors.centerIn: parent
                        width: 11
                        height: 1.8
                        radius: 0.9
                        color: Theme.textPrimary
                    }

                    Rectangle {
                        anchors.centerIn: parent
                        width: 1.8
                        height: 11
                        radius: 0.9
                        color: Theme.textPrimary
                    }
                }
            }
        }

        Flickable {
            id: scroller

            readonly property bool scrolls: contentHeight > height + 0.5

            objectName: "verdictScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: body.implicitHeight
            Layout.minimumHeight: 0
            contentWidth: width
            contentHeight: body.implicitHeight
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: scrolls
            clip: scrolls
            // Reachable by Tab only when there is something to scroll; the arrows and page keys move the text.
            activeFocusOnTab: scrolls || activeFocus
            Accessible.role: Accessible.Pane
            Accessible.name: "Detalles del veredicto"

            Keys.onUpPressed: scrollBar.decrease()
            Keys.onDownPressed: scrollBar.increase()
            Keys.onPressed: event => {
                if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
                    const page = event.key === Qt.Key_PageUp ? -height : height
                    contentY = Math.max(0, Math.min(contentHeight - height, contentY + page))
                    event.accepted = true
                }
            }

            ScrollBar.vertical: ScrollBar {
                id: scrollBar

                policy: scroller.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                stepSize: 0.1
                Accessible.name: "Desplazar los detalles del veredicto"
            }

            // The keyboard focus, shown as the table shows it.
            Rectangle {
                parent: scroller
                anchors.fill: parent
                color: "transparent"
                border.width: scroller.activeFocus ? 1 : 0
                border.color: Qt.rgba(Theme.cyan.r, Theme.cyan.g, Theme.cyan.b, 0.6)
                radius: Theme.radiusSmall
                z: 2
            }

            ColumnLayout {
                id: body

                width: scroller.width
                spacing: Theme.spacingLarge

                Text {
                    objectName: "verdictExplanation"
                    Layout.fillWidth: true
                    text: root.verdict.explanation
                    wrapMode: Text.WordWrap
                    font: Theme.captionFont
                    color: Theme.textSecondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Text {
                    objectName: "verdictEvidence"
                    Layout.fillWidth: true
                    text: root.verdict.evidence
                    wrapMode: Text.WordWrap
                    font: Theme.captionFont
                    color: Theme.textPrimary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                // The measurements behind the verdict, one label/value row each.
                GridLayout {
                    columns: 2
                    columnSpacing: Theme.spacingXLarge
                    rowSpacing: Theme.spacingXSmall

                    Repeater {
                        model: root.verdict

                        delegate: Text {
                            required property int index
                            required property string label

                            Layout.row: index
                            Layout.column: 0
                            text: label
                            font: Theme.captionFont
                            color: Theme.textTertiary
                            Accessible.ignored: true
                        }
                    }

                    Repeater {
                        model: root.verdict

                        delegate: Text {
                            required property int index
                            required property string key
                            required property string label
                            required property string value

                            objectName: key + "Value"
                            Layout.row: index
                            Layout.column: 1
                            text: value
                            font: Theme.mediumMonospacedFont
                            color: Theme.textPrimary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: label + " " + value
                        }
                    }
                }

                Row {
                    spacing: Theme.spacingSmall

                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "gauge"
                        pixelSize: Theme.iconRegular
                        color: root.toneColor
                    }

                    Text {
                        objectName: "confidenceText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.verdict.confidenceLabel
                        font: Theme.captionFont
                        color: root.toneColor
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
