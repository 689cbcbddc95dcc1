#include "Tonaro/Rendering/SceneGraphSetup.h"
#include "Tonaro/Rendering/SpectrogramGLView.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "app/Screens/Spectrogram/Canvas/SpectrogramCanvasModel.h"
#include "support/AudioFixtures.h"
#include "support/FakeExporter.h"
#include "support/FakeFilePicker.h"
#include "support/FakePreferences.h"
#include "support/FakeRecentFiles.h"
#include "support/ScriptedAudioAnalyzer.h"
#include "support/TemporaryDirectory.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_Spectrogram_CanvasPlugin)

using namespace tonaro;
using namespace tonaro::testing;

namespace {

// The plot is 800 × 460 points: the canvas adds the 64-point frequency column, the 72-point legend column, the
// 10-point band of the map of stretches and the 26-point time axis.
constexpr int plotWidth = 800;
constexpr int plotHeight = 460;
constexpr int segmentBand = 10;

std::unique_ptr<SpectrogramViewModel> makeViewModel(std::shared_ptr<AudioAnalyzing> analyzer) {
    return std::make_unique<SpectrogramViewModel>(
        std::move(analyzer), std::make_shared<FakeFilePicker>(), std::make_shared<FakeExporter>(),
        std::make_shared<FakePreferences>(), std::make_shared<FakeRecentFiles>());
}

AudioFileInfo info44k(double seconds) {
    AudioFileInfo info;
    info.path = "/music/1ch-44100Hz-tone.flac";
    info.codecName = "FLAC";
    info.sampleRate = 44100.0;
    info.channelCount = 1;
    info.frameCount = static_cast<int64_t>(seconds * 44100.0);
    info.isLossless = true;
    return info;
}

// 100 columns over 10 s with 1025 bins, every cell at `level` dB.
constexpr int64_t columns = 100, bins = 1025;
const SpectrogramLayout layout10s{columns, bins, 44100.0, 10.0};

SpectrogramChunk flatChunk(int64_t start, int64_t count, float level) {
    return {start, count, std::vector<float>(static_cast<size_t>(count * bins), level)};
}

QualityReport reportWithCutoff(double hertz) {
    return QualityReport(QualityReport::Verdict::lossless(), QualityReport::Confidence::high, hertz, 40.0, 16,
                         16, std::nullopt, "FLAC", 44100.0);
}

QString screenshotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(TONARO_SCREENSHOT_DIR));
    return QStringLiteral(TONARO_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
}

// Items under `root` in the visual tree with `objectName` (delegates of a Repeater have no QObject parent).
QList<QQuickItem*> findItems(QQuickItem* root, const QString& objectName) {
    QList<QQuickItem*> found;
    for (QQuickItem* item : root->childItems()) {
        if (item->objectName() == objectName)
            found.append(item);
        found.append(findItems(item, objectName));
    }
    return found;
}

// Text children of `root` with `objectName`, by text, with their vertical or horizontal centre in `plot`'s
// coordinates.
QMap<QString, QPointF> labelCentres(QQuickItem* root, QQuickItem* plot, const QString& objectName) {
    QMap<QString, QPointF> centres;
    for (QQuickItem* label : findItems(root, objectName))
        centres.insert(label->property("text").toString(),
                       label->mapToItem(plot, QPointF(label->width() / 2, label->height() / 2)));
    return centres;
}

// The row (from the top of `image`) of the brightest pixel in column x, the sum of the three channels.
int brightestRow(const QImage& image, int x) {
    int best = 0, bestValue = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb pixel = image.pixel(x, y);
        const int value = qRed(pixel) + qGreen(pixel) + qBlue(pixel);
        if (value > bestValue) {
            bestValue = value;
            best = y;
        }
    }
    return best;
}

} // namespace

// The canvas around the real view model: axis ticks and labels, the legend, the cutoff marker, the readout
// under the pointer, and the labels' rows against the GPU picture of a generated tone.
class SpectrogramCanvasTests : public QObject {
    Q_OBJECT

