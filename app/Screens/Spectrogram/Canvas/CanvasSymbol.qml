import QtQuick
import Qt5Compat.GraphicalEffects
import Tonaro.Components
import Tonaro.Theme

// A symbol of the theme by name; a name the theme does not draw yet ("clock") comes from this module's own
// pictures, tinted the same way.
Item {
    id: root

    property string name
    property real pixelSize: 12
    property color color: Theme.textPrimary
    readonly property bool themed: Theme.symbolNames.indexOf(name) >= 0

    implicitWidth: pixelSize
    implicitHeight: pixelSize
    Accessible.ignored: true

    SymbolImage {
        anchors.fill: parent
        visible: root.themed
        name: root.themed ? root.name : ""
        pixelSize: root.pixelSize
        color: root.color
    }

    Image {
        id: ownPicture

        anchors.fill: parent
        source: root.themed ? "" : "qrc:/Tonaro/Screens/Spectrogram/Canvas/symbols/" + root.name + ".svg"
        sourceSize: Qt.size(Math.ceil(root.width * 2), Math.ceil(root.height * 2))
        smooth: true
        visible: false
    }

    ColorOverlay {
        anchors.fill: parent
        visible: !root.themed
        source: ownPicture
        color: root.color
    }
}
