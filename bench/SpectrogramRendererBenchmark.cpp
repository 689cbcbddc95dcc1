// Frame time of the OpenGL spectrogram renderer at 1240 × 780 with a 4096 × 1025 store (whole view, zoomed
// and during a palette cross-fade), the time to upload one 24-column chunk, and the first frame of a new
// store of the program's overview size (1024 × 1025) holding one chunk. Run under an X server (xvfb-run) for
// OpenGL, with LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software rasteriser. An optional argument names another
// fragment stage to measure.
//
// The last line is for scripts: renderer frame-ms=… zoomed-frame-ms=… crossfade-frame-ms=…
// first-frame-ms=… (medians).

#include "Tonaro/Rendering/SpectrogramRenderer.h"

#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace tonaro;

namespace {

double milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

SpectrogramChunk chunk(int64_t start, int64_t columns, int64_t bins) {
    SpectrogramChunk result{start, columns, {}};
    result.values.reserve(size_t(columns * bins));
    for (int64_t c = start; c < start + columns; ++c)
        for (int64_t b = 0; b < bins; ++b)
            result.values.push_back(
                float(-120.0 + 100.0 * std::exp(-double(b) / 300.0) + 5.0 * std::sin(c * 0.01)));
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication application(argc, argv);
    QOpenGLContext context;
    QOffscreenSurface surface;
    if (!context.create())
        return 1;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return 1;
    // An optional argument names a file with another fragment stage to measure instead of the built-in one.
    std::string fragmentSource;
    SpectrogramRenderer::Options rendererOptions;
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        fragmentSource = file.readAll().toStdString();
        rendererOptions.fragmentSource = fragmentSource.c_str();
    }
    // A clock the benchmark moves: 10 ms per frame during the cross-fade.
    auto seconds = std::make_shared<double>(1000.0);
    rendererOptions.clock = [seconds] { return *seconds; };
    auto renderer = SpectrogramRenderer::create(std::move(rendererOptions));
    if (!renderer)
        return 1;
    QOpenGLFunctions& gl = *context.functions();
    std::printf("OpenGL renderer: %s\n", reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER)));

    const int64_t columns = 4096, bins = 1025;
    const SpectrogramLayout layout{columns, bins, 44100.0, 240.0};
    auto store = std::make_shared<SpectrogramStore>(1, layout);
    store->apply(chunk(0, columns, bins));

    QOpenGLFramebufferObject framebuffer(1240, 780);
    framebuffer.bind();
    SpectrogramRenderState state;
    state.store = store;
    renderer->apply(state);
    const int frames = 60;
    std::vector<double> medians;
    for (const auto& [name, viewport] :
         {std::pair("whole view", SpectrogramViewport::full()),
          std::pair("zoomed (time 0.40–0.45, frequency 0–0.3)", SpectrogramViewport{0.40, 0.45, 0.0, 0.3})}) {
        state.viewport = viewport;
        renderer->apply(state);
        renderer->draw(1240, 780);
        gl.glFinish();
        std::vector<double> samples;
        for (int i = 0; i < frames; ++i) {
            // A new revision makes each frame compute the picture again, as a zoom or a pan does: a frame of
            // an unchanged picture is drawn from the renderer's entry cache.
            ++state.revision;
            renderer->apply(state);
            const auto start = std::chrono::steady_clock::now();
            renderer->draw(1240, 780);
            gl.glFinish();
            samples.push_back(milliseconds(std::chrono::steady_clock::now() - start));
        }
        std::printf("frame, %s: median %.2f ms over %d frames\n", name, median(samples), frames);
        medians.push_back(median(samples));
    }

    // Frames of palette cross-fades at the whole view, the clock advancing 10 ms a frame.
    {
        state.viewport = SpectrogramViewport::full();
        std::vector<double> samples;
        for (int change = 0; change < 4; ++change) {
            state.palette = change % 2 == 0 ? SpectrogramPalette::magma : SpectrogramPalette::spectrum;
            renderer->apply(state);
            for (int i = 0; i < 30; ++i) {
                *seconds += 0.01;
                const auto start = std::chrono::steady_clock::now();
                renderer->draw(1240, 780);
                gl.glFinish();
                samples.push_back(milliseconds(std::chrono::steady_clock::now() - start));
            }
        }
        std::printf("frame during a palette cross-fade: median %.2f ms, max %.2f ms over %zu frames\n",
                    median(samples), *std::max_element(samples.begin(), samples.end()), samples.size());
        medians.push_back(median(samples));
    }

    // The same frame with a fragment stage that samples nothing: the fixed cost of filling 1240 × 780 pixels.
    {
        SpectrogramRenderer::Options options;
        options.fragmentSource = R"(#version 330 core
in vec2 screenPoint;
out vec4 fragColor;
layout(std140) uniform SpectrogramParameters {
    vec2 timeWindow; vec2 frequencyWindow; vec2 levelRange;
    float paletteMix; float overviewFill; float elapsed; float fixedParameter;
    float isLogarithmic; float logFloor; float isAnalyzing;
    float detailWindowStart; float detailWindowEnd; float detailFill;
};
void main() { fragColor = vec4(screenPoint, overviewFill, 1.0); }
)";
        auto baseline = SpectrogramRenderer::create(std::move(options));
        if (baseline) {
            state.viewport = SpectrogramViewport::full();
            baseline->apply(state);
            baseline->draw(1240, 780);
            gl.glFinish();
            std::vector<double> samples;
            for (int i = 0; i < frames; ++i) {
                const auto start = std::chrono::steady_clock::now();
                baseline->draw(1240, 780);
                gl.glFinish();
                samples.push_back(milliseconds(std::chrono::steady_clock::now() - start));
            }
            std::printf("frame, fill-only fragment stage (baseline): median %.2f ms over %d frames\n",
                        median(samples), frames);
        }
    }

    // A growing store: each step adds one 24-column chunk and uploads it.
    std::vector<double> uploads;
    auto growing = std::make_shared<SpectrogramStore>(2, layout);
    state.store = growing;
    state.viewport = SpectrogramViewport::full();
    renderer->apply(state);
    gl.glFinish();
    for (int64_t start = 0; start + 24 <= 24 * 100; start += 24) {
        growing->apply(chunk(start, 24, bins));
        const auto begin = std::chrono::steady_clock::now();
        renderer->updateTextures();
        gl.glFinish();
        uploads.push_back(milliseconds(std::chrono::steady_clock::now() - begin));
    }
    std::printf("upload of one 24-column chunk (%lld bins): median %.3f ms over %zu chunks\n",
                static_cast<long long>(bins), median(uploads), uploads.size());

    // A new analysis: its store (the program's overview size) arrives with one chunk while analysing, and the
    // first frame shows it.
    std::vector<double> firstFrames;
    const SpectrogramLayout overviewLayout{1024, bins, 44100.0, 600.0};
    for (int64_t generation = 10; generation < 30; ++generation) {
        auto fresh = std::make_shared<SpectrogramStore>(generation, overviewLayout);
        fresh->apply(chunk(0, 24, bins));
        state.store = fresh;
        state.isAnalyzing = true;
        const auto begin = std::chrono::steady_clock::now();
        renderer->apply(state);
        renderer->draw(1240, 780);
        gl.glFinish();
        firstFrames.push_back(milliseconds(std::chrono::steady_clock::now() - begin));
    }
    std::printf("first frame of a new 1024 × %lld store with one chunk: median %.2f ms over %zu stores\n",
                static_cast<long long>(bins), median(firstFrames), firstFrames.size());
    std::printf("renderer frame-ms=%.2f zoomed-frame-ms=%.2f crossfade-frame-ms=%.2f first-frame-ms=%.2f\n",
                medians[0], medians[1], medians[2], median(firstFrames));
    framebuffer.release();
    return 0;
}
