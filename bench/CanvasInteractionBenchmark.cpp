// CPU spent by the spectrogram canvas (plot 1240 × 780) on a pointer move and on each frame of a palette
// cross-fade, with the real engine's picture of a generated 60 s FLAC. CPU is the whole process's
// (CLOCK_PROCESS_CPUTIME_ID: main thread, render thread and the software rasteriser's threads), read when
// each frame's buffer is swapped. Also counts how often the GPU picture itself was redrawn. Run under an X
// server; LIBGL_ALWAYS_SOFTWARE=1 is set, so Mesa's software rasteriser draws.
//
// With --floor it measures the same window's floors instead: the pointer moves over the window without the
// canvas (only the hover handling, a one-pixel mark that makes the frame, the clear and the swap), and the
// cross-fade with the canvas whose picture is drawn by a fragment stage that samples nothing.
// bench/run.sh runs both in turn and prints the ratios.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/CanvasInteractionBenchmark [--floor]
//
// The last line is for scripts: canvas-interaction (or canvas-interaction-floor) hover-cpu-ms=…
// hover-picture-redraws=… crossfade-frame-cpu-ms=… (median) crossfade-frame-cpu-ms-max=…
// crossfade-cpu-ms-per-change=…

#include "CanvasBenchmarkServices.h"
#include "Tonaro/Export/PNGImageExporter.h"
#include "Tonaro/Rendering/SpectrogramGLView.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"
#include "TonaroEngine/AnalysisEngine.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_Spectrogram_CanvasPlugin)

using namespace tonaro;
using namespace tonaro::bench;
using Clock = std::chrono::steady_clock;

namespace {

// The cheapest picture: a fragment stage that samples nothing (the parameter block must stay in use).
constexpr const char* cheapestPictureSource = R"(#version 330 core
in vec2 screenPoint;
out vec4 fragColor;
layout(std140) uniform SpectrogramParameters {
    vec2 timeWindow; vec2 frequencyWindow; vec2 levelRange;
    float paletteMix; float overviewFill; float elapsed; float fixedParameter;
    float isLogarithmic; float logFloor; float isAnalyzing;
    float detailWindowStart; float detailWindowEnd; float detailFill;
};
void main() { fragColor = vec4(screenPoint, paletteMix, 1.0); }
)";

// The window without the canvas: the pointer's hover handled, and a one-pixel mark in the window's colour
// that follows it, so each move still changes the scene and is drawn (clear and swap).
constexpr const char* emptyCanvasSource = R"(import QtQuick
Item {
    HoverHandler { id: hover }
    Rectangle { x: hover.point.position.x; y: hover.point.position.y; width: 1; height: 1; color: "black" }
}
)";

bool makeFLAC(const QString& path, int seconds) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("anoisesrc=d=%1:c=pink:r=44100:a=0.3").arg(seconds), "-ac", "2",
                  "-sample_fmt", "s16", "-c:a", "flac", path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

double processCPUms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> samples) {
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The process CPU time at each swapped frame, read on the render thread.
class FrameLog {
  public:
    explicit FrameLog(QQuickWindow& window) {
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                const std::lock_guard lock(mutex_);
                stamps_.push_back(processCPUms());
            },
            Qt::DirectConnection);
    }
    size_t count() const {
        const std::lock_guard lock(mutex_);
        return stamps_.size();
    }
    std::vector<double> since(size_t first) const {
        const std::lock_guard lock(mutex_);
        return {stamps_.begin() + std::ptrdiff_t(std::min(first, stamps_.size())), stamps_.end()};
    }

  private:
    mutable std::mutex mutex_;
    std::vector<double> stamps_;
};

// Runs the event loop until `done` or `seconds` pass. Sleeps a millisecond between rounds: a busy loop would
// add its own CPU time to what is measured and take a core from the render threads.
template <typename Predicate> bool spin(Predicate done, double seconds) {
    const Clock::time_point limit =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!done()) {
        if (Clock::now() > limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the event loop until no frame has been swapped for `quietSeconds`.
void settle(const FrameLog& frames, double quietSeconds) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const size_t before = frames.count();
        spin([] { return false; }, quietSeconds);
        if (frames.count() == before)
            return;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const bool floor = argc > 1 && std::strcmp(argv[1], "--floor") == 0;
    useSoftwareOpenGL();
    QGuiApplication application(argc, argv);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("2ch-44100Hz-16bit-60s-pink.flac"));
    if (!makeFLAC(file, 60)) {
        std::fprintf(stderr, "ffmpeg could not make the fixture\n");
        return 1;
    }
    SpectrogramViewModel viewModel(
        std::make_shared<AnalysisEngine>(), std::make_shared<testing::FakeFilePicker>(),
        std::make_shared<PNGImageExporter>(), std::make_shared<testing::FakePreferences>(),
        std::make_shared<testing::FakeRecentFiles>());
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{"viewModel", QVariant::fromValue(&viewModel)}});
    view.setSource(QUrl(QStringLiteral("qrc:/Tonaro/Screens/Spectrogram/Canvas/SpectrogramCanvas.qml")));
    if (view.status() != QQuickView::Ready)
        return 1;
    view.resize(1240 + 64 + 72, 780 + 26);
    auto* picture = view.rootObject()->findChild<SpectrogramGLView*>(QStringLiteral("spectrogramView"));
    if (!picture)
        return 1;
    if (floor)
        picture->setFragmentSource(cheapestPictureSource);
    view.show();
    FrameLog frames(view);

    viewModel.open(file.toStdString());
    if (!spin([&] { return viewModel.phase().kind == SpectrogramViewModel::PhaseKind::ready; }, 60.0)) {
        std::fprintf(stderr, "the analysis did not finish\n");
        return 1;
    }
    const QPointF plotOrigin(64, 0);
    auto movePointer = [&](QPointF point) {
        const QPointF position = plotOrigin + point;
        QMouseEvent event(QEvent::MouseMove, position, view.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    // The floor's pointer moves go to the window without the canvas.
    std::unique_ptr<QQuickItem> emptyCanvas;
    if (floor) {
        QQmlComponent component(view.engine());
        component.setData(emptyCanvasSource, QUrl());
        emptyCanvas.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!emptyCanvas) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        emptyCanvas->setParentItem(view.contentItem());
        emptyCanvas->setSize(view.contentItem()->size());
        view.rootObject()->setVisible(false);
    }
    movePointer({100, 100});
    settle(frames, 0.3);

    // Pointer moves, one frame each: CPU from the move to its frame's swap.
    const int moves = 60;
    std::vector<double> hover;
    const int redrawsBefore = picture->renderedFrames();
    for (int i = 0; i < moves; ++i) {
        const double start = processCPUms();
        const size_t before = frames.count();
        movePointer({100.0 + 17.0 * i, 700.0 - 9.0 * i});
        if (!spin([&] { return frames.count() > before; }, 2.0))
            break;
        hover.push_back(frames.since(before).front() - start);
        settle(frames, 0.05);
    }
    const int hoverRedraws = picture->renderedFrames() - redrawsBefore;
    std::printf("%spointer move: CPU median %.2f ms over %zu moves; picture redrawn %d times "
                "(goal ≤ 1.5 × the floor's, 0 times)\n",
                floor ? "floor, " : "", median(hover), hover.size(), hoverRedraws);

    if (emptyCanvas) {
        emptyCanvas.reset();
        view.rootObject()->setVisible(true);
    }

    // Palette changes: CPU of each frame of the cross-fade (from the change to the first swap, then swap to
    // swap).
    std::vector<double> fadeFrames;
    std::vector<double> perChange;
    std::vector<double> framesPerChange;
    for (int change = 1; change <= 6; ++change) {
        settle(frames, 0.2);
        const size_t before = frames.count();
        const double start = processCPUms();
        viewModel.display().setPalette(allSpectrogramPalettes[size_t(change) % allSpectrogramPalettes.size()]);
        settle(frames, 0.25);
        const std::vector<double> stamps = frames.since(before);
        if (stamps.empty())
            continue;
        double previous = start;
        for (double stamp : stamps) {
            fadeFrames.push_back(stamp - previous);
            previous = stamp;
        }
        perChange.push_back(stamps.back() - start);
        framesPerChange.push_back(double(stamps.size()));
    }
    const double fadeMax = fadeFrames.empty() ? 0.0 : *std::max_element(fadeFrames.begin(), fadeFrames.end());
    std::printf(
        "%spalette cross-fade: CPU per frame median %.2f ms, max %.2f ms; %.0f frames and %.1f ms CPU per "
        "change (median of %zu changes; goal ≤ 1.5 × the floor's per frame)\n",
        floor ? "floor, " : "", median(fadeFrames), fadeMax, median(framesPerChange), median(perChange),
        perChange.size());
    std::printf("canvas-interaction%s hover-cpu-ms=%.2f hover-picture-redraws=%d crossfade-frame-cpu-ms=%.2f "
                "crossfade-frame-cpu-ms-max=%.2f crossfade-cpu-ms-per-change=%.1f\n",
                floor ? "-floor" : "", median(hover), hoverRedraws, median(fadeFrames), fadeMax,
                median(perChange));
    return 0;
}
