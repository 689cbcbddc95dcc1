#include "Tonaro/Export/SpectrogramBitmapRenderer.h"
#include "Tonaro/Rendering/SceneGraphSetup.h"
#include "Tonaro/Rendering/SpectrogramGLView.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "support/AudioFixtures.h"
#include "support/FakeExporter.h"
#include "support/FakeFilePicker.h"
#include "support/FakePreferences.h"
#include "support/FakeRecentFiles.h"
#include "support/SpectrogramPictureReference.h"
#include "support/TemporaryDirectory.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <atomic>
#include <cmath>
#include <memory>

Q_DECLARE_METATYPE(tonaro::SpectrogramViewport)

using namespace tonaro;
using namespace tonaro::testing;

namespace {

// Rises with the bin and, more slowly, with the column, plus a ripple along time, so flipped or shifted axes
// and wrong columns show as large colour differences.
float gradientLevel(int64_t column, int64_t columns, int64_t bin, int64_t bins) {
    const double binPart = bins > 1 ? double(bin) / double(bins - 1) : 0.5;
    const double columnPart = columns > 1 ? double(column) / double(columns - 1) : 0.5;
    return float(-112.0 + 72.0 * binPart + 30.0 * columnPart + 6.0 * std::sin(double(column) * 0.7));
}

std::shared_ptr<SpectrogramStore> makeStore(int64_t generation, int64_t columns, int64_t bins, int64_t filled,
                                            float offset = 0.0f) {
    auto store =
        std::make_shared<SpectrogramStore>(generation, SpectrogramLayout{columns, bins, 44100.0, 12.0});
    SpectrogramChunk chunk{0, filled, {}};
    for (int64_t c = 0; c < filled; ++c)
        for (int64_t b = 0; b < bins; ++b)
            chunk.values.push_back(gradientLevel(c, columns, b, bins) + offset);
    store->apply(chunk);
    return store;
}

void appendColumns(SpectrogramStore& store, int64_t start, int64_t end) {
    const SpectrogramLayout& layout = store.spectrogram().layout;
    SpectrogramChunk chunk{start, end - start, {}};
    for (int64_t c = start; c < end; ++c)
        for (int64_t b = 0; b < layout.binCount; ++b)
            chunk.values.push_back(gradientLevel(c, layout.columnCount, b, layout.binCount));
    store.apply(chunk);
}

} // namespace

class SpectrogramGLViewTests : public QObject {
    Q_OBJECT

  public:
    static void initMain() {
        qputenv("QSG_RHI_BACKEND", "opengl");
        prepareOpenGLSceneGraph();
    }

  private:
    std::unique_ptr<QQuickWindow> window_;
    SpectrogramGLView* view_ = nullptr;

