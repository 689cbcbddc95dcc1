#!/usr/bin/env bash
# Redraws the glows that were drawn live before, as pictures with their transparency:
#  - heroGlow.png: the drop zone's hero glow, the theme's brand gradient (cyan, violet, pink from left to right;
#    keep in step with Theme.brandGradient) on a 120-point disc through FastBlur (radius 40, transparent border),
#    on a 248-point square (64 points of border all round);
#  - crosshairDot.png (and @2x): the crosshair's cyan dot (7 points) with GlowModifier's two shadows (cyan at 55 %
#    radius 4, then at 30 % radius 8), centred on a 41-point square.
# Needs xvfb-run, qmltestrunner and Qt5Compat.GraphicalEffects.   app/Components/images/renderGlows.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/glows-XXXXXX)
trap 'rm -rf "$work"' EXIT
cat >"$work/tst_Glows.qml" <<QML
import QtQuick
import QtTest
import Qt5Compat.GraphicalEffects

Item {
    width: 400
    height: 400

    Item {
        id: hero

        width: 248
        height: 248

        Item {
            x: 64
            y: 64
            width: 120
            height: 120

            Rectangle {
                id: disc

                anchors.fill: parent
                radius: width / 2
                visible: false
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: Qt.rgba(0.38, 0.86, 1.0, 1) }
                    GradientStop { position: 0.5; color: Qt.rgba(0.72, 0.42, 1.0, 1) }
                    GradientStop { position: 1.0; color: Qt.rgba(1.0, 0.36, 0.62, 1) }
                }
            }

            FastBlur {
                anchors.fill: parent
                source: disc
                radius: 40
                transparentBorder: true
                cached: true
            }
        }
    }

    // The dot at scale 1 and 2.
    component GlowingDot: Item {
        id: dotFrame

        property real dotScale: 1
        readonly property color cyan: Qt.rgba(0.38, 0.86, 1.0, 1)

        width: 41 * dotScale
        height: 41 * dotScale

        Rectangle {
            anchors.centerIn: parent
            width: 7 * dotFrame.dotScale
            height: 7 * dotFrame.dotScale
            radius: 3.5 * dotFrame.dotScale
            color: dotFrame.cyan
            layer.enabled: true
            layer.effect: Item {
                property var source

                DropShadow {
                    id: inner

                    anchors.fill: parent
                    source: parent.source
                    color: Qt.rgba(dotFrame.cyan.r, dotFrame.cyan.g, dotFrame.cyan.b, 0.55)
                    radius: 4 * dotFrame.dotScale
                    samples: Math.ceil(8 * dotFrame.dotScale) * 2 + 1
                    transparentBorder: true
                    visible: false
                }

                DropShadow {
                    anchors.fill: parent
                    source: inner
                    color: Qt.rgba(dotFrame.cyan.r, dotFrame.cyan.g, dotFrame.cyan.b, 0.30)
                    radius: 8 * dotFrame.dotScale
                    samples: Math.ceil(8 * dotFrame.dotScale) * 4 + 1
                    transparentBorder: true
                }
            }
        }
    }

    GlowingDot {
        id: dot

        x: 260
    }

    GlowingDot {
        id: dot2x

        x: 260
        y: 60
        dotScale: 2
    }

    TestCase {
        name: "Glows"
        when: windowShown

        function save(item, file) {
            let saved = false
            item.grabToImage(result => saved = result.saveToFile("$work/" + file))
            tryVerify(() => saved, 5000)
        }

        function test_render() {
            wait(300)
            save(hero, "heroGlow.png")
            save(dot, "crosshairDot.png")
            save(dot2x, "crosshairDot@2x.png")
        }
    }
}
QML
LIBGL_ALWAYS_SOFTWARE=1 QSG_RHI_BACKEND=opengl xvfb-run -a -s "-screen 0 800x600x24" \
    "$(qtpaths6 --query QT_HOST_BINS 2>/dev/null || echo /usr/lib/qt6/bin)/qmltestrunner" \
    -input "$work/tst_Glows.qml" >"$work/log.txt" 2>&1 || { cat "$work/log.txt" >&2; exit 1; }
cp "$work"/*.png "$here/"
echo "wrote $(cd "$work" && echo *.png) in $here"
