/*
 * Drives the comparison screen in a real window, over a ComparisonViewModel that has really
 * compared two generated WAV files. The comparison and the window are built once, before the first
 * test, and the tests share them, so each one first selects the view it needs. Changes go in
 * through the view model, the canvas model, invoked button signals and key presses; results come
 * back from item properties, render states and grabbed pixels. Qt Test runs the slots in
 * declaration order, and the one that leaves the comparison with Escape has to stay last.
 */
#include "Tonaro/Comparison/ComparisonViewModel.h"
#include "Tonaro/Rendering/SceneGraphSetup.h"
#include "Tonaro/Rendering/SpectrogramGLView.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDomain/DifferencePalette.h"
#include "app/Screens/Spectrogram/ComparisonCanvasModel.h"
#include "support/CapturingLogSink.h"
#include "support/ComparisonFixtures.h"
#include "support/FakeExporter.h"
#include "support/FakeFilePicker.h"
#include "support/FakePreferences.h"
#include "support/TemporaryDirectory.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_SpectrogramPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_Spectrogram_CanvasPlugin)

using namespace tonaro;
using namespace tonaro::testing;

namespace {

constexpr int rate = 44100;
// With rate this fixes expected values below: 22050 / 44100 = 0.5 s, which the summary line shows
// as 22.050 muestras (0.500 s) and the axis check uses in 0.5 / 6.5.
constexpr int64_t delay = 22050; // half a second, so that the shift shows on screen

} // namespace

// The comparison screen over the real comparison of a piece with its delayed copy: the stacked layout on one
// time axis, the difference view with its own legend, zoom moving every picture, the readout, and the way
// back.
class ComparisonScreenTests : public QObject {
    Q_OBJECT

    TemporaryDirectory folder;
    std::shared_ptr<FakePreferences> preferences = std::make_shared<FakePreferences>();
    std::unique_ptr<SpectrogramDisplaySettings> display;
    std::unique_ptr<ComparisonViewModel> comparison;
    // Declared after comparison, so it is destroyed first: the QML inside holds a plain pointer to
    // the comparison.
    std::unique_ptr<QQuickView> view;
    QQuickItem* screen = nullptr;

