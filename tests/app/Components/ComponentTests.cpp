/*
 * Shows QML components in real windows, drives them through properties and input events, and
 * checks grabbed pixels, item properties, signals and accessible names. main() prepares the scene
 * graph before the application exists; initTestCase() then reaches the QML singletons through the
 * suite's one engine, and init() resets the reduced settings before every test row. Tests that
 * need a window build it from a snippet with showWindow() and find its items by objectName. The
 * singletons are shared by all tests, so a test that changes something init() does not reset must
 * put it back itself.
 */
#include "Tonaro/Rendering/SceneGraphSetup.h"

#include <QAccessible>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>
#include <memory>

// These references keep the statically linked plugins in the program; without them the snippets'
// imports of Tonaro.Theme and Tonaro.Components would not resolve.
Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)

namespace {

// A window made from a QML snippet that imports the theme and the components.
std::unique_ptr<QQuickWindow> showWindow(QQmlEngine& engine, const QByteArray& body, int width = 400,
                                         int height = 300) {
    const QByteArray qml =
        "import QtQuick\nimport QtQuick.Window\nimport Tonaro.Theme\nimport Tonaro.Components\n"
        "Window { width: " +
        QByteArray::number(width) + "; height: " + QByteArray::number(height) +
        "; visible: true; color: \"black\"\n" + body + "\n}\n";
    QQmlComponent component(&engine);
    // The URL names the snippet in error messages and is the base for its relative URLs; no such
    // resource has to exist.
    component.setData(qml, QUrl("qrc:/ComponentTests/Snippet.qml"));
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        // Callers only see a null window, so the QML error is printed here.
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // Ownership moves from the generic pointer to the window. The root is the Window written
    // above, so the cast fits.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(object.release()));
    // A window that is never exposed has no frame worth grabbing, so it counts as a failure and is
    // destroyed on return.
    if (window && !QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

template <typename T = QQuickItem> T* child(QQuickWindow& window, const char* name) {
    // The search goes through all QObject descendants and gives null when either the name or the
    // type does not match, so callers check the result before using it.
    return window.findChild<T*>(QString::fromLatin1(name));
}

QString accessibleName(QObject* object) {
    // An object without an accessible interface yields an empty name, which then fails the
    // caller's comparison instead of crashing.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The colour of a point of a grabbed window given in item coordinates (grabs are in device pixels).
QColor pixelAt(const QImage& image, QQuickItem* item, QPointF point) {
    // With a pixel ratio of 2, point (50, 50) of an item placed at (50, 50) is (100, 100) in the
    // scene and pixel (200, 200) of the grab.
    const QPointF scene = item->mapToScene(point) * image.devicePixelRatio();
    return image.pixelColor(int(scene.x()), int(scene.y()));
}

// The item and everything under it in the visual tree (a Repeater's items are not QObject children).
QList<QQuickItem*> allItems(QQuickItem* root) {
    // The root comes first and each child is followed by its own subtree, so the list is in
    // depth-first order.
    QList<QQuickItem*> items{root};
    for (QQuickItem* child : root->childItems())
        items += allItems(child);
    return items;
}

bool lit(const QColor& colour) {
    // The sum runs from 0 to 765, so the limit is an average of 40 per channel: a dim (32, 32, 32)
    // sums to 96 and counts as dark, while (50, 50, 50) sums to 150 and counts as lit.
    return colour.red() + colour.green() + colour.blue() > 120;
}

// `top` laid with opacity `alpha` over an opaque `bottom`.
QColor over(const QColor& top, double alpha, const QColor& bottom) {
    // The alpha that `top` itself carries is ignored: a caller with a translucent colour passes
    // its alphaF() as `alpha`. White at 0.09 over black gives 0.09 in each channel.
    const auto mix = [alpha](double a, double b) { return float(alpha * a + (1 - alpha) * b); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

// The contrast ratio of two opaque colours by their relative luminances (1:1 to 21:1).
double contrast(const QColor& first, const QColor& second) {
    const auto luminance = [](const QColor& colour) {
        // Undoes the sRGB transfer curve, since luminance is a weighted sum of linear light; near
        // black the curve is a straight line, hence the two branches.
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter. White against
    // black gives 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Each character cell of a rolling text as (leaving text, shown text, shown text's y, its opacity).
struct RollCell {
    QString leaving;
    QString shown;
    double shownY = 0;
    double shownOpacity = 0;
};

// Reads the cells from the visual tree, recognising the row and its texts by class name. Only the
// start of the name is compared, because a QML type that adds properties gets a suffix on its
// class name. Without a row the list is empty.
QList<RollCell> rollCells(QQuickItem* text) {
    QList<RollCell> cells;
    QQuickItem* row = nullptr;
    for (QQuickItem* child : text->childItems())
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickRow"))
            row = child;
    if (!row)
        return cells;
    for (QQuickItem* cell : row->childItems()) {
        QList<QQuickItem*> texts;
        for (QQuickItem* item : cell->childItems())
            if (QByteArray(item->metaObject()->className()).startsWith("QQuickText"))
                texts << item;
        // Cells that do not hold exactly two texts are left out, so an index into the result
        // matches a character's position only while every cell has both.
        if (texts.size() != 2)
            continue;
        // Child order tells the two apart: the first text is the one leaving, the second the one
        // shown.
        cells.append({texts[0]->property("text").toString(), texts[1]->property("text").toString(),
                      texts[1]->y(), texts[1]->opacity()});
    }
    return cells;
}

} // namespace

// Loads each component into a real window, drives its inputs and checks what it shows.
class ComponentTests : public QObject {
    Q_OBJECT

    // The user's settings (the "Animaciones" switch) go to a folder of the test's own.
    QTemporaryDir configFolder;
    // Declared before `singletons`, so it is destroyed after the object it created.
    QQmlEngine engine;
    // These four pointers are borrowed from the QML engine, which owns its singletons; they are
    // set once in initTestCase() and never deleted here.
    QObject* settings = nullptr;
    QObject* animations = nullptr;
    QObject* activity = nullptr;
    QObject* clock = nullptr;
    std::unique_ptr<QObject> singletons;

    // Also switches the animations back on, so a row that turned them off cannot affect the next
    // one, even if it failed halfway.
    void setReduced(bool motion, bool transparency) {
        settings->setProperty("reduceMotion", motion);
        settings->setProperty("reduceTransparency", transparency);
        animations->setProperty("enabled", true);
    }

    // Input to the window, in front: the idle movements wake.
    static void wake(QQuickWindow& window) {
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Two different points, so at least one of them differs from where the pointer was before.
        QTest::mouseMove(&window, QPoint(window.width() / 2, window.height() / 2));
        QTest::mouseMove(&window, QPoint(window.width() / 2 + 2, window.height() / 2 + 2));
    }

  private slots:
    void initTestCase() {
        QVERIFY(configFolder.isValid());
        // Set before the probe below creates the singletons, so anything they read at that moment
        // already comes from the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder.path()));
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent probe(&engine);
        // Singletons are reached by name from QML, so a small object holds each one in a property
        // from which C++ can take its pointer.
        probe.setData("import QtQuick\nimport Tonaro.Theme\nimport Tonaro.Components\n"
                      "QtObject { property var s: AccessibilitySettings; property var a: AnimationPreference;"
                      " property var m: MotionActivity; property var c: MotionClock }",
                      QUrl("qrc:/ComponentTests/Probe.qml"));
        singletons.reset(probe.create());
        QVERIFY2(singletons, qPrintable(probe.errorString()));
        settings = singletons->property("s").value<QObject*>();
        animations = singletons->property("a").value<QObject*>();
        activity = singletons->property("m").value<QObject*>();
        clock = singletons->property("c").value<QObject*>();
        // A property that holds no object converts to a null pointer, so this stops the run before
        // any test uses one.
        QVERIFY(settings && animations && activity && clock);
        // QImage::save() does not create folders, so the one for the screenshots has to exist
        // before the tests save into it.
        QDir().mkpath(TONARO_SCREENSHOT_DIR);
    }

    // Any warning (QML ones included) that a test does not expect fails it.
    void init() {
        // Qt Test drops these patterns after each test function, so they are set again here. A
        // message a test announces with ignoreMessage() does not count as a failure.
        QTest::failOnWarning(QRegularExpression(".*"));
        // Motion starts reduced, which keeps grabs steady; the tests about movement switch it on
        // themselves.
        setReduced(true, false);
    }

    void progressRingDrawsTheClampedArcFromTheTop_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("justRightOfTop");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("left");
        // 2 % of the circle is 7.2°, so the point at 4° is lit and those at 90° and 270° are not.
        QTest::newRow("zero keeps a 2 % arc") << 0.0 << true << false << false;
        // Half is an arc of 180°: it takes in 4° and 90° but not 270°.
        QTest::newRow("half reaches the bottom") << 0.5 << true << true << false;
        // 1.4 has to be cut to 1; the full 360° then take in the point at 270° too.
        QTest::newRow("above one is a full ring") << 1.4 << true << true << true;
    }

    void progressRingDrawsTheClampedArcFromTheTop() {
        QFETCH(double, progress);
        QFETCH(bool, justRightOfTop);
        QFETCH(bool, right);
        QFETCH(bool, left);
        auto window =
            showWindow(engine, "ProgressRing { objectName: \"ring\"; x: 50; y: 50; width: 100; height: 100;"
                               " lineWidth: 8; valueText: \"12 %\"; progress: " +
                                   QByteArray::number(progress) + " }");
        QVERIFY(window);
        auto* ring = child(*window, "ring");
        QVERIFY(ring);
        const QImage image = window->grabWindow();
        // Points on the ring's centre line (radius 46) at 4° (inside a 2 % arc), 90° and 270° from the top.
        const auto onRing = [](double degrees) {
            // Sine for x and minus cosine for y make the angle run clockwise from the top: 90° is
            // (96, 50) and 270° is (4, 50). The radius is half the width less half the line: 50 -
            // 4 = 46.
            const double radians = degrees * M_PI / 180;
            return QPointF(50 + 46 * std::sin(radians), 50 - 46 * std::cos(radians));
        };
        QCOMPARE(lit(pixelAt(image, ring, onRing(4))), justRightOfTop);
        QCOMPARE(lit(pixelAt(image, ring, onRing(90))), right);
        QCOMPARE(lit(pixelAt(image, ring, onRing(270))), left);
        // The middle stays dark in every row, the full ring included: the shape is a stroke and
        // not a filled disc.
        QVERIFY(!lit(pixelAt(image, ring, {50, 50})));
        QCOMPARE(accessibleName(ring), QString("Progreso"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(ring);
        QVERIFY(accessible);
        // The value text is what assistive technology reads as the description, apart from the
        // drawn progress: it says 12 % in every row.
        QCOMPARE(accessible->text(QAccessible::Description), QString("12 %"));
    }

    void numericTransitionTextRollsOnlyTheCharactersThatChange() {
        // init() leaves motion reduced, under which the text changes at once and there would be no
        // roll to look at.
        setReduced(false, false);
        auto window = showWindow(engine, "NumericTransitionText { objectName: \"text\"; x: 20; y: 20;"
                                         " duration: 1200; font.pixelSize: 30; text: \"42 %\" }");
        QVERIFY(window);
        auto* text = child(*window, "text");
        QVERIFY(text);
        QCOMPARE(accessibleName(text), QString("42 %"));
        // One cell for each character, the space included: "4", "2", " " and "%".
        QCOMPARE(rollCells(text).size(), 4);

        text->setProperty("text", "43 %");
        // Read right after the change, before the event loop runs again, so the roll is still at
        // its start.
        QList<RollCell> cells = rollCells(text);
        QCOMPARE(cells.size(), 4);
        // The unchanged "4" stays put and fully shown; the "3" comes up from below while the "2" leaves.
        QCOMPARE(cells[0].shown, QString("4"));
        QCOMPARE(cells[0].shownY, 0.0);
        QCOMPARE(cells[0].shownOpacity, 1.0);
        QCOMPARE(cells[1].leaving, QString("2"));
        QCOMPARE(cells[1].shown, QString("3"));
        // A positive y is below the resting place, since y grows downwards.
        QVERIFY(cells[1].shownY > 0);
        QVERIFY(cells[1].shownOpacity < 1);
        // The accessible name is already the new text while the old character is still leaving.
        QCOMPARE(accessibleName(text), QString("43 %"));
        // A change during the roll joins it instead of starting it again from below.
        QTRY_VERIFY(rollCells(text)[1].shownOpacity > 0.5);
        // Only the second character changes again, from "3" to "4", while its cell is more than
        // half shown.
        text->setProperty("text", "44 %");
        // A few frames later: a roll started afresh would be back near the bottom, barely visible.
        QTest::qWait(60);
        cells = rollCells(text);
        QCOMPARE(cells[1].shown, QString("4"));
        QVERIFY2(cells[1].shownOpacity > 0.5, qPrintable(QString::number(cells[1].shownOpacity)));
        // The roll ends with the new character in place.
        QTRY_COMPARE(rollCells(text)[1].shownY, 0.0);
        QTRY_COMPARE(rollCells(text)[1].shownOpacity, 1.0);

        // A longer text lays out afresh, every character shown.
        text->setProperty("text", "100 %");
        QStringList shown;
        // Reads the shown half of each cell: from four cells the text has to grow to five, with
        // none still holding the older characters.
        for (const RollCell& cell : rollCells(text))
            shown << cell.shown;
        QCOMPARE(shown.join(""), QString("100 %"));

        // Too narrow for the line: it is elided instead of cut.
        const qreal whole = text->implicitWidth();
        // Half the implicit width cannot hold the line, whatever the font's measures are on this
        // machine.
        text->setWidth(whole / 2);
        QVERIFY(text->property("elided").toBool());
        // The first child is the plain text that takes over while the line is elided; it is hidden
        // again once the full width is back.
        QQuickItem* plain = text->childItems().value(0);
        QVERIFY(plain->isVisible());
        QCOMPARE(plain->property("truncated").toBool(), true);
        text->setWidth(whole);
        QVERIFY(!plain->isVisible());
    }

    void numericTransitionTextChangesAtOnceUnderReducedMotion() {
        auto window = showWindow(engine, "NumericTransitionText { objectName: \"text\"; x: 20; y: 20;"
                                         " duration: 600; text: \"7 %\" }");
        QVERIFY(window);
        auto* text = child(*window, "text");
        QVERIFY(text);
        text->setProperty("text", "8 %");
        // value(0) gives an empty cell when the list is empty, so a missing row fails the next
        // comparison instead of reading out of range.
        const RollCell cell = rollCells(text).value(0);
        QCOMPARE(cell.shown, QString("8"));
        // No waiting: right after the change the new character must already be in its final place.
        QCOMPARE(cell.shownY, 0.0);
        QCOMPARE(cell.shownOpacity, 1.0);
    }

    void labeledMenuReportsEveryChoiceAndChecksTheCurrentOne() {
        auto window =
            showWindow(engine, "LabeledMenu { objectName: \"menu\"; x: 20; y: 20; title: \"Ventana\";"
                               " options: [\"Hann\", \"Hamming\", \"Blackman\"]; selection: \"Hamming\";"
                               " label: option => option.toUpperCase() }");
        QVERIFY(window);
        auto* menu = child(*window, "menu");
        QVERIFY(menu);
        // The signal is declared in QML and has no C++ member to point to, so the spy takes it by
        // its signature.
        QSignalSpy selected(menu, SIGNAL(selected(QVariant)));
        auto* popup = menu->property("menu").value<QObject*>();
        QVERIFY(popup);

        // "Hamming" comes first because it is already the selection: choosing the current option
        // must be reported as well.
        for (const QString& choice : {QString("Hamming"), QString("Blackman"), QString("Hamming")}) {
            QMetaObject::invokeMethod(popup, "open");
            // The popup opens over time, and its items are looked up and clicked only once it is
            // fully open.
            QTRY_VERIFY(popup->property("opened").toBool());
            QQuickItem* chosen = nullptr;
            for (int index = 0; index < 3; ++index) {
                QQuickItem* item = nullptr;
                QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                          Q_ARG(int, index));
                QVERIFY(item);
                // Index 1 is "Hamming". It stays the checked one on the third pass too, after
                // "Blackman" was chosen.
                const bool isSelection = index == 1;
                QCOMPARE(item->property("current").toBool(), isSelection);
                QCOMPARE(item->property("text").toString(),
                         QStringList({"HANN", "HAMMING", "BLACKMAN"})[index]);
                // The item shows the label, so the choice is put in upper case before comparing,
                // while the signal carries the option as it was given.
                if (item->property("text").toString() == choice.toUpper())
                    chosen = item;
            }
            QVERIFY(chosen);
            QTest::mouseClick(
                window.get(), Qt::LeftButton, {},
                chosen->mapToScene(QPointF(chosen->width() / 2, chosen->height() / 2)).toPoint());
            QTRY_VERIFY(!popup->property("opened").toBool());
        }
        // The menu changes nothing itself: the caller's selection stays "Hamming" and is reported too.
        QCOMPARE(selected.count(), 3);
        // The first index is the emission and the second its argument: the option itself, not its
        // upper-case label.
        QCOMPARE(selected.at(0).at(0).toString(), QString("Hamming"));
        QCOMPARE(selected.at(1).at(0).toString(), QString("Blackman"));
        QCOMPARE(menu->property("selection").toString(), QString("Hamming"));
    }

    // Opened from the keyboard or the mouse, the arrow keys start at the checked option.
    void labeledMenuOpensAtTheCheckedOption() {
        auto window = showWindow(engine, "LabeledMenu { objectName: \"menu\"; x: 20; y: 20; title: \"DFT\";"
                                         " options: [256, 512, 1024, 2048]; selection: 1024 }");
        QVERIFY(window);
        auto* menu = child(*window, "menu");
        auto* face = child(*window, "menuFace");
        QVERIFY(menu && face);
        auto* popup = menu->property("menu").value<QObject*>();
        QVERIFY(popup);
        // Keys sent to the window reach the popup only while the window is active.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          face->mapToScene(QPointF(face->width() / 2, face->height() / 2)).toPoint());
        QTRY_VERIFY(popup->property("opened").toBool());
        // 1024 is the third option, so the popup opens at index 2 and Down leads to 3, the 2048.
        QCOMPARE(popup->property("currentIndex").toInt(), 2);
        QTest::keyClick(window.get(), Qt::Key_Down);
        QCOMPARE(popup->property("currentIndex").toInt(), 3);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        // Waits for `visible` rather than `opened`, which already turns false when the closing
        // starts; the popup must be gone before it is opened again.
        QTRY_VERIFY(!popup->property("visible").toBool());

        // Another selection, and the menu opened from the keyboard: Up and Return choose the option above.
        QSignalSpy selected(menu, SIGNAL(selected(QVariant)));
        // 2048 is index 3; Up moves to 2, so Return reports 1024. The spy was made after Escape
        // and counts this second opening alone.
        menu->setProperty("selection", 2048);
        // The face needs the focus for Space to reach it and open the menu.
        face->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_Space);
        QTRY_VERIFY(popup->property("opened").toBool());
        QCOMPARE(popup->property("currentIndex").toInt(), 3);
        QTest::keyClick(window.get(), Qt::Key_Up);
        QCOMPARE(popup->property("currentIndex").toInt(), 2);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), 1024);
    }

    void valueStepperNamesItsButtonsAfterTheTitleAndReportsClicks() {
        auto window =
            showWindow(engine, "ValueStepper { objectName: \"stepper\"; x: 20; y: 20; title: \"FFT\";"
                               " value: \"4096\" }");
        QVERIFY(window);
        auto* stepper = child(*window, "stepper");
        auto* minus = child(*window, "decrementButton");
        auto* plus = child(*window, "incrementButton");
        QVERIFY(stepper && minus && plus);
        // The title is part of each button's name, so that several steppers on one screen can be
        // told apart by ear.
        QCOMPARE(accessibleName(minus), QString("Disminuir FFT"));
        QCOMPARE(accessibleName(plus), QString("Aumentar FFT"));
        // Keeps the buttons from shrinking below 18 units a side, so that they stay easy to hit.
        QVERIFY(minus->width() >= 18 && minus->height() >= 18);

        QSignalSpy decrements(stepper, SIGNAL(decrement()));
        QSignalSpy increments(stepper, SIGNAL(increment()));
        const auto centre = [](QQuickItem* item) {
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };
        // Two clicks on one button and one on the other: had the signals been swapped, the counts
        // would show it.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(plus));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(plus));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(minus));
        QCOMPARE(increments.count(), 2);
        QCOMPARE(decrements.count(), 1);
    }

    void dropZoneSwitchesSymbolTitleAndScaleWhileTargeted() {
        // With motion on, the changes below take time, which is why they are polled and not
        // compared at once.
        setReduced(false, false);
        auto window = showWindow(engine,
                                 "DropZoneScreen { objectName: \"zone\"; anchors.fill: parent;"
                                 " featuredFormats: [\"FLAC\", \"WAV\"] }",
                                 720, 560);
        QVERIFY(window);
        auto* zone = child(*window, "zone");
        auto* hero = child(*window, "hero");
        auto* symbol = child(*window, "heroSymbol");
        auto* title = child(*window, "title");
        QVERIFY(zone && hero && symbol && title);
        QCOMPARE(title->property("text").toString(), QString("Arrastra un archivo de audio"));
        QCOMPARE(symbol->property("name").toString(), QString("audio-x-generic"));
        QCOMPARE(hero->scale(), 1.0);

        zone->setProperty("isTargeted", true);
        QTRY_COMPARE(title->property("text").toString(), QString("Suéltalo"));
        QTRY_COMPARE(symbol->property("name").toString(), QString("audio-drag-accept"));
        // The scale must come within 0.002 of its target: 1.079 passes and 1.07 does not.
        QTRY_VERIFY(std::abs(hero->scale() - 1.08) < 0.002);
        QTRY_VERIFY(zone->property("heroOpacity").toDouble() > 0.89);

        // The way back is checked as well, so that nothing of the targeted look stays behind once
        // the drag leaves.
        zone->setProperty("isTargeted", false);
        QTRY_COMPARE(title->property("text").toString(), QString("Arrastra un archivo de audio"));
        QTRY_COMPARE(symbol->property("name").toString(), QString("audio-x-generic"));
        QTRY_VERIFY(std::abs(hero->scale() - 1.0) < 0.002);
        QTRY_VERIFY(zone->property("heroOpacity").toDouble() < 0.46);
    }

    void dropZoneButtonAndShortcutAskToOpen() {
        auto window = showWindow(engine,
                                 "DropZoneScreen { objectName: \"zone\"; anchors.fill: parent;"
                                 " featuredFormats: [] }",
                                 720, 560);
        QVERIFY(window);
        auto* zone = child(*window, "zone");
        auto* button = child(*window, "openButton");
        QVERIFY(zone && button);
        QCOMPARE(accessibleName(button), QString("Elegir archivo…"));
        QSignalSpy opens(zone, SIGNAL(open()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QCOMPARE(opens.count(), 1);
        // The shortcut needs an active window, which the click above does not guarantee.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        // The spy is the same one, so the count goes from 1 to 2: button and shortcut emit the
        // same signal.
        QCOMPARE(opens.count(), 2);
    }

    // With reduced motion, or the "Animaciones" switch off, the halo, the aurora and the hero symbol stand
    // still in a window that has just had input, so two grabs a second apart are the same; with motion on they
    // differ (which shows that the comparison can see movement).
    void reducedMotionStopsEveryMovement_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("animationsOn");
        // Two of the three rows expect stillness, each for one reason alone, so either switch must
        // be enough without the other.
        QTest::newRow("motion reduced") << true << true;
        QTest::newRow("animations switched off") << false << false;
        QTest::newRow("motion on") << false << true;
    }

    void reducedMotionStopsEveryMovement() {
        QFETCH(bool, reduceMotion);
        QFETCH(bool, animationsOn);
        setReduced(reduceMotion, false);
        animations->setProperty("enabled", animationsOn);
        // Either setting is enough to stop the movement: only the row (false, true) expects the
        // grabs to differ.
        const bool still = reduceMotion || !animationsOn;
        auto window = showWindow(engine,
                                 "AuroraBackground { anchors.fill: parent }\n"
                                 "DropZoneScreen { anchors.fill: parent; featuredFormats: [\"FLAC\"] }",
                                 720, 560);
        QVERIFY(window);
        wake(*window);
        // Shows that the input arrived; otherwise the picture could be still merely because the
        // idle movements were asleep.
        QVERIFY(activity->property("awake").toBool());
        QTest::qWait(100);
        QImage first = window->grabWindow();
        if (still) {
            // On a busy machine the first frames may still be settling: wait until two grabs agree.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    QTest::qWait(200);
                    const QImage next = window->grabWindow();
                    const bool same = next == first;
                    // Each grab becomes the reference for the next, so neighbouring grabs are
                    // compared. Held against the very first one, a scene that settled later would
                    // never match.
                    first = next;
                    return same;
                }(),
                5000);
        }
        QTest::qWait(1000);
        const QImage second = window->grabWindow();
        // One comparison serves all rows: the grabs must be equal when stillness is expected and
        // different when it is not.
        QCOMPARE(first == second, still);
        animations->setProperty("enabled", true);
    }

    // Some time after the last input the shared clock stops, and the aurora with it; input starts it again
    // from where it stopped, not from the time that passed meanwhile.
    void motionClockSleepsAndGoesOnFromWhereItStopped() {
        setReduced(false, false);
        // Sleep comes after 400 ms here in place of the 8000 put back below, which keeps the test
        // short.
        activity->setProperty("quietMilliseconds", 400);
        // The pointer serves as a scope guard: its deleter restores the value and deletes nothing.
        // It runs on every way out, including a QVERIFY that fails and returns early.
        const std::unique_ptr<QObject, void (*)(QObject*)> restore(activity, [](QObject* object) {
            object->setProperty("quietMilliseconds", 8000);
        });
        auto window = showWindow(engine, "AuroraBackground { objectName: \"aurora\"; anchors.fill: parent }");
        QVERIFY(window);
        auto* aurora = child(*window, "aurora");
        QVERIFY(aurora);
        wake(*window);
        QVERIFY(clock->property("running").toBool());
        // The aurora has to be seen moving first; otherwise the equal phases checked further down
        // would prove nothing.
        QSignalSpy drift(aurora, SIGNAL(phaseChanged()));
        QVERIFY(drift.wait());

        QTRY_VERIFY(!clock->property("running").toBool());
        const double stoppedAt = clock->property("seconds").toDouble();
        const double phase = aurora->property("phase").toDouble();
        // Longer than the 1.0 allowed for the step below: a clock that counted the time asleep
        // would jump by at least 1.5 and fail.
        QTest::qWait(1500);
        QCOMPARE(clock->property("seconds").toDouble(), stoppedAt);
        QCOMPARE(aurora->property("phase").toDouble(), phase);

        wake(*window);
        QTRY_VERIFY(clock->property("seconds").toDouble() != stoppedAt);
        // One tick on (at most half a second), not the second and a half that went by.
        const double step = clock->property("seconds").toDouble() - stoppedAt;
        QVERIFY2(step > 0 && step < 1.0, qPrintable(QString::number(step)));
    }

    // A frame drawn for another reason (a playback tick) carries the movements' step: while the clock runs,
    // advanceAlong() moves it on at once by the time since its last step; stopped (reduced motion), it
    // leaves it where it is.
    void motionClockStepsAlongAnotherFrameOnlyWhileRunning() {
        setReduced(false, false);
        auto window = showWindow(engine, "AuroraBackground { anchors.fill: parent }");
        QVERIFY(window);
        wake(*window);
        QVERIFY(clock->property("running").toBool());
        const double period = clock->property("period").toDouble();
        const auto stepAlong = [&](qint64 sinceLastStep) {
            // Pretends that the last step was that many milliseconds ago, so the test need not
            // wait for it.
            clock->setProperty("lastTick", double(QDateTime::currentMSecsSinceEpoch() - sinceLastStep));
            const double before = clock->property("seconds").toDouble();
            QMetaObject::invokeMethod(clock, "advanceAlong");
            // The seconds wrap at the period; adding one period before taking the remainder keeps
            // the difference right across the wrap. With a period of 100, going from 99.9 to 0.1
            // gives -99.8 + 100 = 0.2.
            return std::fmod(clock->property("seconds").toDouble() - before + period, period);
        };
        const double step = stepAlong(200);
        // At least the pretended 200 ms, plus whatever passes between setting the tick and the
        // call; 0.1 s is left for that.
        QVERIFY2(step >= 0.2 && step < 0.3, qPrintable(QString::number(step)));

        setReduced(true, false);
        QVERIFY(!clock->property("running").toBool());
        // An unmoved clock gives the remainder of period / period, which is 0.
        QCOMPARE(stepAlong(200), 0.0);
    }

    // The aurora covers its whole item at every phase of its sway (a gap would show the window's red), its
    // corners keep the theme's corner colours, and its inner colours stay within the theme's.
    void auroraCoversItsItemWithTheThemeColours_data() {
        QTest::addColumn<double>("phase");
        for (double phase : {0.0, 1.0, 2.5, 4.4, 6.0})
            QTest::newRow(qPrintable(QString::number(phase))) << phase;
    }

    void auroraCoversItsItemWithTheThemeColours() {
        QFETCH(double, phase);
        auto window = showWindow(engine, "AuroraMesh { objectName: \"mesh\"; anchors.fill: parent;"
                                         " colours: Theme.auroraColors }", 240, 160);
        QVERIFY(window);
        // Pure red has channels of 255 and 0, which the range check below refuses unless the
        // theme's own colours reach that far.
        window->setColor(Qt::red);
        auto* mesh = child(*window, "mesh");
        QVERIFY(mesh);
        mesh->setProperty("phase", phase);
        // The window is exposed before the new phase and background are drawn, so this polls until
        // the mesh covers the first pixel.
        QTRY_VERIFY(window->grabWindow().pixelColor(0, 0) != QColor(Qt::red));
        const QImage image = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QVariantList colours = mesh->property("colours").toList();
        QCOMPARE(colours.size(), 9);
        // Start at the opposite ends, so that the first colour replaces both.
        int lowest = 255, highest = 0;
        for (const QVariant& colour : colours) {
            const QColor value = colour.value<QColor>();
            lowest = std::min({lowest, value.red(), value.green(), value.blue()});
            highest = std::max({highest, value.red(), value.green(), value.blue()});
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Blending colours cannot take a channel outside the range of its inputs, so each
                // pixel's extremes must lie within the theme's; the 1 allows for rounding.
                const int low = std::min({pixel.red(), pixel.green(), pixel.blue()});
                const int high = std::max({pixel.red(), pixel.green(), pixel.blue()});
                QVERIFY2(low >= lowest - 1 && high <= highest + 1,
                         qPrintable(QStringLiteral("%1 at %2, %3").arg(pixel.name()).arg(x).arg(y)));
            }
        const QPoint last(image.width() - 1, image.height() - 1);
        // The nine colours form a 3 by 3 grid, row by row: 0 and 2 are the upper corners, 6 and 8
        // the lower ones.
        for (auto [corner, index] : {std::pair{QPoint(0, 0), 0}, std::pair{QPoint(last.x(), 0), 2},
                                     std::pair{QPoint(0, last.y()), 6}, std::pair{last, 8}}) {
            const QColor pixel = image.pixelColor(corner);
            const QColor expected = colours[index].value<QColor>();
            QVERIFY2(std::abs(pixel.red() - expected.red()) <= 2 && std::abs(pixel.green() - expected.green()) <= 2 &&
                         std::abs(pixel.blue() - expected.blue()) <= 2,
                     qPrintable(pixel.name() + " ≠ " + expected.name()));
        }
    }

    void rippleRunsOnceAndOnlyWithMotion_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion reduced") << true;
        QTest::newRow("motion on") << false;
    }

    void rippleRunsOnceAndOnlyWithMotion() {
        QFETCH(bool, reduceMotion);
        setReduced(reduceMotion, false);
        // Stripes over a gradient give the source detail both across and down, so that a shift of
        // its pixels either way would change the grab.
        auto window =
            showWindow(engine, "Rectangle { id: card; x: 20; y: 20; width: 300; height: 200;"
                               " gradient: Gradient { GradientStop { position: 0; color: \"#2050ff\" }"
                               " GradientStop { position: 1; color: \"#ff4080\" } }\n"
                               " Repeater { model: 10; Rectangle { x: index * 30; width: 12; height: 200;"
                               " color: \"white\" } } }\n"
                               "RippleModifier { objectName: \"ripple\"; sourceItem: card;"
                               " origin: Qt.point(150, 100) }");
        QVERIFY(window);
        auto* ripple = child(*window, "ripple");
        QVERIFY(ripple);
        const QImage before = window->grabWindow();
        // The change of `trigger` is what sets the ripple off, so the reference picture is taken
        // before it.
        ripple->setProperty("trigger", 1);
        if (reduceMotion) {
            QTest::qWait(250);
            QVERIFY(window->grabWindow() == before);
        } else {
            // Polled rather than taken at a fixed moment, so a slow first frame cannot hide the ripple.
            QImage during;
            // The assignment inside the condition keeps the very grab that differed, which is then
            // saved as the screenshot.
            QTRY_VERIFY_WITH_TIMEOUT((during = window->grabWindow()) != before, 2000);
            QVERIFY(during.save(QString(TONARO_SCREENSHOT_DIR) + "/ripple-midway.png"));
        }
        // In both rows the picture must end exactly as it began, so the effect leaves nothing
        // behind.
        QTRY_VERIFY_WITH_TIMEOUT(window->grabWindow() == before, 3000);
    }

    void reducedTransparencyMakesGlassOpaque_data() {
        QTest::addColumn<bool>("reduceTransparency");
        QTest::newRow("transparency reduced") << true;
        QTest::newRow("transparency on") << false;
    }

    void reducedTransparencyMakesGlassOpaque() {
        QFETCH(bool, reduceTransparency);
        setReduced(true, reduceTransparency);
        auto window =
            showWindow(engine, "Rectangle { anchors.fill: parent; color: \"#ff8000\" }\n"
                               "GlassPanelModifier { objectName: \"glass\"; x: 40; y: 40; width: 200;"
                               " height: 120; cornerRadius: 16 }");
        QVERIFY(window);
        auto* glass = child(*window, "glass");
        QVERIFY(glass);
        const QImage image = window->grabWindow();
        // The panel is 200 by 120, so this is its centre, away from the border and the rounded
        // corners.
        const QColor middle = pixelAt(image, glass, {100, 60});
        // In 8-bit channels about (14, 16, 30): dark enough that the orange's red of 255 tells
        // glass from an opaque fill.
        const QColor background = QColor::fromRgbF(0.055f, 0.063f, 0.118f);
        const bool opaque = std::abs(middle.red() - background.red()) <= 2 &&
                            std::abs(middle.green() - background.green()) <= 2 &&
                            std::abs(middle.blue() - background.blue()) <= 2;
        // Comparing with the row's own setting checks both directions: opaque when reduced, and
        // not opaque otherwise.
        QCOMPARE(opaque, reduceTransparency);
        // The orange behind shows through the glass only when transparency is on.
        QCOMPARE(middle.red() > 100, !reduceTransparency);
        // The corner outside the rounded shape is the backdrop in both cases.
        QCOMPARE(pixelAt(image, glass, {1, 1}), QColor("#ff8000"));
    }

    // Every colour the theme writes text in (the tones too; violet and pink only tint pictures), over the
    // surfaces text is written on: the opaque background, and glass (half background, plus its sheen at the
    // top) over each colour of the aurora.
    void themeTextKeepsItsContrastOnEverySurface() {
        QQmlComponent probe(&engine);
        probe.setData("import QtQuick\nimport Tonaro.Theme\nQtObject { property var theme: Theme }",
                      QUrl("qrc:/ComponentTests/ThemeProbe.qml"));
        std::unique_ptr<QObject> object(probe.create());
        QVERIFY2(object, qPrintable(probe.errorString()));
        QObject* theme = object->property("theme").value<QObject*>();
        QVERIFY(theme);
        const QColor background = theme->property("background").value<QColor>();
        // Holds the background plus two surfaces for each aurora colour: with nine colours that is
        // 19, and every ink is checked on each.
        QList<QColor> surfaces{background};
        for (const QVariant& aurora : theme->property("auroraColors").toList()) {
            // Glass is the background at half strength over the aurora, and the sheen adds 9 % of
            // white on top of that. Both are kept because light text is hardest to read on the
            // lighter one.
            const QColor glass = over(background, 0.5, aurora.value<QColor>());
            surfaces << glass << over(Qt::white, 0.09, glass);
        }
        for (const char* name : {"textPrimary", "textSecondary", "textTertiary", "axis", "cyan", "positive",
                                 "warning", "negative"}) {
            const QColor ink = theme->property(name).value<QColor>();
            for (const QColor& surface : surfaces) {
                // A translucent ink is first laid on the surface, since contrast() takes opaque
                // colours.
                const double ratio = contrast(over(ink, ink.alphaF(), surface), surface);
                // 4.5:1 is the minimum that WCAG level AA asks for normal-size text.
                QVERIFY2(ratio >= 4.5,
                         qPrintable(QString("%1 on %2: %3:1").arg(name, surface.name()).arg(ratio)));
            }
        }
    }

    // A toast floats over tables: whatever lies behind it (here black, then white text-like bars) must not
    // show through, and its text keeps a contrast of at least 4.5:1 against the capsule.
    void noticeToastHidesWhatLiesBehindIt() {
        QImage grabs[2];
        QQuickItem* toast = nullptr;
        // Both windows stay alive until the end of the test, because `toast` still points into the
        // second one after the loop.
        std::unique_ptr<QQuickWindow> windows[2];
        for (int backdrop = 0; backdrop < 2; ++backdrop) {
            // With "false" every bar is black; with "true" every other one is white. The 40 bars
            // of 4 units reach down to 160, past the toast's top at 60.
            windows[backdrop] = showWindow(
                engine,
                "Column { anchors.fill: parent; Repeater { model: 40; Rectangle { width: 400;"
                " height: 4; color: index % 2 && " +
                    QByteArray(backdrop ? "true" : "false") +
                    " ? \"white\" : \"black\" } } }\n"
                    "NoticeToast { objectName: \"toast\"; x: 40; y: 60; message: \"Análisis cancelado\" }");
            QVERIFY(windows[backdrop]);
            toast = child(*windows[backdrop], "toast");
            QVERIFY(toast);
            grabs[backdrop] = windows[backdrop]->grabWindow();
        }
        // Inside the capsule, left of the symbol and above and below the text: the same on both backdrops.
        const double radius = toast->height() / 2;
        // The rows along the top and bottom edges start and end one radius in, clear of the
        // rounded ends; the column at 0.8 of the radius lies within the left one.
        QList<QPointF> inside;
        for (double x = radius; x < toast->width() - radius; x += 3)
            inside << QPointF(x, 3) << QPointF(x, toast->height() - 3);
        for (double y = 4; y < toast->height() - 4; y += 2)
            inside << QPointF(radius * 0.8, y);
        for (const QPointF& point : inside) {
            // Both windows come from the same snippet and size, so the second toast's coordinates
            // hold for the first grab as well.
            const QColor overBlack = pixelAt(grabs[0], toast, point);
            const QColor overWhite = pixelAt(grabs[1], toast, point);
            QVERIFY2(std::abs(overBlack.red() - overWhite.red()) <= 2 &&
                         std::abs(overBlack.green() - overWhite.green()) <= 2 &&
                         std::abs(overBlack.blue() - overWhite.blue()) <= 2,
                     qPrintable(QString("(%1, %2): %3 over black, %4 over white")
                                    .arg(point.x())
                                    .arg(point.y())
                                    .arg(overBlack.name(), overWhite.name())));
        }
        // The text colour over the lightest part of the capsule (the sheen at the top).
        auto* text = toast->findChild<QQuickItem*>("noticeText");
        QVERIFY(text);
        // Taken from the grab over white bars, where anything showing through would make the
        // capsule lighter still.
        const QColor capsule = pixelAt(grabs[1], toast, {toast->width() / 2, 2});
        const QColor ink = text->property("color").value<QColor>();
        const double ratio = contrast(over(ink, ink.alphaF(), capsule), capsule);
        QVERIFY2(ratio >= 4.5, qPrintable(QString("contrast %1:1").arg(ratio)));
    }

    // The glow's shadows are loaded on their own once it is made: they still take the item, its colour and
    // radius, and follow a later change of colour.
    void glowShinesAroundItsItemInItsColour() {
        auto window = showWindow(engine, "id: root; property color glowColour: \"#ff0000\"\n"
                                         "Rectangle { objectName: \"lit\"; x: 80; y: 80; width: 40; height: 40;"
                                         " color: \"white\"; layer.enabled: true;"
                                         " layer.effect: GlowModifier { color: root.glowColour; radius: 16 } }");
        QVERIFY(window);
        auto* item = child(*window, "lit");
        QVERIFY(item);
        // Measures straight up from the middle of the top edge: a distance of 2 is the scene point
        // (100, 78), since the item starts at (80, 80) and is 40 wide.
        const auto glowAt = [&](const QImage& image, double distance) {
            return pixelAt(image, item, {20, -distance});
        };
        QImage image = window->grabWindow();
        // The layer effect replaces the item's own drawing, so the effect must paint the item as
        // well as its glow.
        QCOMPARE(pixelAt(image, item, {20, 20}), QColor("white"));
        // Just outside the edge, and gone well before 40 points.
        QColor near = glowAt(image, 2);
        // Red alone must rise: a white or grey shadow would lift the other two channels with it.
        QVERIFY2(near.red() > 12 && near.green() < 3 && near.blue() < 3, qPrintable(near.name()));
        QCOMPARE(glowAt(image, 40), QColor("black"));

        window->setProperty("glowColour", QColor("#00ff00"));
        // The new colour arrives with a later frame, so this polls; `near` keeps the last grab's
        // colour for the check that follows.
        QTRY_VERIFY((near = glowAt(window->grabWindow(), 2)).green() > 12);
        QVERIFY2(near.red() < 3 && near.blue() < 3, qPrintable(near.name()));
    }

    void everySymbolOfTheTableHasItsPicture() {
        auto window = showWindow(engine, "Flow { anchors.fill: parent; Repeater { model: Theme.symbolNames;"
                                         " SymbolImage { required property string modelData; name: modelData;"
                                         " pixelSize: 24 } } }");
        QVERIFY(window);
        int checked = 0;
        // The images come from a Repeater, so they are gathered through the visual tree rather
        // than with findChild().
        for (QQuickItem* item : allItems(window->contentItem())) {
            if (!item->inherits("QQuickImage"))
                continue;
            QCOMPARE(item->property("status").toInt(), 1); // Image.Ready
            // A missing picture would still load without error as the placeholder, so the source
            // has to be looked at besides the status.
            QVERIFY2(!item->property("source").toUrl().toString().contains("placeholder"),
                     qPrintable(item->property("source").toUrl().toString()));
            ++checked;
        }
        // Without this the test would pass on an empty table, or if no item were recognised as an
        // image.
        QVERIFY(checked > 0);
    }

    void missingSymbolShowsThePlaceholderAndLogsOnce() {
        // Each ignoreMessage() covers one message and fails the test if it never comes. Two
        // symbols below share the missing name, so a second warning would trip the pattern set in
        // init(): that is how "once" is checked.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Símbolo sin dibujo: \"no.such.symbol\""));
        auto window = showWindow(
            engine, "Row { SymbolImage { objectName: \"first\"; name: \"no.such.symbol\"; pixelSize: 40;"
                    " color: \"white\" }\n"
                    " SymbolImage { name: \"no.such.symbol\"; pixelSize: 40; color: \"white\" } }");
        QVERIFY(window);
        auto* symbol = child(*window, "first");
        QVERIFY(symbol);
        const QImage image = window->grabWindow();
        // Counts the lit pixels among the symbol's 40 by 40 points; each true adds 1.
        int drawn = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                drawn += lit(pixelAt(image, symbol, {double(x), double(y)}));
        QVERIFY2(drawn > 20, "the placeholder draws something");
    }

    void shaderThatCannotLoadFallsBackToAGradient() {
        // Every message announced here has to arrive or the test fails, and without the
        // announcement Qt's warnings would trip the pattern set in init().
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("No se pudo usar el sombreador de prueba"));
        // Qt's own lines about the shader come before ours.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to find shader"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to deserialize QShader"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("shader preparation failed"));
        auto window = showWindow(
            engine, "ShaderEffect { id: broken; anchors.fill: parent;"
                    " fragmentShader: \"qrc:/ComponentTests/missing.frag.qsb\" }\n"
                    "ShaderFallback { objectName: \"fallback\"; anchors.fill: parent; effect: broken;"
                    " effectName: \"prueba\" }");
        QVERIFY(window);
        auto* fallback = child(*window, "fallback");
        QVERIFY(fallback);
        // The fallback has to show itself once the effect has failed, which may take some frames,
        // so it is polled.
        QTRY_VERIFY(fallback->isVisible());
        const QImage image = window->grabWindow();
        // The window is 300 high, so the points lie near the top and the bottom; a flat fill or an
        // empty window would give the same colour at both.
        QVERIFY(pixelAt(image, fallback, {10, 10}) != pixelAt(image, fallback, {10, 290}));
    }

    // Screenshots of the gallery with everything on and with both settings reduced, for review by eye.
    void galleryScreenshots_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion and transparency") << false;
        QTest::newRow("reduced motion and transparency") << true;
    }

    void galleryScreenshots() {
        QFETCH(bool, reduced);
        setReduced(reduced, reduced);
        auto window = showWindow(engine, "Gallery { anchors.fill: parent }", 1360, 1000);
        QVERIFY(window);
        // The palette menu open, to show its items and the checked one.
        auto* menu = child(*window, "paletteMenu");
        // "menuFace" is looked up in the whole window, so the wait below on the palette menu's
        // popup also shows that the face found is that menu's.
        auto* face = child(*window, "menuFace");
        QVERIFY(menu && face);
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          face->mapToScene(QPointF(face->width() / 2, face->height() / 2)).toPoint());
        QTRY_VERIFY(menu->property("menu").value<QObject*>()->property("opened").toBool());
        QTest::qWait(300);
        const QImage image = window->grabWindow();
        const QString path =
            QString(TONARO_SCREENSHOT_DIR) + (reduced ? "/gallery-reduced.png" : "/gallery-motion.png");
        // Only the saving is checked; nothing here judges what the picture shows.
        QVERIFY(image.save(path));
    }
};

// Written out instead of using a Qt Test main macro, because the scene graph has to be prepared
// before the application object: Qt Quick settles its graphics API with the first window.
int main(int argc, char* argv[]) {
    // The same scene-graph backend as the program.
    tonaro::prepareOpenGLSceneGraph();
    QGuiApplication application(argc, argv);
    // Made after the application and so destroyed before it, together with the QML engine it
    // holds.
    ComponentTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "ComponentTests.moc"
