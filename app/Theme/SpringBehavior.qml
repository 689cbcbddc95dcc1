import QtQuick
import Tonaro.Theme

// A property that follows its changes along one of the theme's springs (the standard one unless told):
// `SpringBehavior on opacity {}`. Under reduced motion the value jumps, and no frame is drawn for it.
Behavior {
    id: root

    property ThemeSpring curve: Theme.standardSpring

    enabled: !Theme.reduceMotion

    ThemeSpringAnimation {
        curve: root.curve
    }
}