    // Depth-first search of the visual children by objectName. The first match in child order
    // wins, parent itself is not tested, and null means no match.
    static QQuickItem* findVisual(QQuickItem* parent, const QString& name) {
        for (QQuickItem* child : parent->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = findVisual(child, name))
                return found;
        }
        return nullptr;
    }

    // Ends the whole test program when the name is missing, so callers can use the result without
    // a null check.
    QQuickItem* item(const char* name) {
        QQuickItem* found = findVisual(screen, QString::fromLatin1(name));
        if (!found)
            qFatal("no item named %s", name);
        return found;
    }

    SpectrogramGLView* picture(const char* name) { return qobject_cast<SpectrogramGLView*>(item(name)); }

    ComparisonCanvasModel* canvasModel() { return screen->findChild<ComparisonCanvasModel*>(); }

    // Gathers the text of the visible items with this name, in visual tree order. Unlike
    // findVisual it goes on after a match and also looks inside it. Visibility takes the parents
    // into account, so labels in a hidden pane drop out; the tests rely on this when they expect
    // two frequency axes stacked and one in the difference view.
    QStringList texts(const char* name) {
        QStringList found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* parent) {
            for (QQuickItem* child : parent->childItems()) {
                if (child->objectName() == QLatin1String(name) && child->isVisible())
                    found.append(child->property("text").toString());
                walk(child);
            }
        };
        walk(screen);
        return found;
    }

    // A failed check here returns from this helper only: the test is marked as failed, but its
    // caller goes on.
    void saveScreenshot(const QString& name) {
        QDir().mkpath(TONARO_SCREENSHOT_DIR);
        const QImage grabbed = view->grabWindow();
        QVERIFY(!grabbed.isNull());
        QVERIFY(grabbed.save(QStringLiteral(TONARO_SCREENSHOT_DIR "/") + name));
    }

    // The colour at the centre of a picture, as the window shows it.
    QColor centreColour(const char* name) {
        QQuickItem* shown = item(name);
        const QPointF centre = shown->mapToScene(QPointF(shown->width() / 2, shown->height() / 2));
        const QImage grabbed = view->grabWindow();
        // Item positions are in logical pixels and the grabbed image is in device pixels: at a
        // ratio of 2 the centre (620, 390) is read at pixel (1240, 780).
        const qreal scale = grabbed.devicePixelRatio();
        return grabbed.pixelColor(QPoint(int(centre.x() * scale), int(centre.y() * scale)));
    }

  private slots:
    void initTestCase() {
        qputenv("TONARO_REDUCE_MOTION", "1");
        // The expected texts are Spanish, with a dot between thousands as in 22.050.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        QTest::failOnWarning(QRegularExpression(".*"));
        const TestSignal piece = swellingNoise(rate, 6.0, 1);
        writeWav16(folder / "piece.wav", piece);
        writeWav16(folder / "delayed.wav", delayedSignal(piece, delay));

        display = std::make_unique<SpectrogramDisplaySettings>(preferences, 1024);
        comparison = std::make_unique<ComparisonViewModel>(
            std::make_shared<AudioComparer>(DecoderRegistry(defaultProviders()), std::make_shared<CapturingLogSink>()),
            std::make_shared<FakeFilePicker>(), std::make_shared<FakeExporter>(), *display, nullptr,
            Logger("Comparison", std::make_shared<CapturingLogSink>()));
        comparison->compare(folder / "piece.wav", folder / "delayed.wav");
        // The result arrives while the event loop runs, so this waits instead of checking once.
        // The window is made afterwards and starts with a finished comparison.
        QTRY_VERIFY_WITH_TIMEOUT(comparison->hasResult(), 60000);

        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Set before setSource, which creates the root object: the screen's bindings then see the
        // comparison from their first evaluation.
        view->setInitialProperties({{"comparison", QVariant::fromValue(comparison.get())}});
        view->setSource(QUrl(QStringLiteral("qrc:/Tonaro/Screens/Spectrogram/ComparisonScreen.qml")));
        QCOMPARE(view->status(), QQuickView::Ready);
        view->resize(1240, 780);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        screen = view->rootObject();
        QVERIFY(screen);
    }

    // Qt Test forgets the warning patterns when a test function ends, so the call in initTestCase
    // does not cover the tests.
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void theStackedLayoutShowsBothFilesOnOneTimeAxis() {
        comparison->setShowsDifference(false);
        QTRY_VERIFY(picture("pictureA")->isVisible());
        QVERIFY(picture("pictureB")->isVisible());
        QVERIFY(!picture("pictureDifference")->isVisible());
        QCOMPARE(item("headerA")->property("title").toString(), QString("A · piece.wav"));
        QCOMPARE(item("headerB")->property("title").toString(), QString("B · delayed.wav"));
        QVERIFY(texts("paneVerdict").size() == 2);
        const QString summary = item("summaryLine")->property("text").toString();
        QVERIFY2(summary.contains("B empieza 22.050 muestras (0.500 s) más tarde"), qPrintable(summary));
        // B moved by its offset: it starts where the axis starts, A half a second later; the stacked pictures
        // share one frequency axis and one legend.
        const SpectrogramRenderState& a = picture("pictureA")->renderState();
        const SpectrogramRenderState& b = picture("pictureB")->renderState();
        QCOMPARE(b.timeSpan.first, 0.0);
        // timeSpan counts in fractions of the shared axis, which is 6.5 s long: 6 s of piece plus
        // the 0.5 s delay. A starts at 0.5 / 6.5, about 0.077, and the tolerance of 0.001 is 6.5
        // ms.
        QVERIFY(std::abs(a.timeSpan.first - 0.5 / 6.5) < 1e-3);
        QVERIFY(!a.isDifference && !b.isDifference);
        QCOMPARE(texts("frequencyAxis").size(), 2);
        QCOMPARE(item("comparisonLegend")->property("palette").toString(), QString("spectrum"));
        QVERIFY(!canvasModel()->timeTicks().isEmpty());
        QCOMPARE(texts("bandDifference").size(), 6);
        // With the readout showing, every control and the legend still fit in the window.
        canvasModel()->setHoverPoint(QPointF(0.6, 0.4));
        canvasModel()->setHovering(true);
        QTRY_VERIFY(item("comparisonReadout")->isVisible());
        for (const char* name : {"backButton", "comparisonLegend", "comparisonReadout"}) {
            QQuickItem* shown = item(name);
            const QRectF box = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
            QVERIFY2(box.right() <= screen->width() && box.left() >= 0, name);
        }
        saveScreenshot("comparison-stacked.png");
        // The canvas model outlives this test; a pointer left hovering would carry the readout
        // into the next one.
        canvasModel()->setHovering(false);
    }

    void zoomAndPanMoveBothPicturesAndTheReadoutReadsAll() {
        comparison->setShowsDifference(false);
        comparison->viewportController().zoom(4.0, 0.5, 0.5, false);
        // A picture may take over the new viewport later, once events are processed, so the first
        // check waits; the other picture must have it by then.
        QTRY_COMPARE(picture("pictureA")->renderState().viewport, comparison->viewportController().viewport());
        QCOMPARE(picture("pictureB")->renderState().viewport, comparison->viewportController().viewport());
        QVERIFY(!comparison->viewportController().viewport().isFull());
        comparison->viewportController().pan(0.25, 0.0);
        QTRY_COMPARE(picture("pictureB")->renderState().viewport, comparison->viewportController().viewport());
        QCOMPARE(picture("pictureA")->renderState().viewport, comparison->viewportController().viewport());

        canvasModel()->setHoverPoint(QPointF(0.5, 0.3));
        canvasModel()->setHovering(true);
        QVERIFY(canvasModel()->hasReadout());
        const QString levels = canvasModel()->readoutLevels();
        QVERIFY2(levels.startsWith("A ") && levels.contains(" · B ") && levels.contains("A − B"), qPrintable(levels));
        QVERIFY(item("comparisonReadout")->isVisible());
        canvasModel()->setHovering(false);
        // Puts the shared controller back to the full view for the tests that follow.
        comparison->viewportController().resetZoom();
    }

    void theDifferenceViewDrawsATwoSidedScaleAroundZero() {
        QMetaObject::invokeMethod(item("differenceButton"), "clicked");
        QTRY_VERIFY(picture("pictureDifference")->isVisible());
        QVERIFY(!picture("pictureA")->isVisible());
        QVERIFY(!picture("pictureB")->isVisible());
        QCOMPARE(item("headerDifference")->property("title").toString(), QString("Diferencia A − B"));
        const SpectrogramRenderState& difference = picture("pictureDifference")->renderState();
        QVERIFY(difference.isDifference);
        QCOMPARE(difference.decibelRange.lower, -ComparisonViewModel::differenceSpan);
        QCOMPARE(difference.decibelRange.upper, ComparisonViewModel::differenceSpan);
        QCOMPARE(item("comparisonLegend")->property("palette").toString(), QString("difference"));
        QCOMPARE(item("comparisonLegend")->property("accessibleName").toString(),
                 QString("Diferencia de -30 dB a 30 dB"));
        QCOMPARE(texts("frequencyAxis").size(), 1);
        // A copy differs from its original by nothing: the picture shows the palette's centre, 0 dB.
        const RGBAColor zero = DifferencePalette::color(0.5f);
        // The lambda is called again on every try, so each one grabs a fresh frame. A tolerance of
        // 0.08 is about 20 steps of 255 per colour channel.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QColor shown = centreColour("pictureDifference");
                return std::abs(shown.redF() - zero[0]) < 0.08 && std::abs(shown.greenF() - zero[1]) < 0.08 &&
                       std::abs(shown.blueF() - zero[2]) < 0.08;
            }(),
            5000);
        saveScreenshot("comparison-difference.png");
    }

    void theKeyboardSwitchesViewsAndEscapeGoesBack() {
        comparison->setShowsDifference(false);
        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTest::keyClick(view.get(), Qt::Key_D);
        QTRY_VERIFY(comparison->showsDifference());
        QTest::keyClick(view.get(), Qt::Key_D);
        QTRY_VERIFY(!comparison->showsDifference());
        // Every button is named and reachable with Tab.
        for (const char* name : {"stackedButton", "differenceButton", "backButton"}) {
            QQuickItem* button = item(name);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            QVERIFY(accessible && !accessible->text(QAccessible::Name).isEmpty());
            QCOMPARE(button->activeFocusOnTab(), true);
        }
        // Escape ends the shared comparison, so a test placed after this one would find it
        // inactive.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!comparison->isActive());
    }
};

int main(int argc, char* argv[]) {
    // Runs before the application object, because Qt wants its scene-graph settings in place
    // before the first window.
    prepareOpenGLSceneGraph();
    QGuiApplication application(argc, argv);
    // Destroyed before the application, so the window goes while the application object still
    // exists.
    ComparisonScreenTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "ComparisonScreenTests.moc"