    // A window of `windowSize` holding the view at the top-left corner with `viewSize`. The state is set
    // before the first frame, so its palette is the renderer's first (no cross-fade from the default
    // palette).
    // A fragment source, when given, replaces the built-in stage.
    void show(QSize viewSize, QSize windowSize = {}, const SpectrogramRenderState& state = {},
              const QByteArray& fragmentSource = {}) {
        window_ = std::make_unique<QQuickWindow>();
        window_->setColor(Qt::black);
        window_->resize(windowSize.isValid() ? windowSize : viewSize);
        view_ = new SpectrogramGLView(window_->contentItem());
        view_->setSize(viewSize);
        view_->setRenderState(state);
        view_->setFragmentSource(fragmentSource);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        if (window_->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("the scene graph is not on OpenGL here");
    }

    QImage grabView() { return window_->grabWindow().copy(0, 0, int(view_->width()), int(view_->height())); }

    void sendWheel(QPointF position, QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(position, window_->mapToGlobal(position), pixelDelta, angleDelta, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window_.get(), &event);
    }

  private slots:
    void cleanup() {
        view_ = nullptr;
        window_.reset();
    }

    // The picture through the item: whole view, zoomed, logarithmic and with a detail store, each against the
    // CPU reference of the same store and palette. The tolerance covers one or two palette entries, where the
    // GPU's interpolation between bin centres rounds differently from the double-precision reference.
    void pictureMatchesReference_data() {
        QTest::addColumn<SpectrogramViewport>("viewport");
        QTest::addColumn<bool>("logarithmic");
        QTest::addColumn<bool>("withDetail");
        QTest::addColumn<int>("palette");
        QTest::newRow("whole view") << SpectrogramViewport::full() << false << false
                                    << int(SpectrogramPalette::spectrum);
        QTest::newRow("zoomed in") << SpectrogramViewport{0.2, 0.55, 0.1, 0.45} << false << false
                                   << int(SpectrogramPalette::magma);
        QTest::newRow("logarithmic") << SpectrogramViewport::full() << true << false
                                     << int(SpectrogramPalette::aurora);
        QTest::newRow("logarithmic zoomed")
            << SpectrogramViewport{0.5, 1.0, 0.3, 0.9} << true << false << int(SpectrogramPalette::sox);
        QTest::newRow("detail over part of the time axis")
            << SpectrogramViewport{0.1, 0.7, 0.0, 1.0} << false << true << int(SpectrogramPalette::glacier);
    }

    void pictureMatchesReference() {
        QFETCH(SpectrogramViewport, viewport);
        QFETCH(bool, logarithmic);
        QFETCH(bool, withDetail);
        QFETCH(int, palette);
        const int columns = 96, bins = 64;
        SpectrogramRenderState state;
        state.store = makeStore(1, columns, bins, columns);
        state.palette = SpectrogramPalette(palette);
        state.viewport = viewport;
        state.scale = logarithmic ? FrequencyScale::logarithmic : FrequencyScale::linear;
        if (withDetail) {
            // A finer store 20 dB louder, covering 0.3…0.5 of the duration.
            state.detailStore = makeStore(10001, 40, bins, 40, 20.0f);
            state.detailRange = std::pair(0.3, 0.5);
        }
        show(QSize(columns, bins), {}, state);
        const QImage picture = grabView();
        const QImage expected = referencePicture(state, columns, bins);
        const PictureDifference difference = comparePictures(expected, picture, pictureTolerance::view);
        QCOMPARE(difference.compared, columns * bins);
        QVERIFY2(difference.withinAllowance(),
                 qPrintable(QString("%1 of %2 pixels differ, largest %3")
                                .arg(difference.differing)
                                .arg(difference.compared)
                                .arg(difference.largest)));
    }

    // At the whole-file view, one pixel per cell, the GPU picture is the CPU poster bitmap of the same store
    // and palette. The poster gives each bin an equal band while the view centres bin b at b / (bins − 1) of
    // Nyquist and interpolates between centres; on this smooth fixture that is under two palette entries.
    void wholeViewMatchesPosterBitmap() {
        const int columns = 120, bins = 80;
        SpectrogramRenderState state;
        state.store = makeStore(1, columns, bins, columns);
        state.palette = SpectrogramPalette::spectrum;
        state.decibelRange = DecibelRange(-10.0f, -110.0f);
        show(QSize(columns, bins), {}, state);
        const std::optional<QImage> poster = SpectrogramBitmapRenderer::makeImage(
            columns, bins, state.store->spectrogram().values, state.palette, state.decibelRange.upper,
            state.decibelRange.lower);
        QVERIFY(poster);
        const PictureDifference difference =
            comparePictures(poster->convertToFormat(QImage::Format_ARGB32), grabView(), pictureTolerance::viewAgainstBitmap);
        QCOMPARE(difference.compared, columns * bins);
        QVERIFY2(difference.withinAllowance(),
                 qPrintable(QString("%1 of %2 pixels differ, largest %3")
                                .arg(difference.differing)
                                .arg(difference.compared)
                                .arg(difference.largest)));
    }

    void partlyAnalysedStoreShowsAnalysedColumnsOnly() {
        SpectrogramRenderState state;
        state.store = makeStore(3, 40, 20, 16);
        state.palette = SpectrogramPalette::mono;
        show(QSize(40, 20), {}, state);
        const QImage picture = grabView();
        const PictureDifference difference = comparePictures(referencePicture(state, 40, 20), picture, pictureTolerance::view);
        QCOMPARE(difference.compared, 16 * 20);
        QVERIFY(difference.withinAllowance());
        // The rest is the palette's floor colour (black for mono) at reduced opacity over black: black.
        QCOMPARE(picture.pixelColor(30, 10), QColor(Qt::black));
    }

    // A fragment stage given to the item draws the picture in place of the built-in one.
    void givenFragmentStageDrawsThePicture() {
        SpectrogramRenderState state;
        state.store = makeStore(1, 40, 20, 40);
        state.palette = SpectrogramPalette::mono;
        // Green where the store is filled; the renderer needs its parameter block in use.
        show(QSize(40, 20), {}, state, R"(#version 330 core
out vec4 fragColor;
layout(std140) uniform SpectrogramParameters {
    vec2 timeWindow; vec2 frequencyWindow; vec2 levelRange;
    float paletteMix; float overviewFill; float elapsed; float fixedParameter;
    float isLogarithmic; float logFloor; float isAnalyzing;
    float detailWindowStart; float detailWindowEnd; float detailFill;
};
void main() { fragColor = vec4(0.0, min(overviewFill, 1.0), 0.0, 1.0); }
)");
        const QImage picture = grabView();
        QCOMPARE(picture.pixelColor(5, 5), QColor(Qt::green));
        QCOMPARE(picture.pixelColor(35, 15), QColor(Qt::green));
    }

    void noStoreLeavesViewTransparent() {
        show(QSize(30, 30));
        window_->setColor(QColor(255, 0, 255));
        SpectrogramRenderState state;
        state.palette = SpectrogramPalette::spectrum;
        view_->setRenderState(state);
        const QImage picture = grabView();
        for (int y = 0; y < 30; y += 3)
            for (int x = 0; x < 30; x += 3)
                QCOMPARE(picture.pixelColor(x, y), QColor(255, 0, 255));
    }

    // The frame set on the item reaches its picture: the window shows through the rounded corners, and the
    // backing darkens it elsewhere while there is no picture.
    void frameShowsInTheWindow() {
        show(QSize(40, 40));
        window_->setColor(QColor(255, 0, 255));
        view_->setCornerRadius(10);
        view_->setBackingOpacity(0.5);
        SpectrogramRenderState state;
        state.palette = SpectrogramPalette::spectrum;
        view_->setRenderState(state);
        // Half of the window's magenta, give or take the rounding of 255 / 2.
        const auto halfMagenta = [](QColor color) {
            return std::abs(color.red() - 128) <= 1 && color.green() == 0 && std::abs(color.blue() - 128) <= 1;
        };
        QTRY_VERIFY(halfMagenta(grabView().pixelColor(20, 20)));
        const QImage picture = grabView();
        QVERIFY(halfMagenta(picture.pixelColor(20, 0)));
        QCOMPARE(picture.pixelColor(0, 0), QColor(255, 0, 255));
        QCOMPARE(picture.pixelColor(39, 39), QColor(255, 0, 255));
    }

    // A complete picture is drawn as an opaque middle between two blended bands that hold the rounded corners;
    // one with columns still to come is drawn blended as a whole. Either way the window shows the same: the
    // picture the right way up in every band, the window's colour in the corners and, for the columns not
    // analysed yet, through the backing.
    void roundedPictureShowsTheSameWhetherOpaqueOrNot_data() {
        QTest::addColumn<int>("analysedColumns");
        QTest::addColumn<bool>("coversView");
        QTest::newRow("complete") << 40 << true;
        QTest::newRow("partly analysed") << 24 << false;
    }

    void roundedPictureShowsTheSameWhetherOpaqueOrNot() {
        QFETCH(int, analysedColumns);
        QFETCH(bool, coversView);
        SpectrogramRenderState state;
        state.store = makeStore(2, 40, 40, analysedColumns);
        state.palette = SpectrogramPalette::spectrum;
        show(QSize(40, 40), {}, state);
        window_->setColor(QColor(255, 0, 255));
        view_->setCornerRadius(10);
        view_->setBackingOpacity(0.5);
        QTRY_COMPARE(grabView().pixelColor(0, 0), QColor(255, 0, 255));
        const QImage picture = grabView();
        QCOMPARE(view_->coversView(), coversView);
        QCOMPARE(picture.pixelColor(39, 39), QColor(255, 0, 255));
        // Columns clear of the corners, through the top band, the middle and the bottom band.
        const QRect columns(12, 0, 10, 40);
        const PictureDifference difference = comparePictures(referencePicture(state, 40, 40).copy(columns),
                                                             picture.copy(columns), pictureTolerance::view);
        QCOMPARE(difference.compared, 10 * 40);
        QVERIFY2(difference.withinAllowance(), qPrintable(QStringLiteral("%1 of %2 pixels differ")
                                                              .arg(difference.differing)
                                                              .arg(difference.compared)));
    }

    void resizingToZeroAndBackDrawsAgain() {
        show(QSize(32, 16));
        SpectrogramRenderState state;
        state.store = makeStore(1, 32, 16, 32);
        state.palette = SpectrogramPalette::spectrum;
        view_->setRenderState(state);
        grabView();
        view_->setSize(QSizeF(0, 0));
        window_->grabWindow();
        view_->setSize(QSizeF(32, 16));
        const PictureDifference difference = comparePictures(referencePicture(state, 32, 16), grabView(), pictureTolerance::view);
        QVERIFY(difference.withinAllowance());
    }

    void analysingViewDrawsContinuouslyAndPausesAfterwards() {
        show(QSize(40, 20));
        std::atomic<int> frames = 0;
        connect(
            window_.get(), &QQuickWindow::frameSwapped, this, [&frames] { ++frames; }, Qt::DirectConnection);
        auto store = makeStore(1, 40, 20, 4);
        SpectrogramRenderState state;
        state.store = store;
        state.isAnalyzing = true;
        view_->setRenderState(state);
        const int start = frames;
        // New columns arrive without a new state; the running view keeps drawing anyway.
        appendColumns(*store, 4, 30);
        QTRY_VERIFY(frames > start + 5);
        state.isAnalyzing = false;
        view_->setRenderState(state);
        // Paused: after the frames already asked for, no new ones come. A running view would never leave a
        // quiet interval; a loaded machine may need a few tries to drain the last requested frames.
        bool quiet = false;
        for (int attempt = 0; attempt < 20 && !quiet; ++attempt) {
            const int before = frames;
            QTest::qWait(250);
            quiet = frames == before;
        }
        QVERIFY(quiet);
    }

    // A real analysis of a generated 5 kHz sine through the view model: the view draws the view model's
    // store, and its wheel, drag and double-click reach the view model's zoom, pan and reset.
    void viewModelDrivesPictureAndReceivesInput() {
        TemporaryDirectory folder;
        const auto file = folder / "1ch-44100Hz-5kHz-sine.wav";
        generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(5000.0, 3.0, 44100)}, file);
        SpectrogramViewModel viewModel(std::make_shared<AnalysisEngine>(), std::make_shared<FakeFilePicker>(),
                                       std::make_shared<FakeExporter>(), std::make_shared<FakePreferences>(),
                                       std::make_shared<FakeRecentFiles>());
        window_ = std::make_unique<QQuickWindow>();
        window_->setColor(Qt::black);
        window_->resize(300, 200);
        view_ = new SpectrogramGLView(window_->contentItem());
        view_->setSize(QSizeF(300, 200));
        view_->setViewModel(&viewModel);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

