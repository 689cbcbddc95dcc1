// Time from the view model's open call to the first frame of the spectrogram canvas that shows stored columns
// of the new file, with the real engine on generated FLAC files (30 s and 10 min of stereo pink noise). The
// first open of a process is reported apart (cold: shaders, decoder libraries); then the median of warm
// opens. Run under an X server (xvfb-run); LIBGL_ALWAYS_SOFTWARE=1 is set, so Mesa's software rasteriser
// draws. Target: 150 ms.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/CanvasFirstColumnsBenchmark
//
// The last line is for scripts: canvas-first-columns ms=… columns-at-view-model-ms=… render-ms=… (the
// 10-minute file's warm medians; render-ms is their difference).

#include "CanvasBenchmarkServices.h"
#include "Tonaro/Export/PNGImageExporter.h"
#include "Tonaro/Rendering/SpectrogramGLView.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"
#include "TonaroEngine/AnalysisEngine.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_Spectrogram_CanvasPlugin)

using namespace tonaro;
using namespace tonaro::bench;
using Clock = std::chrono::steady_clock;

namespace {

bool makeFLAC(const QString& path, int seconds) {
    const QString noise = QStringLiteral("anoisesrc=d=%1:c=pink:r=44100:a=0.3:s=%2");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner",
                                            "-loglevel",
                                            "error",
                                            "-nostdin",
                                            "-y",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            noise.arg(seconds).arg(1),
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            noise.arg(seconds).arg(2),
                                            "-filter_complex",
                                            "[0:a][1:a]amerge=inputs=2",
                                            "-sample_fmt",
                                            "s16",
                                            "-c:a",
                                            "flac",
                                            path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Watches the canvas's frames: a frame whose synchronisation saw columns of a store other than
// `oldGeneration` shows the new file; the time its buffer is swapped ends the measurement.
class FirstColumnsProbe {
  public:
    FirstColumnsProbe(QQuickWindow& window, SpectrogramGLView& picture) : picture_(picture) {
        // Both run on the render thread; during synchronisation the main thread waits, so the item is safe to
        // read.
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window,
            [this] {
                const auto& store = picture_.renderState().store;
                if (armed_ && store && store->generation() != oldGeneration_ &&
                    store->spectrogram().filledColumnCount > 0)
                    showsColumns_ = true;
            },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                if (showsColumns_ && !done_) {
                    end_ = Clock::now();
                    done_ = true;
                }
            },
            Qt::DirectConnection);
    }

    void arm(int64_t oldGeneration) {
        oldGeneration_ = oldGeneration;
        showsColumns_ = false;
        done_ = false;
        armed_ = true;
    }
    bool done() const { return done_; }
    Clock::time_point end() const { return end_; }

  private:
    SpectrogramGLView& picture_;
    std::atomic<int64_t> oldGeneration_{-1};
    std::atomic<bool> armed_{false};
    std::atomic<bool> showsColumns_{false};
    std::atomic<bool> done_{false};
    Clock::time_point end_;
};

} // namespace

int main(int argc, char* argv[]) {
    useSoftwareOpenGL();
    QGuiApplication application(argc, argv);

    QTemporaryDir folder;
    const QString shortFile = folder.filePath(QStringLiteral("2ch-44100Hz-16bit-30s-pink.flac"));
    const QString longFile = folder.filePath(QStringLiteral("2ch-44100Hz-16bit-600s-pink.flac"));
    std::printf("Generating fixtures…\n");
    if (!makeFLAC(shortFile, 30) || !makeFLAC(longFile, 600)) {
        std::fprintf(stderr, "ffmpeg could not make the fixtures\n");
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
    QObject::connect(
        &view, &QQuickWindow::sceneGraphInitialized, &view,
        [] {
            const auto* renderer = QOpenGLContext::currentContext()->functions()->glGetString(GL_RENDERER);
            std::printf("OpenGL renderer: %s\n", reinterpret_cast<const char*>(renderer));
        },
        Qt::DirectConnection);
    view.resize(1240 + 64 + 72, 780 + 26);
    view.show();
    auto* picture = view.rootObject()->findChild<SpectrogramGLView*>(QStringLiteral("spectrogramView"));
    if (!picture)
        return 1;
    FirstColumnsProbe probe(view, *picture);

    // When the first columns of the new store reached the view model (on the main thread).
    Clock::time_point columnsArrived;
    int64_t measuredGeneration = -1;
    QObject::connect(&viewModel, &SpectrogramViewModel::revisionChanged, &viewModel, [&] {
        const auto& store = viewModel.store();
        if (store && store->generation() != measuredGeneration &&
            store->spectrogram().filledColumnCount > 0) {
            measuredGeneration = store->generation();
            columnsArrived = Clock::now();
        }
    });
    std::vector<double> arrivals;

    // Opens `file` and returns the milliseconds until the first frame with its columns (negative on
    // time-out).
    auto measure = [&](const QString& file) {
        const int64_t oldGeneration = viewModel.store() ? viewModel.store()->generation() : -1;
        measuredGeneration = oldGeneration;
        probe.arm(oldGeneration);
        const Clock::time_point start = Clock::now();
        viewModel.open(file.toStdString());
        const Clock::time_point limit = start + std::chrono::seconds(10);
        // Sleeps a millisecond between rounds: a busy loop would take a core from the engine and the render
        // threads it measures.
        while (!probe.done() && Clock::now() < limit) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double result =
            probe.done() ? std::chrono::duration<double, std::milli>(probe.end() - start).count() : -1.0;
        arrivals.push_back(std::chrono::duration<double, std::milli>(columnsArrived - start).count());
        // Let the analysis finish so that the next open starts from a quiet machine.
        while (viewModel.phase().kind == SpectrogramViewModel::PhaseKind::analyzing &&
               Clock::now() < limit + std::chrono::seconds(60)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return result;
    };

    const double cold = measure(shortFile);
    std::printf("cold (first open, 30 s FLAC)   %7.1f ms   (columns in the view model after %.1f ms)\n", cold,
                arrivals.back());
    std::vector<double> longMedians; // first frame, columns at the view model
    for (const auto& [name, file] : {std::pair{"30 s FLAC", shortFile}, std::pair{"10 min FLAC", longFile}}) {
        std::vector<double> samples;
        arrivals.clear();
        for (int i = 0; i < 7; ++i)
            samples.push_back(measure(file));
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        std::printf(
            "warm, %-11s  median %7.1f ms   min %7.1f   max %7.1f   (target 150 ms); columns in the view "
            "model after %.1f ms (median)\n",
            name, median(samples), *low, *high, median(arrivals));
        longMedians = {median(samples), median(arrivals)};
    }
    std::printf(
        "canvas-first-columns ms=%.1f columns-at-view-model-ms=%.1f render-ms=%.1f (10 min FLAC, warm "
        "medians)\n",
        longMedians[0], longMedians[1], longMedians[0] - longMedians[1]);
    return 0;
}