    TemporaryDirectory folder;
    std::shared_ptr<ScriptedAudioAnalyzer> analyzer = std::make_shared<ScriptedAudioAnalyzer>();
    std::unique_ptr<SpectrogramViewModel> viewModel;
    std::shared_ptr<ScriptedAnalysisRun> run;
    // Over the real engine, for the picture of a generated tone.
    std::unique_ptr<SpectrogramViewModel> toneModel;
    std::unique_ptr<QQuickView> view;
    QQuickItem* canvas = nullptr;
    QQuickItem* plot = nullptr;

    void show(SpectrogramViewModel* model) {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        view->setColor(Qt::black);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setInitialProperties({{"viewModel", QVariant::fromValue(model)}});
        view->setSource(QUrl(QStringLiteral("qrc:/Tonaro/Screens/Spectrogram/Canvas/SpectrogramCanvas.qml")));
        QVERIFY2(view->status() == QQuickView::Ready, "the canvas did not load");
        view->resize(64 + plotWidth + 72, plotHeight + segmentBand + 26);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        if (view->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("the scene graph is not on OpenGL here");
        canvas = view->rootObject();
        const QList<QQuickItem*> plots = findItems(canvas, QStringLiteral("plot"));
        QVERIFY(!plots.isEmpty());
        plot = plots.first();
        QVERIFY(plot);
        QTRY_COMPARE(plot->height(), double(plotHeight));
        QCOMPARE(plot->width(), double(plotWidth));
    }

    // Opens a scripted 10-second file whose first `filled` columns are at -42.4 dB; `run` goes on with it.
    void openScripted(int64_t filled = columns) {
        viewModel->open("/music/1ch-44100Hz-tone.flac");
        run = analyzer->calls.back().run;
        run->push(info44k(10.0));
        run->push(layout10s);
        run->push(flatChunk(0, filled, -42.4f));
        QTRY_COMPARE(viewModel->store() ? viewModel->store()->spectrogram().filledColumnCount : 0, filled);
    }

    QQuickItem* child(const char* name) {
        const QList<QQuickItem*> found = findItems(canvas, QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.first();
    }

    void hoverAt(QPoint plotPoint) {
        QTest::mouseMove(view.get(), plotPoint + QPoint(int(plot->x()), int(plot->y())));
    }

  private slots:
    void initTestCase() {
        QTest::failOnWarning(QRegularExpression(".*"));
        qputenv("TONARO_REDUCE_MOTION", "1");
        viewModel = makeViewModel(analyzer);
        show(viewModel.get());
    }

    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void frequencyAxisOf44kHzTicksEvery2kHzThenLogarithmically() {
        openScripted();
        QTRY_COMPARE(labelCentres(canvas, plot, "frequencyTickLabel").size(), 12);
        auto centres = labelCentres(canvas, plot, "frequencyTickLabel");
        for (int k = 0; k <= 22; k += 2) {
            const QString label = k == 0 ? QStringLiteral("0 Hz") : QStringLiteral("%1 kHz").arg(k);
            QVERIFY2(centres.contains(label), qPrintable(label));
            const double y = std::clamp((1.0 - k * 1000.0 / 22050.0) * plotHeight, 6.0, plotHeight - 6.0);
            QVERIFY2(std::abs(centres[label].y() - y) <= 1.0, qPrintable(label));
            // Labels end 8 points left of the plot's edge.
            QVERIFY(centres[label].x() < -8.0);
        }

        viewModel->display().toggleFrequencyScale();
        QTRY_COMPARE(labelCentres(canvas, plot, "frequencyTickLabel").size(), 10);
        centres = labelCentres(canvas, plot, "frequencyTickLabel");
        const QStringList expected{"20 Hz", "50 Hz", "100 Hz", "200 Hz", "500 Hz",
                                   "1 kHz", "2 kHz", "5 kHz",  "10 kHz", "20 kHz"};
        QCOMPARE(QStringList(centres.keys()).size(), expected.size());
        for (const QString& label : expected)
            QVERIFY2(centres.contains(label), qPrintable(label));
        QVERIFY(centres["50 Hz"].y() > centres["1 kHz"].y());
        viewModel->display().toggleFrequencyScale();
        view->grabWindow().save(screenshotPath("canvas-axes"));
    }

    // The tooltip shown in the window (the shared tooltip's text item), or empty.
    QString shownToolTip() {
        QList<QQuickItem*> items{view->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeFirst();
            if (!item->isVisible())
                continue;
            if (QByteArray(item->parentItem() ? item->parentItem()->metaObject()->className() : "")
                    .startsWith("QQuickPopupItem") &&
                item->property("text").isValid())
                return item->property("text").toString();
            items += item->childItems();
        }
        return {};
    }

    // Resting the pointer on an axis tells how to zoom along it: the frequency by Shift and the wheel, or
    // Z and Shift+Z.
    void theAxesTellHowToZoom() {
        openScripted();
        QTest::mouseMove(view.get(), QPoint(30, plotHeight / 2));
        QTRY_VERIFY(shownToolTip().contains("Shift + rueda"));
        QVERIFY(shownToolTip().contains("Z y Shift+Z"));
        QTest::mouseMove(view.get(), QPoint(64 + plotWidth / 2, plotHeight + segmentBand + 13));
        QTRY_VERIFY(shownToolTip().startsWith("Acercar o alejar el tiempo: rueda"));
        auto* picture = child("spectrogramView");
        QVERIFY(picture);
        QVERIFY(QAccessible::queryAccessibleInterface(picture)
                    ->text(QAccessible::Description)
                    .contains("Shift + rueda"));
        QTest::mouseMove(view.get(), QPoint(64 + plotWidth / 2, plotHeight / 2));
        QTRY_VERIFY(shownToolTip().isEmpty());
    }

    void timeAxisAndLegendLabelTheirRanges() {
        openScripted();
        // 10 s over 800 points: eight ticks asked for, one every second; a view of 10 s shows whole seconds.
        QTRY_VERIFY(labelCentres(canvas, plot, "timeTickLabel").contains("0:10"));
        const auto times = labelCentres(canvas, plot, "timeTickLabel");
        QCOMPARE(times.size(), 11);
        QVERIFY(std::abs(times["0:05"].x() - plotWidth / 2.0) <= 1.0);
        QVERIFY(std::abs(times["0:00"].x() - 16.0) <= 1.0);

        auto* legend = child("decibelLegend");
        QVERIFY(legend);
        QCOMPARE(legend->property("accessibleName").toString(), QStringLiteral("Escala de -120 dB a 0 dB"));
        const auto levels = labelCentres(canvas, plot, "decibelTickLabel");
        QVERIFY(levels.contains("-60 dB"));
        QVERIFY(std::abs(levels["-60 dB"].y() - plotHeight / 2.0) <= 1.0);
        viewModel->display().stepUpperLimit(false);
        QTRY_COMPARE(legend->property("accessibleName").toString(),
                     QStringLiteral("Escala de -120 dB a -5 dB"));
        viewModel->display().resetDecibelRange();
    }

    void cutoffMarkerFollowsTheReportAndStaysInsideThePlot() {
        openScripted();
        auto* marker = child("cutoffMarker");
        QVERIFY(marker);
        QVERIFY(!marker->isVisible());
        run->push(
            AnalysisResult{info44k(10.0), viewModel->store()->spectrogram(), reportWithCutoff(16000.0)});
        run->finish();
        QTRY_VERIFY(viewModel->quality().has_value());
        QTRY_VERIFY(marker->isVisible());
        auto* line = child("cutoffLine");
        auto* label = child("cutoffLabel");
        const double y16k = (1.0 - 16000.0 / 22050.0) * plotHeight;
        QVERIFY(std::abs(line->y() + line->height() / 2 - y16k) < 0.01);
        QVERIFY(std::abs(label->y() + label->height() / 2 - (y16k - 12.0)) < 0.01);
        QCOMPARE(marker->property("label").toString(), QStringLiteral("Corte 16.0 kHz"));
        view->grabWindow().save(screenshotPath("canvas-cutoff"));

        // The lower half of the linear scale ends at 11 025 Hz: the cutoff lies above it.
        viewModel->viewportController().setViewport({0.0, 1.0, 0.0, 0.5});
        QTRY_VERIFY(!marker->isVisible());

        // Just below the top edge the label would leave the plot: its centre stays 12 points down.
        viewModel->viewportController().setViewport({0.0, 1.0, 0.0, 0.73});
        QTRY_VERIFY(marker->isVisible());
        QVERIFY(line->y() + line->height() / 2 < 12.0);
        QVERIFY(std::abs(label->y() + label->height() / 2 - 12.0) < 0.01);
        view->grabWindow().save(screenshotPath("canvas-cutoff-top"));

        // Hiding the verdict panel hides the marker.
        viewModel->display().toggleQualityPanel();
        QTRY_VERIFY(!marker->isVisible());
        viewModel->display().toggleQualityPanel();
        viewModel->viewportController().resetZoom();
    }

    // Four stretches of 2.5 s under the plot, the first two with a wall; the pointer on one tells what was
    // found there, and screen readers get the same.
    void theMapOfStretchesLiesUnderThePlot() {
        openScripted();
        auto* strip = child("segmentMap");
        QVERIFY(strip);
        QVERIFY(!strip->isVisible());
        QualityReport report(QualityReport::Verdict::partiallyLossy(LossyEstimate::standard, 0.5),
                             QualityReport::Confidence::high, 21000.0, 40.0, 16, 16, std::nullopt, "FLAC",
                             44100.0);
        report.segments = {{0.0, 2.5, true, 16020.0},
                           {2.5, 5.0, true, 15980.0},
                           {5.0, 7.5, true, std::nullopt},
                           {7.5, 10.0, false, std::nullopt}};
        run->push(AnalysisResult{info44k(10.0), viewModel->store()->spectrogram(), report});
        run->finish();
        QTRY_VERIFY(strip->isVisible());
        QTRY_COMPARE(findItems(canvas, "segmentMark").size(), 4);
        QCOMPARE(strip->mapToItem(plot, QPointF(0, 0)), QPointF(0, plotHeight + 3));
        QCOMPARE(QAccessible::queryAccessibleInterface(strip)->text(QAccessible::Name),
                 QStringLiteral("Mapa de tramos: 2 de 4 con pared"));
        const QList<QQuickItem*> bars = findItems(canvas, "segmentMark");
        for (int i = 0; i < 4; ++i) {
            QVERIFY(std::abs(bars[i]->x() - (200.0 * i + 0.5)) < 0.01);
            QVERIFY(std::abs(bars[i]->width() - 199.0) < 0.01);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(bars[0])->text(QAccessible::Name),
                 QStringLiteral("Tramo 1 de 4, 0:00.0–0:02.5: pared en 16.0 kHz"));
        // The wall red, the clean stretch green, the quiet one barely there.
        const QImage grab = view->grabWindow();
        const int stripRow = int(plot->y()) + plotHeight + 6;
        const QRgb wall = grab.pixel(64 + 100, stripRow), clean = grab.pixel(64 + 500, stripRow),
                   quiet = grab.pixel(64 + 700, stripRow);
        QVERIFY2(qRed(wall) > 200 && qGreen(wall) < 140, qPrintable(QColor(wall).name()));
        QVERIFY2(qGreen(clean) > qRed(clean) + 40, qPrintable(QColor(clean).name()));
        QVERIFY2(qRed(quiet) < 60 && qRed(quiet) > 0, qPrintable(QColor(quiet).name()));

        QTest::mouseMove(view.get(), QPoint(64 + 300, plotHeight + 6));
        QTRY_COMPARE(shownToolTip(), QStringLiteral("Tramo 2 de 4, 0:02.5–0:05.0: pared en 16.0 kHz"));
        view->grabWindow().save(screenshotPath("canvas-segment-map"));

        // Zoomed into the second half, the strip follows the time axis.
        viewModel->viewportController().setViewport({0.5, 1.0, 0.0, 1.0});
        QTRY_COMPARE(findItems(canvas, "segmentMark").size(), 2);
        QVERIFY(std::abs(findItems(canvas, "segmentMark")[1]->x() - 400.5) < 0.01);
        viewModel->viewportController().resetZoom();
        QTest::mouseMove(view.get(), QPoint(64 + plotWidth / 2, plotHeight / 2));
        QTRY_VERIFY(shownToolTip().isEmpty());
    }

    // On request, faint lines where common encoders cut, labelled with their bit rates.
    void bitrateMarksAppearOnRequest() {
        openScripted();
        auto* marks = child("bitrateMarks");
        QVERIFY(marks);
        QVERIFY(!marks->isVisible());
        viewModel->display().toggleBitrateMarks();
        QTRY_VERIFY(marks->isVisible());
        const auto labels = labelCentres(canvas, plot, "bitrateMarkLabel");
        QCOMPARE(labels.keys(), (QStringList{"128 kbps", "192 kbps", "256 kbps", "320 kbps"}));
        for (auto [label, hertz] : {std::pair{"128 kbps", 16000.0}, std::pair{"320 kbps", 20000.0}}) {
            const double lineY = (1.0 - hertz / 22050.0) * plotHeight;
            // Just above its line, at the right edge of the plot.
            QVERIFY2(labels[label].y() < lineY && labels[label].y() > lineY - 12.0, label);
            QVERIFY2(labels[label].x() > plotWidth - 80 && labels[label].x() < plotWidth, label);
        }
        view->grabWindow().save(screenshotPath("canvas-bitrate-marks"));
        viewModel->display().toggleBitrateMarks();
        QTRY_VERIFY(!marks->isVisible());
    }

    void readoutShowsTheProbeUnderThePointer() {
        // Only the first half of the file is analysed.
        openScripted(columns / 2);
        auto* readout = child("cursorReadout");
        auto* crosshair = child("crosshair");
        QVERIFY(readout && crosshair);

        // A quarter across (2.5 s) and half-way up (11 025 Hz).
        hoverAt(QPoint(plotWidth / 4, plotHeight / 2));
        QTRY_VERIFY(readout->isVisible());
        QVERIFY(crosshair->isVisible());
        for (auto [name, text] :
             {std::pair{"readoutTime", "0:02.5"}, std::pair{"readoutFrequency", "11.0 kHz"},
              std::pair{"readoutLevel", "-42 dB"}}) {
            QQuickItem* value = child(name);
            QVERIFY2(value, name);
            QCOMPARE(value->property("text").toString(), QString::fromUtf8(text));
        }
        auto* dot = child("crosshairDot");
        QVERIFY(dot);
        QCOMPARE(dot->x() + dot->width() / 2, plotWidth / 4.0);
        QCOMPARE(dot->y() + dot->height() / 2, plotHeight / 2.0);
        view->grabWindow().save(screenshotPath("canvas-readout"));

        // Three quarters across: a column not analysed yet has no probe and no readout; the crosshair stays.
        hoverAt(QPoint(plotWidth * 3 / 4, plotHeight / 2));
        QTRY_VERIFY(!readout->isVisible());
        QVERIFY(crosshair->isVisible());

        // The rest of the file arrives under the still pointer: the readout appears, and the axes, whose view
        // did not change, are not rebuilt.
        auto* canvasModel = canvas->findChild<SpectrogramCanvasModel*>();
        QVERIFY(canvasModel);
        QSignalSpy frequencyTicks(canvasModel, &SpectrogramCanvasModel::frequencyTicksChanged);
        QSignalSpy timeTicks(canvasModel, &SpectrogramCanvasModel::timeTicksChanged);
        run->push(flatChunk(columns / 2, columns / 2, -7.6f));
        QTRY_VERIFY(readout->isVisible());
        QCOMPARE(child("readoutTime")->property("text").toString(), QStringLiteral("0:07.5"));
        QCOMPARE(child("readoutLevel")->property("text").toString(), QStringLiteral("-8 dB"));
        QCOMPARE(frequencyTicks.count(), 0);
        QCOMPARE(timeTicks.count(), 0);

        // Leaving the picture ends both.
        QTest::mouseMove(view.get(), QPoint(10, 10));
        QTRY_VERIFY(!crosshair->isVisible());
    }

    // Once the analysis is over the picture stands still: moving the pointer redraws the crosshair and the
    // readout, never the GPU picture under them.
    void hoverMovesTheOverlaysWithoutRedrawingThePicture() {
        openScripted();
        run->push(
            AnalysisResult{info44k(10.0), viewModel->store()->spectrogram(), reportWithCutoff(16000.0)});
        run->finish();
        QTRY_VERIFY(viewModel->phase().kind == SpectrogramViewModel::PhaseKind::ready);
        auto* picture = canvas->findChild<SpectrogramGLView*>(QStringLiteral("spectrogramView"));
        auto* dot = child("crosshairDot");
        QVERIFY(picture && dot);
        std::atomic<int> swapped = 0;
        const QMetaObject::Connection connection = connect(
            view.get(), &QQuickWindow::frameSwapped, this, [&swapped] { ++swapped; }, Qt::DirectConnection);
        // The frames asked for by the finished analysis drain first.
        int settled = -1;
        for (int attempt = 0; attempt < 40 && settled != picture->renderedFrames(); ++attempt) {
            settled = picture->renderedFrames();
            QTest::qWait(100);
        }
        QCOMPARE(picture->renderedFrames(), settled);

        for (int step = 1; step <= 5; ++step) {
            const QPoint point(plotWidth * step / 7, plotHeight * (6 - step) / 7);
            const int framesBefore = swapped;
            hoverAt(point);
            QTRY_VERIFY(std::abs(dot->x() + dot->width() / 2 - point.x()) < 0.01);
            QTRY_VERIFY(swapped > framesBefore);
        }
        disconnect(connection);
        QCOMPARE(picture->renderedFrames(), settled);
        QTest::mouseMove(view.get(), QPoint(10, 10));
    }

    void tickLabelsSitOnTheRowsOfAGeneratedTone_data() {
        QTest::addColumn<bool>("logarithmic");
        QTest::addColumn<double>("frequencyStart");
        QTest::addColumn<double>("frequencyEnd");
        QTest::addColumn<QString>("label");
        QTest::newRow("linear, whole file") << false << 0.0 << 1.0 << "10 kHz";
        QTest::newRow("logarithmic, whole file") << true << 0.0 << 1.0 << "10 kHz";
        // 6615 Hz to 13 230 Hz: the band is 14 times finer than the whole picture.
        QTest::newRow("linear, zoomed") << false << 0.3 << 0.6 << "10 kHz";
        QTest::newRow("logarithmic, zoomed") << true << 0.75 << 0.95 << "10 kHz";
    }
    void tickLabelsSitOnTheRowsOfAGeneratedTone() {
        QFETCH(bool, logarithmic);
        QFETCH(double, frequencyStart);
        QFETCH(double, frequencyEnd);
        QFETCH(QString, label);

        if (!toneModel) {
            const auto file = folder / "1ch-44100Hz-16bit-10kHz.wav";
            generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(10000, 2, 44100), "-c:a", "pcm_s16le"}, file);
            toneModel = makeViewModel(std::make_shared<AnalysisEngine>());
            show(toneModel.get());
            toneModel->open(file);
            QTRY_VERIFY_WITH_TIMEOUT(toneModel->phase().kind == SpectrogramViewModel::PhaseKind::ready,
                                     20000);
            // Only the tone may be bright: the cutoff marker of the verdict would be too.
            if (toneModel->display().showsQualityPanel())
                toneModel->display().toggleQualityPanel();
        }
        if ((toneModel->display().frequencyScale() == FrequencyScale::logarithmic) != logarithmic)
            toneModel->display().toggleFrequencyScale();
        toneModel->viewportController().setViewport({0.0, 1.0, frequencyStart, frequencyEnd});
        QTRY_VERIFY(labelCentres(canvas, plot, "frequencyTickLabel").contains(label));
        // Let the picture draw the new state before grabbing it.
        QTest::qWait(50);
        const QImage grab = view->grabWindow();
        QString name =
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]+"), "-");
        grab.save(screenshotPath("canvas-tone-" + name));

        const double labelRow = labelCentres(canvas, plot, "frequencyTickLabel")[label].y();
        const QImage picture = grab.copy(int(plot->x()), int(plot->y()), plotWidth, plotHeight);
        for (int x : {plotWidth / 4, plotWidth / 2, plotWidth * 3 / 4}) {
            const int toneRow = brightestRow(picture, x);
            // A pixel row covers the points from its top edge to its bottom edge: its centre is row + 0.5.
            QVERIFY2(std::abs(toneRow + 0.5 - labelRow) <= 2.0,
                     qPrintable(QStringLiteral("tone at row %1, label at %2").arg(toneRow).arg(labelRow)));
        }
    }

    void cleanupTestCase() {
        view.reset();
        toneModel.reset();
        viewModel.reset();
    }
};

int main(int argc, char* argv[]) {
    // The same scene-graph backend as the program: OpenGL 3.3 core.
    prepareOpenGLSceneGraph();
    QGuiApplication application(argc, argv);
    SpectrogramCanvasTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "SpectrogramCanvasTests.moc"
