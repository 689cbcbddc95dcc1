import QtQuick
import Tonaro.Theme

// A SpringAnimation moving as one of the theme's springs (the standard one unless told). Whoever starts it
// checks Theme.reduceMotion first; SpringBehavior does that for property changes.
SpringAnimation {
    property ThemeSpring curve: Theme.standardSpring

    spring: curve.spring
    damping: curve.damping
    epsilon: curve.epsilon
}