        viewModel.open(file);
        QTRY_VERIFY_WITH_TIMEOUT(viewModel.phase().kind == SpectrogramViewModel::PhaseKind::ready, 60000);
        QCOMPARE(view_->renderState(), SpectrogramRenderState::from(viewModel));
        QVERIFY(view_->renderState().store);
        const QImage picture = grabView();
        const PictureDifference difference =
            comparePictures(referencePicture(view_->renderState(), 300, 200), picture, pictureTolerance::viewAgainstBitmap);
        QCOMPARE(difference.compared, 300 * 200);
        QVERIFY2(
            difference.withinAllowance(),
            qPrintable(QString("%1 of %2 pixels differ").arg(difference.differing).arg(difference.compared)));
        // The sine's band is bright (one pixel row spans about five bins, so look a few rows around it), a
        // row well above it dark.
        const int sineRow = int(std::lround(200.0 * (1.0 - 5000.0 / 22050.0)));
        int brightest = 0;
        for (int row = sineRow - 3; row <= sineRow + 3; ++row)
            brightest = std::max(brightest, qGray(picture.pixel(150, row)));
        QVERIFY2(brightest > qGray(picture.pixel(150, 20)) + 100, qPrintable(QString::number(brightest)));

        sendWheel(QPointF(150, 100), QPoint(), QPoint(0, 120 * 12), Qt::NoModifier); // twelve notches: e^1
        QVERIFY(qAbs((viewModel.viewportController().viewport().timeEnd - viewModel.viewportController().viewport().timeStart) - std::exp(-1.0)) <
                1e-9);
        QCOMPARE(viewModel.viewportController().viewport().frequencyEnd, 1.0);
        const double startBefore = viewModel.viewportController().viewport().timeStart;
        QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
        QTest::mouseMove(window_.get(), QPoint(120, 100));
        QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 100));
        QVERIFY(viewModel.viewportController().viewport().timeStart > startBefore); // dragged left: later times
        QCOMPARE(view_->renderState().viewport, viewModel.viewportController().viewport());
        QTest::mouseDClick(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
        QVERIFY(viewModel.viewportController().viewport().isFull());
        QCOMPARE(view_->renderState().viewport, SpectrogramViewport::full());
        view_->setViewModel(nullptr);
    }

    void normalizedPointClampsAndHandlesEmptySize_data() {
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("top left") << QPointF(0, 0) << QSizeF(400, 200) << QPointF(0, 1);
        QTest::newRow("bottom right") << QPointF(400, 200) << QSizeF(400, 200) << QPointF(1, 0);
        QTest::newRow("inside") << QPointF(100, 50) << QSizeF(400, 200) << QPointF(0.25, 0.75);
        QTest::newRow("outside is clamped") << QPointF(-20, 260) << QSizeF(400, 200) << QPointF(0, 0);
        QTest::newRow("zero width") << QPointF(10, 10) << QSizeF(0, 200) << QPointF(0, 0);
        QTest::newRow("zero height") << QPointF(10, 10) << QSizeF(400, 0) << QPointF(0, 0);
    }

    void normalizedPointClampsAndHandlesEmptySize() {
        QFETCH(QPointF, position);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, expected);
        QCOMPARE(SpectrogramGLView::normalizedPoint(position, size), expected);
    }

    void wheelZoomsOrPans_data() {
        QTest::addColumn<QPoint>("pixelDelta");
        QTest::addColumn<QPoint>("angleDelta");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("zooms");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("onFrequencyAxis");
        QTest::addColumn<QPointF>("pan");
        const int none = Qt::NoModifier, control = Qt::ControlModifier, alt = Qt::AltModifier,
                  shift = Qt::ShiftModifier;
        QTest::newRow("wheel notch up zooms in")
            << QPoint() << QPoint(0, 120) << none << true << std::exp(1.0 / 12.0) << false << QPointF();
        QTest::newRow("two notches down zoom out")
            << QPoint() << QPoint(0, -240) << none << true << std::exp(-2.0 / 12.0) << false << QPointF();
        QTest::newRow("control and wheel zoom time")
            << QPoint() << QPoint(0, 120) << control << true << std::exp(1.0 / 12.0) << false << QPointF();
        QTest::newRow("alt and wheel, as X11 delivers it, zooms frequency")
            << QPoint() << QPoint(120, 0) << alt << true << std::exp(1.0 / 12.0) << true << QPointF();
        QTest::newRow("shift and wheel zoom frequency")
            << QPoint() << QPoint(0, -120) << shift << true << std::exp(-1.0 / 12.0) << true << QPointF();
        QTest::newRow("shift and wheel turned horizontal zoom frequency")
            << QPoint() << QPoint(240, 0) << shift << true << std::exp(2.0 / 12.0) << true << QPointF();
        QTest::newRow("control and touchpad zoom by pixels")
            << QPoint(0, 30) << QPoint(0, 30) << control << true << std::exp(30.0 / 120.0) << false
            << QPointF();
        QTest::newRow("alt and touchpad zoom frequency")
            << QPoint(0, -60) << QPoint(0, -60) << alt << true << std::exp(-0.5) << true << QPointF();
        QTest::newRow("shift and touchpad zoom frequency")
            << QPoint(0, 60) << QPoint(0, 60) << shift << true << std::exp(0.5) << true << QPointF();
        QTest::newRow("touchpad scroll pans")
            << QPoint(40, -20) << QPoint(40, -20) << none << false << 0.0 << false << QPointF(-0.1, -0.1);
    }

    void wheelZoomsOrPans() {
        QFETCH(QPoint, pixelDelta);
        QFETCH(QPoint, angleDelta);
        QFETCH(int, modifiers);
        QFETCH(bool, zooms);
        QFETCH(double, factor);
        QFETCH(bool, onFrequencyAxis);
        QFETCH(QPointF, pan);
        show(QSize(400, 200));
        QSignalSpy zoomSpy(view_, &SpectrogramGLView::zoomRequested);
        QSignalSpy panSpy(view_, &SpectrogramGLView::panRequested);
        sendWheel(QPointF(100, 50), pixelDelta, angleDelta, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(zoomSpy.size(), zooms ? 1 : 0);
        QCOMPARE(panSpy.size(), zooms ? 0 : 1);
        if (zooms) {
            QVERIFY(qAbs(zoomSpy[0][0].toDouble() - factor) < 1e-12);
            QCOMPARE(zoomSpy[0][1].toPointF(), QPointF(0.25, 0.75));
            QCOMPARE(zoomSpy[0][2].toBool(), onFrequencyAxis);
        } else {
            QCOMPARE(panSpy[0][0].toDouble(), pan.x());
            QCOMPARE(panSpy[0][1].toDouble(), pan.y());
        }
    }

    void dragPansAndReportsHover() {
        show(QSize(400, 200));
        QSignalSpy panSpy(view_, &SpectrogramGLView::panRequested);
        QSignalSpy hoverSpy(view_, &SpectrogramGLView::hovered);
        QSignalSpy doubleSpy(view_, &SpectrogramGLView::doubleClicked);
        QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
        QTest::mouseMove(window_.get(), QPoint(240, 80));
        QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(240, 80));
        QCOMPARE(panSpy.size(), 1);
        // Right by 40 of 400 points shows earlier times; up by 20 of 200 shows lower frequencies.
        QCOMPARE(panSpy[0][0].toDouble(), -0.1);
        QCOMPARE(panSpy[0][1].toDouble(), -0.1);
        QVERIFY(!hoverSpy.isEmpty());
        QCOMPARE(hoverSpy.last()[0].toPointF(), QPointF(0.6, 0.6));
        QCOMPARE(doubleSpy.size(), 0);
    }

    void doubleClickOnlyResets() {
        show(QSize(400, 200));
        QSignalSpy doubleSpy(view_, &SpectrogramGLView::doubleClicked);
        QSignalSpy panSpy(view_, &SpectrogramGLView::panRequested);
        QSignalSpy zoomSpy(view_, &SpectrogramGLView::zoomRequested);
        QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QCOMPARE(doubleSpy.size(), 0);
        QTest::mouseDClick(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QCOMPARE(doubleSpy.size(), 1);
        QCOMPARE(panSpy.size(), 0);
        QCOMPARE(zoomSpy.size(), 0);
    }

    void hoverReportsPointAndLeavingReportsNone() {
        show(QSize(400, 200), QSize(500, 300));
        QSignalSpy hoverSpy(view_, &SpectrogramGLView::hovered);
        QSignalSpy endSpy(view_, &SpectrogramGLView::hoverEnded);
        QTest::mouseMove(window_.get(), QPoint(100, 50));
        QTRY_VERIFY(!hoverSpy.isEmpty());
        QCOMPARE(hoverSpy.last()[0].toPointF(), QPointF(0.25, 0.75));
        QTest::mouseMove(window_.get(), QPoint(300, 150));
        QCOMPARE(hoverSpy.last()[0].toPointF(), QPointF(0.75, 0.25));
        QCOMPARE(endSpy.size(), 0);
        QTest::mouseMove(window_.get(), QPoint(450, 260));
        QTRY_COMPARE(endSpy.size(), 1);
    }

    void pinchZooms_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("onFrequencyAxis");
        QTest::newRow("time") << int(Qt::NoModifier) << false;
        QTest::newRow("frequency with alt") << int(Qt::AltModifier) << true;
    }

    void pinchZooms() {
        QFETCH(int, modifiers);
        QFETCH(bool, onFrequencyAxis);
        show(QSize(400, 200));
        QSignalSpy zoomSpy(view_, &SpectrogramGLView::zoomRequested);
        const QPointF position(300, 150);
        QNativeGestureEvent gesture(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                    position, position, window_->mapToGlobal(position), 0.25, QPointF());
        gesture.setModifiers(Qt::KeyboardModifiers(modifiers));
        QCoreApplication::sendEvent(window_.get(), &gesture);
        QCOMPARE(zoomSpy.size(), 1);
        QCOMPARE(zoomSpy[0][0].toDouble(), 1.25);
        QCOMPARE(zoomSpy[0][1].toPointF(), QPointF(0.75, 0.25));
        QCOMPARE(zoomSpy[0][2].toBool(), onFrequencyAxis);
    }
};

QTEST_MAIN(SpectrogramGLViewTests)
#include "SpectrogramGLViewTests.moc"
