import QtQuick
import QtQuick.Layouts
import Tonaro.Screens.Spectrogram
import Tonaro.Theme

// One picture's header line: the file ("A · nombre"), its facts and its verdict's headline.
RowLayout {
    id: root

    required property string title
    required property string subtitle
    // Null for the difference picture, which has no verdict.
    property QualityVerdictCardModel verdict: null

    spacing: Theme.spacingLarge
    Accessible.role: Accessible.Heading
    Accessible.name: title + (verdict && verdict.hasReport ? ", " + verdict.headline : "")

    Text {
        objectName: "paneTitle"
        text: root.title
        elide: Text.ElideMiddle
        Layout.maximumWidth: root.width * 0.4
        font: Theme.headlineFont
        color: Theme.textPrimary
        Accessible.ignored: true
    }

    Text {
        objectName: "paneSubtitle"
        Layout.fillWidth: true
        text: root.subtitle
        elide: Text.ElideRight
        font: Theme.captionFont
        color: Theme.textSecondary
        Accessible.ignored: true
    }

    Text {
        objectName: "paneVerdict"
        visible: root.verdict !== null && root.verdict.hasReport
        text: root.verdict ? root.verdict.headline : ""
        font: Theme.headlineFont
        color: root.verdict ? Theme.toneColor(root.verdict.tone) : Theme.textSecondary
        Accessible.ignored: true
    }
}
