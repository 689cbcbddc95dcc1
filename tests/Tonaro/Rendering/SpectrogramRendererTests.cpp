/*
 * Exercises an OpenGL spectrogram renderer on a real 3.3 core context, checking both what it
 * reports about itself and the pixels it draws. A test fills a store with known levels, wraps it
 * in a render state, applies that to a renderer, moves a hand-driven clock and draws into an
 * offscreen framebuffer. The frame is then compared with a CPU-made reference or with another
 * renderer's frame, and some tests read textures back instead. Tests share one context, which must
 * stay current between them, and one image of the last frame, which each draw overwrites.
 */
#include "Tonaro/Rendering/SpectrogramRenderer.h"
#include "Tonaro/Rendering/SpectrogramShaders.h"
#include "support/CapturingLogSink.h"
#include "support/SpectrogramPictureReference.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QSurfaceFormat>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace tonaro;
using namespace tonaro::testing;

namespace {

// A clock the test moves by hand.
struct ManualClock {
    // The time sits behind a shared pointer so that the clock functions handed to renderers and
    // the test's own object see the same value. The start at 100 leaves room for fades that begin
    // at 110 or 200.
    std::shared_ptr<double> seconds = std::make_shared<double>(100.0);
    // Captures the pointer by value, not `this`, so a renderer may keep calling its clock after
    // the ManualClock object is gone.
    SpectrogramRenderer::Clock function() const {
        return [seconds = seconds] { return *seconds; };
    }
    // Const although it moves the time: it writes through the pointer and leaves the pointer
    // itself alone, so helpers can take the clock by const reference and still set it.
    void set(double value) const { *seconds = value; }
};

// Column c, bin b holds a level that rises with the bin and, more slowly, with the column, so any flipped or
// shifted axis shows as a large colour difference.
float gradientLevel(int64_t column, int64_t columns, int64_t bin, int64_t bins) {
    // A single bin or column has no span to divide by, so it takes the middle, 0.5, instead of
    // dividing by zero.
    const double binPart = bins > 1 ? double(bin) / double(bins - 1) : 0.5;
    const double columnPart = columns > 1 ? double(column) / double(columns - 1) : 0.5;
    // The first column's lowest bin gets -115 and the last column's highest bin -115 + 70 + 40 =
    // -5. With one column the second term is fixed at 20, so the bins run from -95 to -25.
    return float(-115.0 + 70.0 * binPart + 40.0 * columnPart);
}

// Builds a store whose first `filled` columns hold the gradient and whose remaining columns have
// not arrived yet. The gradient is spread over all `columns`, not over the filled ones, so a
// partly filled store agrees with a full one wherever both have data. `offset` shifts each level,
// which lets a test tell a detail or a later run from the store it replaces.
std::shared_ptr<SpectrogramStore> makeStore(int64_t generation, int64_t columns, int64_t bins, int64_t filled,
                                            double sampleRate = 44100.0, float offset = 0.0f) {
    auto store =
        std::make_shared<SpectrogramStore>(generation, SpectrogramLayout{columns, bins, sampleRate, 10.0});
    // With nothing filled no chunk is applied at all, so the store keeps its layout and has no
    // columns.
    if (filled > 0) {
        // The chunk starts at column 0 and its values go in column by column, with a column's bins
        // next to each other: column c, bin b ends up at index c * bins + b. Swapping the two
        // loops would transpose the picture.
        SpectrogramChunk chunk{0, filled, {}};
        for (int64_t c = 0; c < filled; ++c)
            for (int64_t b = 0; b < bins; ++b)
                chunk.values.push_back(gradientLevel(c, columns, b, bins) + offset);
        store->apply(chunk);
    }
    return store;
}

// Leaves the viewport, scale, level range and detail at their defaults, so a test states just the
// fields it is about.
SpectrogramRenderState stateWith(std::shared_ptr<const SpectrogramStore> store,
                                 SpectrogramPalette palette = SpectrogramPalette::spectrum) {
    SpectrogramRenderState state;
    state.store = std::move(store);
    state.palette = palette;
    return state;
}

// Takes the state by value, so the caller's state keeps its old palette while the copy differs
// from it in nothing else. The store pointer is copied, not the store.
SpectrogramRenderState withPalette(SpectrogramRenderState state, SpectrogramPalette palette) {
    state.palette = palette;
    return state;
}

} // namespace

// The data-driven tests pass these types through QTest columns, which carry their values by meta
// type. The macro has to be used at global scope, which is why the declarations stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(SpectrogramRenderer::Parameters)
Q_DECLARE_METATYPE(std::vector<SpectrogramRenderer::Strip>)
Q_DECLARE_METATYPE(SpectrogramRenderState)
Q_DECLARE_METATYPE(std::function<void(SpectrogramRenderState&, SpectrogramStore&, int&)>)

class SpectrogramRendererTests : public QObject {
    Q_OBJECT

  public:
    // QTEST_MAIN calls this before it constructs the application and the test object. The default
    // format therefore already applies when the `context_` member is constructed, and the context
    // asks for 3.3 core with 8 alpha bits. It is public because the macro's code calls it from
    // outside the class.
    static void initMain() {
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setAlphaBufferSize(8);
        QSurfaceFormat::setDefaultFormat(format);
    }

  private:
    // Declared before the context, so it is destroyed after it: members go in reverse order, and
    // the context may still be current on this surface when the test object ends.
    QOffscreenSurface surface_;
    QOpenGLContext context_;
    // Null until initTestCase has run. It gives the tests their own access to GL for reading
    // textures and limits, separate from the renderer under test.
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;

    std::unique_ptr<SpectrogramRenderer> makeRenderer(const ManualClock& clock,
                                                      std::shared_ptr<LogSink> sink = {}) {
        // Creation reports failure by returning null. This helper returns a value, and QVERIFY
        // leaves a function with a plain `return`, so the failure ends the run through qFatal
        // instead.
        auto renderer = SpectrogramRenderer::create({.clock = clock.function(), .logSink = std::move(sink)});
        if (!renderer)
            qFatal("the renderer could not be created in a 3.3 core context");
        return renderer;
    }

    // A renderer whose first state is `state` and which started fading to `palette` at `start`.
    std::unique_ptr<SpectrogramRenderer> fadingRenderer(const ManualClock& clock,
                                                        const SpectrogramRenderState& state,
                                                        SpectrogramPalette palette, double start) {
        // The clock is wound back just for the second apply and then restored. Called at 110.15
        // with a start of 110.0, it gives a renderer that has drawn nothing yet but is already
        // 0.15 s into its fade. `palette` must differ from the one in `state`, or there is no
        // change to fade.
        const double now = *clock.seconds;
        auto renderer = makeRenderer(clock);
        renderer->apply(state);
        clock.set(start);
        renderer->apply(withPalette(state, palette));
        clock.set(now);
        return renderer;
    }

    // Texel rows of an R32F texture.
    std::vector<float> readTexture(GLuint texture, int64_t width, int64_t height) {
        // glGetTexImage writes the whole level whatever size is passed here, so width and height
        // must be the texture's real size. The spectrogram lies in the texture with bins along a
        // row and one row per column, so callers pass the bin count as width and the column count
        // as height.
        std::vector<float> texels(size_t(width * height));
        gl_->glBindTexture(GL_TEXTURE_2D, texture);
        // A row of 32-bit floats is a multiple of 4 bytes at any width, so this alignment adds no
        // padding between rows. Setting it here makes the result independent of what earlier GL
        // calls left behind.
        gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl_->glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, texels.data());
        gl_->glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }

    // Expects a texture of 256 texels and returns 1024 bytes, with entry i starting at byte i * 4
    // in the order red, green, blue, alpha.
    std::vector<uint8_t> readPalette(GLuint texture) {
        std::vector<uint8_t> texels(256 * 4);
        gl_->glBindTexture(GL_TEXTURE_2D, texture);
        gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl_->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        gl_->glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }

    // Draws one frame into an offscreen framebuffer over opaque black and returns it top row first.
    QImage drawFrame(SpectrogramRenderer& renderer, int width, int height) {
        // The renderer draws into whatever framebuffer is bound, so this one must be bound before
        // draw() and still exist when the image is read back. The framebuffer lives for one frame,
        // which lets each call pick its own size.
        QOpenGLFramebufferObject framebuffer(width, height);
        framebuffer.bind();
        renderer.draw(width, height);
        QImage image = framebuffer.toImage(true); // premultiplied, top row first
        framebuffer.release();
        // In a premultiplied image the channels are already scaled by alpha, and black adds
        // nothing to them. Compositing over black thus comes down to copying red, green and blue
        // and making the pixel opaque.
        QImage onBlack(image.size(), QImage::Format_ARGB32);
        onBlack.fill(Qt::black);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                onBlack.setPixel(x, y, qRgb(qRed(p), qGreen(p), qBlue(p))); // premultiplied over black
            }
        // Kept because the returned image has lost its alpha, which the tests for faint, clear and
        // framed pixels need.
        rawAlpha_ = image;
        return onBlack;
    }
    // The last frame as it was read back, alpha included. The next drawFrame replaces it, so a
    // test that compares two frames copies the first one before drawing the second.
    QImage rawAlpha_;

  private slots:
    // QTest runs this before the first test, and a failure or skip here keeps the tests from
    // running. The context made current here stays current for the tests that follow, since
    // neither the helpers nor most tests bind it again.
    void initTestCase() {
        QVERIFY(context_.create());
        // The surface takes the format the context really got, which may differ from the one
        // requested, so that the two are compatible in makeCurrent.
        surface_.setFormat(context_.format());
        surface_.create();
        QVERIFY(context_.makeCurrent(&surface_));
        // create() can succeed with an older version than the one asked for. The pairs compare
        // major first, then minor: 3.2 is refused, 3.3 and 4.1 pass. The check comes before the
        // function lookup, which has nothing to return for a context that is too old.
        if (context_.format().version() < qMakePair(3, 3))
            QSKIP("no OpenGL 3.3 context on this display");
        gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(&context_);
        QVERIFY(gl_ != nullptr);
        QVERIFY(gl_->initializeOpenGLFunctions());
    }

    // A compared file's picture placed on shared axes: the viewport's windows become windows of the store's
    // own span and band; a difference uses its own palette texture, leaving the palettes alone.
    void placedStoreMapsTheSharedAxesOntoItsOwn() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        SpectrogramRenderState state = stateWith(makeStore(1, 8, 4, 8, 22050.0), SpectrogramPalette::magma);
        // The store covers 0.25 to 0.75 of the shared time axis and the lower half of the shared
        // band. A position t on the axis is (t - 0.25) / 0.5 in the store, so the view's 0 and 0.5
        // become -0.5 and 0.5. Frequencies are divided by 0.5, so the full band becomes 0 to 2.
        // Values outside 0 to 1 are legitimate and mean the view reaches past the store.
        state.timeSpan = {0.25, 0.75};
        state.bandFraction = 0.5;
        state.viewport.timeStart = 0.0;
        state.viewport.timeEnd = 0.5;
        renderer->apply(state);
        SpectrogramRenderer::Parameters parameters = renderer->parameters();
        QCOMPARE(parameters.timeWindow[0], -0.5f);
        QCOMPARE(parameters.timeWindow[1], 0.5f);
        QCOMPARE(parameters.frequencyWindow[0], 0.0f);
        QCOMPARE(parameters.frequencyWindow[1], 2.0f);

        // Logarithmic: the axis's top (twice the store's Nyquist frequency) lands one octave above the store's.
        state.scale = FrequencyScale::logarithmic;
        renderer->apply(state);
        parameters = renderer->parameters();
        // Both floors stand for 20 Hz, each as a fraction of its own Nyquist frequency. On the
        // store's scale, position p is the fraction storeFloor^(1 - p): 0 gives the floor, 1 gives
        // Nyquist, and a position above 1 lies beyond it. A fraction of 2, one octave up, needs p
        // of about 1.11, because ln 2 / ln 551.25 is about 0.11.
        const double storeFloor = 20.0 / 11025.0, axisFloor = 20.0 / 22050.0;
        const auto storeFraction = [&](double position) { return std::pow(storeFloor, 1.0 - position); };
        QVERIFY(std::abs(storeFraction(parameters.frequencyWindow[1]) - 2.0) < 1e-4);
        // The axis's bottom, 20 Hz on its own scale, is 20 Hz on the store's too.
        QVERIFY(std::abs(storeFraction(parameters.frequencyWindow[0]) * 11025.0 - axisFloor * 22050.0) < 1e-3);

        state.isDifference = true;
        const GLuint paletteBefore = renderer->paletteBTextureName();
        renderer->apply(state);
        QCOMPARE(renderer->paletteBTextureName(), paletteBefore);
        QVERIFY(!renderer->transitionStart());
    }

    void firstStateMakesBothPaletteTexturesFromOnePaletteAndPauses() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        // A renderer without a state has nothing to animate, so it must not ask for frames.
        QVERIFY(renderer->isPaused()); // no state yet

        renderer->apply(stateWith(makeStore(1, 4, 4, 4), SpectrogramPalette::magma));
        // There is no earlier palette to fade from, so both slots name the same texture and the
        // mix stays at 0 instead of starting a transition.
        QCOMPARE(renderer->paletteATextureName(), renderer->paletteBTextureName());
        QVERIFY(renderer->paletteATextureName() != 0);
        QCOMPARE(renderer->paletteBPalette(), std::optional(SpectrogramPalette::magma));
        QVERIFY(!renderer->transitionStart());
        QVERIFY(renderer->isPaused());
        QCOMPARE(renderer->parameters().paletteMix, 0.0f);
        // The texture holds the 256-entry table: integer part of channel × 255, alpha 255.
        const std::vector<uint8_t> texels = readPalette(renderer->paletteBTextureName());
        const std::vector<RGBAColor> table = lookupTable(SpectrogramPalette::magma, 256);
        // The first and last entries would show a table that is shifted or cut short, and entry
        // 100, at byte 400, one that is wrong in between. The expected bytes are truncated, not
        // rounded: a channel of 0.5 gives 127, not 128.
        for (size_t i : {size_t(0), size_t(100), size_t(255)}) {
            QCOMPARE(int(texels[i * 4 + 0]), int(table[i][0] * 255.0f));
            QCOMPARE(int(texels[i * 4 + 1]), int(table[i][1] * 255.0f));
            QCOMPARE(int(texels[i * 4 + 2]), int(table[i][2] * 255.0f));
            QCOMPARE(int(texels[i * 4 + 3]), 255);
        }

        // The palette is the same as before, so no fade starts. What keeps the renderer running
        // here is the analysis flag alone.
        auto analysing = stateWith(makeStore(2, 4, 4, 1), SpectrogramPalette::magma);
        analysing.isAnalyzing = true;
        renderer->apply(analysing);
        QVERIFY(!renderer->isPaused());
        QCOMPARE(renderer->parameters().isAnalyzing, 1.0f);
    }

    void paletteChangeFadesForCrossFadeDurationThenPauses() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        auto store = makeStore(1, 4, 4, 4);
        renderer->apply(stateWith(store, SpectrogramPalette::spectrum));
        clock.set(110.0);
        renderer->apply(stateWith(store, SpectrogramPalette::glacier));
        QVERIFY(!renderer->isPaused());
        QCOMPARE(renderer->paletteAPalette(), std::optional(SpectrogramPalette::spectrum));
        QCOMPARE(renderer->paletteBPalette(), std::optional(SpectrogramPalette::glacier));

        // The fade started at 110.0 and lasts 0.45 s, so 0.225 s later the mix is exactly one
        // half.
        clock.set(110.225);
        QVERIFY(qAbs(renderer->parameters().paletteMix - 0.5f) < 1e-4f);
        drawFrame(*renderer, 4, 4);
        QVERIFY(!renderer->isPaused()); // halfway: still running

        // At 0.46 s the fade is over and the mix is held at 1 instead of going above it. The
        // settled state is checked after a draw at this time: then both slots name the new
        // palette's texture, so the mix can drop back to 0 without a visible jump.
        clock.set(110.46);
        QCOMPARE(renderer->parameters().paletteMix, 1.0f);
        drawFrame(*renderer, 4, 4);
        QVERIFY(renderer->isPaused());
        QVERIFY(!renderer->transitionStart());
        QCOMPARE(renderer->paletteATextureName(), renderer->paletteBTextureName());
        QCOMPARE(renderer->parameters().paletteMix, 0.0f);

        // The same palette again changes nothing.
        renderer->apply(stateWith(store, SpectrogramPalette::glacier));
        QVERIFY(renderer->isPaused());
    }

    void secondChangeDuringFadeStartsFromFirstTarget() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        auto store = makeStore(1, 4, 4, 4);
        renderer->apply(stateWith(store, SpectrogramPalette::spectrum));
        clock.set(200.0);
        renderer->apply(stateWith(store, SpectrogramPalette::magma));
        // The first fade is 0.2 s old, a mix of about 0.44, when the third palette arrives. The
        // new fade does not start from that blend: it starts from magma in full, takes over
        // magma's existing texture as its source and counts its time from 200.2.
        clock.set(200.2);
        const GLuint magmaTexture = renderer->paletteBTextureName();
        renderer->apply(stateWith(store, SpectrogramPalette::mono));
        QCOMPARE(renderer->paletteAPalette(), std::optional(SpectrogramPalette::magma));
        QCOMPARE(renderer->paletteATextureName(), magmaTexture);
        QCOMPARE(renderer->paletteBPalette(), std::optional(SpectrogramPalette::mono));
        QCOMPARE(renderer->transitionStart(), std::optional(200.2));
        // The mix is measured from the restart: 0.3 / 0.45 is about 0.67. Counted from 200.0 it
        // would already have reached 1.
        clock.set(200.5); // 0.3 s into the restarted fade
        QVERIFY(qAbs(renderer->parameters().paletteMix - 0.3f / 0.45f) < 1e-4f);
        drawFrame(*renderer, 2, 2);
        QVERIFY(!renderer->isPaused());
    }

    void analysingViewKeepsRunningAfterFadeEnds() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        auto state = stateWith(makeStore(1, 8, 4, 2), SpectrogramPalette::spectrum);
        state.isAnalyzing = true;
        renderer->apply(state);
        state.palette = SpectrogramPalette::sox;
        renderer->apply(state);
        // One second is well past the 0.45 s fade, so the next draw ends the transition. The
        // renderer must still keep running, because the columns not analysed yet go on moving.
        clock.set(*clock.seconds + 1.0);
        drawFrame(*renderer, 2, 2);
        QVERIFY(!renderer->transitionStart());
        QVERIFY(!renderer->isPaused());
    }

    void uploadsAppendOnlyNewRows() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        const int64_t bins = 6, columns = 25;
        auto store = std::make_shared<SpectrogramStore>(7, SpectrogramLayout{columns, bins, 44100.0, 5.0});
        // One level per chunk, -10 here and -20 in the second, so each texture row shows which
        // upload wrote it.
        SpectrogramChunk first{0, 10, std::vector<float>(size_t(10 * bins), -10.0f)};
        store->apply(first);
        renderer->apply(stateWith(store));
        QCOMPARE(renderer->overview().uploadedColumns, int64_t(10));
        QCOMPARE(renderer->parameters().overviewFill, 10.0f / 25.0f);
        const GLuint texture = renderer->overviewTextureName();

        // Rewrite columns 0…24: only 10…24 may reach the texture, since 0…9 were uploaded already.
        SpectrogramChunk second{0, 25, std::vector<float>(size_t(25 * bins), -20.0f)};
        store->apply(second);
        renderer->updateTextures(); // the per-frame update, without a new state
        QCOMPARE(renderer->overviewTextureName(), texture);
        QCOMPARE(renderer->overview().uploadedColumns, int64_t(25));
        QCOMPARE(renderer->parameters().overviewFill, 1.0f);
        // Each texture row is one spectrogram column, so bin 3 of a column lies at row * bins + 3.
        // Rows 0 to 9 must still hold -10 although the second chunk covers them too: the uploaded
        // count is the point from which an upload continues, and rows before it are not sent
        // again.
        const std::vector<float> texels = readTexture(texture, bins, columns);
        for (int64_t row = 0; row < columns; ++row)
            QCOMPARE(texels[size_t(row * bins + 3)], row < 10 ? -10.0f : -20.0f);
    }

    void newGenerationRecreatesTextureAndNoStoreDropsIt() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        renderer->apply(stateWith(makeStore(1, 12, 5, 12)));
        QCOMPARE(renderer->overview().generation, int64_t(1));

        // Same layout, next run, two columns so far: the texture starts again from row 0.
        auto next = makeStore(2, 12, 5, 2, 44100.0, 30.0f);
        renderer->apply(stateWith(next));
        QCOMPARE(renderer->overview().generation, int64_t(2));
        QCOMPARE(renderer->overview().uploadedColumns, int64_t(2));
        // The second store is 30 louder than the first, so a row left over from the old run could
        // not pass for a new one. Index 5 + 4 is column 1, bin 4.
        const std::vector<float> texels = readTexture(renderer->overviewTextureName(), 5, 12);
        QCOMPARE(texels[0], next->spectrogram().value(0, 0));
        QCOMPARE(texels[5 + 4], next->spectrogram().value(1, 4));

        // Taking the store away drops the texture and sets the generation to -1, which stands for
        // no texture, so the next store starts from nothing.
        renderer->apply(stateWith(nullptr));
        QCOMPARE(renderer->overviewTextureName(), GLuint(0));
        QCOMPARE(renderer->overview().generation, int64_t(-1));
        QCOMPARE(renderer->parameters().isLogarithmic, 0.0f);
    }

    void noStoreDrawsNothingAndLeavesViewTransparent() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        // Drawing before the first apply is allowed. Nothing is checked for this frame beyond its
        // completing, and the pixels examined below come from the second draw.
        drawFrame(*renderer, 16, 8); // before any state
        auto state = stateWith(nullptr);
        state.scale = FrequencyScale::logarithmic;
        renderer->apply(state);
        drawFrame(*renderer, 16, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                QCOMPARE(rawAlpha_.pixel(x, y), qRgba(0, 0, 0, 0));
        // Without a store there is no Nyquist frequency to derive a floor from. The parameters
        // then report a linear scale, although the state asks for the logarithmic one, and a floor
        // of 0.001.
        QCOMPARE(renderer->parameters().isLogarithmic, 0.0f);
        QCOMPARE(renderer->parameters().logFloor, 0.001f);
    }

    void parametersFollowState() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        auto state = stateWith(makeStore(1, 20, 9, 5, 48000.0));
        state.viewport = {0.25, 0.75, 0.1, 0.6};
        // The range is given higher level first here, while the parameters carry the lower level
        // first.
        state.decibelRange = DecibelRange(-10.0f, -90.0f);
        state.scale = FrequencyScale::logarithmic;
        state.detailStore = makeStore(10001, 10, 9, 5, 48000.0);
        state.detailRange = std::pair(0.2, 0.8);
        renderer->apply(state);
        clock.set(*clock.seconds + 2.5);
        // The fills are shares of columns present: 5 of 20 gives 0.25 for the overview and 5 of 10
        // gives 0.5 for the detail. The floor is 20 Hz over a Nyquist frequency of 24000 Hz, and
        // the elapsed time is what the clock was moved by.
        const SpectrogramRenderer::Parameters p = renderer->parameters();
        QCOMPARE(p.timeWindow, (std::array<float, 2>{0.25f, 0.75f}));
        QCOMPARE(p.frequencyWindow, (std::array<float, 2>{0.1f, 0.6f}));
        QCOMPARE(p.levelRange, (std::array<float, 2>{-90.0f, -10.0f}));
        QCOMPARE(p.overviewFill, 0.25f);
        QCOMPARE(p.elapsed, 2.5f);
        QCOMPARE(p.fixedParameter, 0.35f);
        QCOMPARE(p.isLogarithmic, 1.0f);
        QCOMPARE(p.logFloor, float(20.0 / 24000.0));
        QCOMPARE(p.detailWindow, (std::array<float, 2>{0.2f, 0.8f}));
        QCOMPARE(p.detailFill, 0.5f);

        // A detail range without its store, or a store without a range, is no detail.
        state.detailStore = nullptr;
        renderer->apply(state);
        QCOMPARE(renderer->parameters().detailWindow, (std::array<float, 2>{0.0f, 0.0f}));
        QCOMPARE(renderer->parameters().detailFill, 0.0f);
        // A Nyquist frequency below 40 Hz puts the logarithmic floor at half of it.
        renderer->apply(stateWith(makeStore(2, 4, 4, 4, 60.0)));
        // The Nyquist frequency is 30 Hz, so 20 Hz would put the floor at 0.67. At 40 Hz, 20 / 40
        // is exactly 0.5, so the two rules meet there without a step.
        QCOMPARE(renderer->parameters().logFloor, 0.5f);
    }

    void pictureMatchesReferenceForEdgeShapes_data() {
        // The shapes where sampling most easily goes wrong: a single column or bin has no
        // neighbour to blend with, 8193 bins on 200 pixel rows put about 41 bins into each row,
        // and a one-pixel view has one centre to sample.
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("one column") << 1 << 32 << 40 << 32;
        QTest::newRow("one bin") << 30 << 1 << 30 << 12;
        QTest::newRow("16384-point transform, 8193 bins") << 6 << 8193 << 60 << 200;
        QTest::newRow("view of one pixel") << 8 << 8 << 1 << 1;
    }

    void pictureMatchesReferenceForEdgeShapes() {
        QFETCH(int, columns);
        QFETCH(int, bins);
        QFETCH(int, width);
        QFETCH(int, height);
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        const auto state = stateWith(makeStore(1, columns, bins, columns), SpectrogramPalette::mono);
        renderer->apply(state);
        QVERIFY(renderer->overviewTextureName() != 0);
        const QImage picture = drawFrame(*renderer, width, height);
        const PictureDifference difference =
            comparePictures(referencePicture(state, width, height), picture, pictureTolerance::renderer);
        // The store is complete, so each pixel must take part in the comparison. Without this
        // check a reference that skipped pixels could meet the allowance with little or nothing
        // compared.
        QCOMPARE(difference.compared, width * height);
        QVERIFY2(difference.withinAllowance(), qPrintable(QString("%1 of %2 pixels differ, largest %3")
                                                              .arg(difference.differing)
                                                              .arg(difference.compared)
                                                              .arg(difference.largest)));
    }

    // Each pixel column is drawn by the program made for what it shows; a column whose centre lies on a
    // boundary gets the complete rule.
    void stripsGiveEachColumnItsPart_data() {
        using P = SpectrogramRenderer::Part;
        using Strips = std::vector<SpectrogramRenderer::Strip>;
        // The expected strips are for a view 100 pixels wide. What counts is the centre of a pixel
        // column, (x + 0.5) / 100 of the time window, so a boundary at 0.5 falls between columns
        // 49 and 50 and no column needs the complete rule.
        QTest::addColumn<SpectrogramRenderer::Parameters>("parameters");
        QTest::addColumn<Strips>("expected");
        SpectrogramRenderer::Parameters whole;
        whole.overviewFill = 1.0f;
        QTest::newRow("analysed overview") << whole << Strips{{0, 100, P::overview}};
        SpectrogramRenderer::Parameters half = whole;
        half.overviewFill = 0.5f;
        QTest::newRow("half analysed") << half << Strips{{0, 50, P::overview}, {50, 50, P::pending}};
        SpectrogramRenderer::Parameters onCentre = whole;
        onCentre.overviewFill = 0.505f; // the centre of column 50
        QTest::newRow("edge on a pixel centre")
            << onCentre << Strips{{0, 50, P::overview}, {50, 1, P::any}, {51, 49, P::pending}};
        SpectrogramRenderer::Parameters detail = whole;
        // The detail covers 0.2 to 0.4 of the time, pixel columns 20 to 39, and takes precedence
        // over the overview, which is complete there as well.
        detail.detailWindow = {0.2f, 0.4f};
        detail.detailFill = 1.0f;
        QTest::newRow("detail") << detail
                                << Strips{{0, 20, P::overview}, {20, 20, P::detail}, {40, 60, P::overview}};
        SpectrogramRenderer::Parameters partDetail = detail;
        // Half of the detail reaches 0.2 + 0.5 * 0.2 = 0.3, so it is drawn in columns 20 to 29.
        // Columns 30 to 39 lie in the detail window but have no detail yet. They fall back to the
        // overview, which goes on to column 79.
        partDetail.detailFill = 0.5f;
        partDetail.overviewFill = 0.8f;
        QTest::newRow("detail half analysed, overview to 0.8")
            << partDetail
            << Strips{{0, 20, P::overview}, {20, 10, P::detail}, {30, 50, P::overview}, {80, 20, P::pending}};
        SpectrogramRenderer::Parameters zoomed = half;
        // The window is a tenth of the time wide and the analysed edge sits at (0.5 - 0.45) / 0.1,
        // again the middle of the view. Strips are thus placed by the window, not by the whole
        // duration.
        zoomed.timeWindow = {0.45f, 0.55f};
        QTest::newRow("zoomed on the edge") << zoomed << Strips{{0, 50, P::overview}, {50, 50, P::pending}};
        // A compared file that starts a third of the way along the shared axis: nothing before it.
        SpectrogramRenderer::Parameters late = whole;
        // Time 0 lies at 0.5 / 1.5 of the view, pixel 33.3. Column 32 has its centre at about
        // -0.013, before the store begins, and column 33 at about 0.003, inside it. Time before
        // the store counts as pending, like time not analysed yet.
        late.timeWindow = {-0.5f, 1.0f};
        QTest::newRow("store starting later on the axis")
            << late << Strips{{0, 33, P::pending}, {33, 67, P::overview}};
    }

    void stripsGiveEachColumnItsPart() {
        QFETCH(SpectrogramRenderer::Parameters, parameters);
        QFETCH(std::vector<SpectrogramRenderer::Strip>, expected);
        const std::vector<SpectrogramRenderer::Strip> strips = SpectrogramRenderer::strips(parameters, 100);
        // Checked before the loop, which indexes both lists by the same i. A mismatch leaves the
        // test here, so the loop cannot run past the end of the shorter list.
        QCOMPARE(strips.size(), expected.size());
        for (size_t i = 0; i < strips.size(); ++i) {
            QCOMPARE(strips[i].x, expected[i].x);
            QCOMPARE(strips[i].width, expected[i].width);
            // Part is compared as an int so that a mismatch prints its value.
            QCOMPARE(int(strips[i].part), int(expected[i].part));
        }
    }

    // A partly analysed overview with a partly analysed detail, zoomed: every part of the view at once,
    // against the CPU reference; the columns not analysed yet are faint.
    void pictureAcrossAllPartsMatchesReference_data() {
        QTest::addColumn<bool>("logarithmic");
        QTest::newRow("linear") << false;
        QTest::newRow("logarithmic") << true;
    }

    void pictureAcrossAllPartsMatchesReference() {
        QFETCH(bool, logarithmic);
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        auto state = stateWith(makeStore(1, 300, 64, 200), SpectrogramPalette::magma);
        // 25 of 40 columns fill the detail up to 0.3 + 0.2 * 0.625 = 0.425, and from there to 0.5
        // the overview shows through. The offset of 20 makes the detail brighter than the
        // overview, so drawing the wrong one of the two shows up in the comparison.
        state.detailStore = makeStore(10001, 40, 64, 25, 44100.0, 20.0f);
        state.detailRange = std::pair(0.3, 0.5);
        state.viewport = {0.1, 0.9, 0.05, 0.95};
        state.scale = logarithmic ? FrequencyScale::logarithmic : FrequencyScale::linear;
        renderer->apply(state);
        const int width = 240, height = 64;
        const QImage picture = drawFrame(*renderer, width, height);
        // The comparison counts analysed pixels and leaves the faint ones out. About 170 of the
        // 240 pixel columns are analysed, and the check below allows one column's worth of pixels,
        // 64, either way for the rounding at the edge.
        const PictureDifference difference =
            comparePictures(referencePicture(state, width, height), picture, pictureTolerance::renderer);
        // Analysed: the overview up to 2/3 of the duration, which is 0.1 … 0.667 of the 0.1 … 0.9 view.
        QVERIFY(std::abs(difference.compared - int(width * (2.0 / 3.0 - 0.1) / 0.8) * height) <= height);
        QVERIFY2(difference.withinAllowance(), qPrintable(QString("%1 of %2 pixels differ, largest %3")
                                                              .arg(difference.differing)
                                                              .arg(difference.compared)
                                                              .arg(difference.largest)));
        // Pixel column 235 shows time 0.885, well past the analysed 0.667. Its alpha is 0.35 of
        // 255 with the fraction cut after adding one half, which is 89, at the top, middle and
        // bottom alike.
        for (int y : {0, height / 2, height - 1})
            QCOMPARE(qAlpha(rawAlpha_.pixel(width - 5, y)), int(0.35 * 255 + 0.5));
    }

    // The analysed parts have a program per frequency scale: one renderer switching the scale back and forth
    // draws each scale's picture, for the overview and the detail.
    void switchingScaleDrawsEachScalesPicture() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        auto state = stateWith(makeStore(1, 120, 64, 120), SpectrogramPalette::magma);
        state.detailStore = makeStore(10001, 40, 64, 40, 44100.0, 20.0f);
        state.detailRange = std::pair(0.3, 0.5);
        const int width = 120, height = 64;
        // Linear comes twice, so that going back to a scale already used is covered too. A program
        // or setting left over from the logarithmic frame would spoil the third picture.
        for (FrequencyScale scale :
             {FrequencyScale::linear, FrequencyScale::logarithmic, FrequencyScale::linear}) {
            state.scale = scale;
            renderer->apply(state);
            const PictureDifference difference =
                comparePictures(referencePicture(state, width, height), drawFrame(*renderer, width, height),
                                pictureTolerance::renderer);
            QCOMPARE(difference.compared, width * height);
            QVERIFY2(difference.withinAllowance(), qPrintable(QString("%1 of %2 pixels differ, largest %3")
                                                                  .arg(difference.differing)
                                                                  .arg(difference.compared)
                                                                  .arg(difference.largest)));
        }
    }

    // Half-way through a cross-fade each pixel is half of each palette's colour.
    void crossFadeMidpointMixesBothPictures() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        auto store = makeStore(1, 48, 32, 48);
        renderer->apply(stateWith(store, SpectrogramPalette::spectrum));
        clock.set(110.0);
        renderer->apply(stateWith(store, SpectrogramPalette::glacier));
        clock.set(110.225);
        const QImage picture = drawFrame(*renderer, 48, 32);
        // The reference has no notion of a fade, so each palette's settled picture is made on its
        // own and the two are averaged here.
        const QImage from = referencePicture(stateWith(store, SpectrogramPalette::spectrum), 48, 32);
        const QImage to = referencePicture(stateWith(store, SpectrogramPalette::glacier), 48, 32);
        QImage expected(48, 32, QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) {
                const QRgb a = from.pixel(x, y), b = to.pixel(x, y);
                // The integer division drops at most half a step per channel, which the
                // comparison's tolerance has to absorb.
                expected.setPixel(
                    x, y,
                    qRgb((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2));
            }
        const PictureDifference difference = comparePictures(expected, picture, pictureTolerance::renderer);
        QCOMPARE(difference.compared, 48 * 32);
        QVERIFY2(difference.withinAllowance(), qPrintable(QString("%1 of %2 pixels differ, largest %3")
                                                              .arg(difference.differing)
                                                              .arg(difference.compared)
                                                              .arg(difference.largest)));
        // The two palettes differ enough that a picture of either one alone would fail.
        QVERIFY(!comparePictures(from, picture, pictureTolerance::renderer).withinAllowance());
        QVERIFY(!comparePictures(to, picture, pictureTolerance::renderer).withinAllowance());
    }

    // A settled picture leaves its palette entries behind; the cross-fade's frames drawn from them equal,
    // pixel for pixel, the frames a renderer without them draws from the magnitudes: analysed, faint and
    // clear pixels, on either scale, in a difference.
    void crossFadeFromEntryCacheEqualsDirectFrame_data() {
        QTest::addColumn<SpectrogramRenderState>("state");
        auto whole = stateWith(makeStore(1, 64, 48, 64));
        QTest::newRow("analysed, linear") << whole;
        auto parts = stateWith(makeStore(1, 90, 48, 60));
        parts.detailStore = makeStore(10001, 30, 48, 20, 44100.0, 20.0f);
        parts.detailRange = std::pair(0.2, 0.4);
        parts.viewport = {0.1, 0.9, 0.05, 0.95};
        parts.scale = FrequencyScale::logarithmic;
        QTest::newRow("detail and columns not analysed, logarithmic") << parts;
        // This store covers half of the shared time axis and half of the band, so much of the view
        // lies outside it. That brings the clear pixels into the comparison.
        auto placed = stateWith(makeStore(1, 64, 48, 64, 22050.0));
        placed.timeSpan = {0.25, 0.75};
        placed.bandFraction = 0.5;
        QTest::newRow("placed on shared axes") << placed;
        auto difference = whole;
        difference.isDifference = true;
        QTest::newRow("difference") << difference;
    }

    void crossFadeFromEntryCacheEqualsDirectFrame() {
        QFETCH(SpectrogramRenderState, state);
        const int width = 72, height = 40;
        ManualClock clock;
        auto cached = makeRenderer(clock);
        // The row's state may carry any palette. Starting from a fixed one makes sure that glacier
        // is a change and starts a fade.
        state.palette = SpectrogramPalette::spectrum;
        cached->apply(state);
        // The settled frame is drawn from the magnitudes and leaves the entries that later frames
        // reuse, so it must not count as drawn from them itself.
        drawFrame(*cached, width, height);
        QVERIFY(!cached->drewFromEntryCache());
        clock.set(110.0);
        cached->apply(withPalette(state, SpectrogramPalette::glacier));
        // The mixes are one third and two thirds, and the last time lies past the end of the fade.
        // The entries do not depend on the palette, so they serve the settled frame in the new
        // palette as well.
        for (double time : {110.15, 110.3, 111.0}) { // into the fade, later, after it
            clock.set(time);
            drawFrame(*cached, width, height);
            QVERIFY(cached->drewFromEntryCache());
            // A copy, because the direct renderer's drawFrame replaces `rawAlpha_` a few lines
            // further on.
            const QImage fromEntries = rawAlpha_;
            // A renderer at the same point of the same fade, drawing its first frame.
            auto direct = fadingRenderer(clock, state, SpectrogramPalette::glacier, 110.0);
            drawFrame(*direct, width, height);
            QVERIFY(!direct->drewFromEntryCache());
            QCOMPARE(fromEntries, rawAlpha_);
        }
    }

    // Whatever changes the picture, and not only its palette, draws it anew in the middle of a cross-fade:
    // the frame equals that of a renderer that never saw the old picture. An analysis that runs never draws
    // from the entries, since its columns not analysed yet move.
    void changedPictureIsNotDrawnFromStaleEntries_data() {
        using Change = std::function<void(SpectrogramRenderState&, SpectrogramStore&, int&)>;
        QTest::addColumn<Change>("change");
        // True where the change sits in the state and has to be applied. False where it reaches
        // the renderer another way: columns added to a store it already holds, or a different size
        // passed to draw().
        QTest::addColumn<bool>("newState");
        QTest::newRow("view window") << Change([](auto& state, auto&, int&) {
            state.viewport = {0.2, 0.7, 0.0, 1.0};
        }) << true;
        QTest::newRow("frequency zoom") << Change([](auto& state, auto&, int&) {
            state.viewport = {0.0, 1.0, 0.3, 0.6};
        }) << true;
        QTest::newRow("scale") << Change([](auto& state, auto&, int&) {
            state.scale = FrequencyScale::logarithmic;
        }) << true;
        QTest::newRow("level range") << Change([](auto& state, auto&, int&) {
            state.decibelRange = DecibelRange(-30.0f, -80.0f);
        }) << true;
        QTest::newRow("other store") << Change([](auto& state, auto&, int&) {
            state.store = makeStore(2, 80, 48, 80, 44100.0, 15.0f);
        }) << true;
        QTest::newRow("columns arriving without a new state")
            << Change([](auto&, SpectrogramStore& store, int&) {
                   SpectrogramChunk chunk{60, 20, std::vector<float>(size_t(20 * 48), -20.0f)};
                   store.apply(chunk);
               })
            << false;
        // The state and the store stay the same, but entries made for 80 pixel columns do not fit
        // a view of 64.
        QTest::newRow("size") << Change([](auto&, auto&, int& width) { width = 64; }) << false;
        QTest::newRow("analysis running")
            << Change([](auto& state, auto&, int&) { state.isAnalyzing = true; }) << true;
    }

    void changedPictureIsNotDrawnFromStaleEntries() {
        using Change = std::function<void(SpectrogramRenderState&, SpectrogramStore&, int&)>;
        QFETCH(Change, change);
        QFETCH(bool, newState);
        int width = 80;
        const int height = 48;
        ManualClock clock;
        // Kept as a pointer to a non-const store beside the state, which holds it as const, so
        // that a change can add columns behind the renderer's back. 60 of the 80 columns are
        // filled, which leaves room for the 20 that arrive later.
        auto store = makeStore(1, 80, 48, 60);
        auto state = stateWith(store, SpectrogramPalette::spectrum);
        auto renderer = makeRenderer(clock);
        auto fresh = makeRenderer(clock); // made at the same time: the same clock for the moving columns
        renderer->apply(state);
        drawFrame(*renderer, width, height);
        clock.set(110.0);
        state.palette = SpectrogramPalette::magma;
        renderer->apply(state);
        clock.set(110.1);
        drawFrame(*renderer, width, height);
        // Shows that the entries were in use just before the change. Without it, the later check
        // that they are not used could pass because they never were.
        QVERIFY(renderer->drewFromEntryCache());

        change(state, *store, width);
        if (newState)
            renderer->apply(state);
        else
            renderer->updateTextures();
        clock.set(110.2);
        drawFrame(*renderer, width, height);
        QVERIFY(!renderer->drewFromEntryCache());
        const QImage changed = rawAlpha_;

        // The first palette is applied, the clock goes back to 110.0 for the second, and then
        // forward to 110.2, so both renderers are 0.2 s into the same fade. fadingRenderer would
        // not do here: it makes its renderer at the current time, while the moving columns depend
        // on time counted from an earlier moment.
        fresh->apply(withPalette(state, SpectrogramPalette::spectrum));
        clock.set(110.0);
        fresh->apply(state);
        clock.set(110.2);
        drawFrame(*fresh, width, height);
        QCOMPARE(changed, rawAlpha_);
        // The changed picture's own entries serve the next frame, unless an analysis runs.
        clock.set(110.3);
        drawFrame(*renderer, width, height);
        // The frame just drawn replaced the stale entries with its own. With an analysis running
        // they stay unused, because the faint columns look different in each frame.
        QCOMPARE(renderer->drewFromEntryCache(), !state.isAnalyzing);
    }

    void unanalysedRowsAreFaintAndOpaqueRowsAreNot() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        auto state = stateWith(makeStore(1, 10, 4, 5), SpectrogramPalette::mono);
        renderer->apply(state);
        // Ten columns on ten pixels put one column on each pixel, so the change from opaque to an
        // alpha of 89 comes exactly at x = 5.
        drawFrame(*renderer, 10, 4);
        for (int x = 0; x < 10; ++x)
            QCOMPARE(qAlpha(rawAlpha_.pixel(x, 2)), x < 5 ? 255 : int(0.35 * 255 + 0.5));
    }

    // The frame drawn into the picture: the backing under the columns not analysed yet only, the corners
    // rounded, everything else exactly the unframed picture.
    void frameBacksSeeThroughColumnsAndRoundsCorners() {
        ManualClock clock;
        const int width = 60, height = 32;
        const auto state = stateWith(makeStore(1, 60, 16, 30), SpectrogramPalette::magma);
        auto plain = makeRenderer(clock);
        plain->apply(state);
        drawFrame(*plain, width, height);
        const QImage unframed = rawAlpha_;

        auto framed = makeRenderer(clock);
        framed->setFrame({.cornerRadius = 6.0f, .backingAlpha = 0.55f});
        framed->apply(state);
        drawFrame(*framed, width, height);
        const QImage& picture = rawAlpha_;

        // One pixel wider than the radius of 6, so the soft edge of the arc falls inside these
        // squares and the pixels outside them can be compared exactly.
        const auto inCornerSquare = [&](int x, int y) {
            return (x < 7 || x >= width - 7) && (y < 7 || y >= height - 7);
        };
        // The faint picture lies over a black backing: 0.35 + 0.65 * 0.55 = 0.7075, which is 180
        // of 255.
        const int seeThroughAlpha = int(std::lround((0.35 + 0.65 * 0.55) * 255));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (inCornerSquare(x, y))
                    continue;
                // The colours must match in the see-through columns too, since a black backing
                // raises alpha and adds nothing to premultiplied channels. Analysis ends at x =
                // 30, so alpha is left unchecked for the three columns around that edge.
                const QRgb was = unframed.pixel(x, y), is = picture.pixel(x, y);
                QCOMPARE(qRed(is), qRed(was));
                QCOMPARE(qGreen(is), qGreen(was));
                QCOMPARE(qBlue(is), qBlue(was));
                if (x < 29) // analysed: opaque and untouched
                    QCOMPARE(qAlpha(is), 255);
                else if (x > 31) // not analysed yet: over the backing
                    QVERIFY2(std::abs(qAlpha(is) - seeThroughAlpha) <= 1, qPrintable(QString::number(qAlpha(is))));
            }
        // Each corner: nothing at its tip, a soft edge on the arc, full inside.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width - 1, 0}, std::pair{0, height - 1},
                                   std::pair{width - 1, height - 1}}) {
            QCOMPARE(qAlpha(picture.pixel(x, y)), 0);
            // The step from the corner towards the middle, so that one set of offsets serves all
            // four corners. The pixel two across and one down has its centre about 5.7 from the
            // arc's centre, close enough to the radius of 6 to be partly covered. It is compared
            // with a pixel further in rather than with 255, because the right-hand corners lie in
            // see-through columns.
            const int inwardX = x == 0 ? 1 : -1, inwardY = y == 0 ? 1 : -1;
            const int onArc = qAlpha(picture.pixel(x + inwardX * 2, y + inwardY * 1));
            QVERIFY2(onArc > 0 && onArc < qAlpha(picture.pixel(x + inwardX * 6, y + inwardY * 6)),
                     qPrintable(QString::number(onArc)));
        }
        QCOMPARE(qAlpha(picture.pixel(6, 6)), 255);
    }

    // Without a picture the view is the backing alone; a radius larger than the view is held to half its
    // side.
    void frameWithoutPictureIsTheBacking() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        renderer->setFrame({.cornerRadius = 40.0f, .backingAlpha = 0.55f});
        // No state has been applied, so there is no picture, but the frame is still drawn. In a
        // 12-pixel view the radius of 40 becomes 6 and the backing is a disc: the middle has alpha
        // 140, that is 0.55 of 255, and the corner pixels lie outside it.
        drawFrame(*renderer, 12, 12);
        QCOMPARE(rawAlpha_.pixel(6, 6), qRgba(0, 0, 0, int(std::lround(0.55 * 255))));
        QCOMPARE(qAlpha(rawAlpha_.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(rawAlpha_.pixel(11, 11)), 0);
    }

    void brokenShaderLeavesNoRendererAndLogsOnce() {
        auto sink = std::make_shared<CapturingLogSink>();
        // Creation has to fail as a whole and return null. The test keeps its own pointer to the
        // sink, so the logged line can be read although no renderer exists. Just the start of the
        // message is compared.
        auto renderer = SpectrogramRenderer::create(
            {.logSink = sink, .fragmentSource = "#version 330 core\nvoid main() { this is not glsl }\n"});
        QVERIFY(!renderer);
        QCOMPARE(sink->lines.size(), size_t(1));
        QCOMPARE(sink->lines[0].level, LogLevel::error);
        QCOMPARE(sink->lines[0].category, std::string("Rendering"));
        QVERIFY(
            sink->lines[0].message.starts_with("No se pudo crear el pipeline: la etapa spectrogramFragment"));
    }

    // A part whose program cannot be made is drawn by the complete rule: the same picture, one error line.
    void partThatDoesNotCompileFallsBackToTheCompleteRule() {
        auto sink = std::make_shared<CapturingLogSink>();
        // The broken text is appended, which keeps the shader's own opening lines first, and is
        // compiled only where SPECTROGRAM_PART is 1. The complete rule still builds, so creation
        // succeeds and logs nothing, and the error appears once that part is needed for drawing.
        const QByteArray source = SpectrogramShaders::spectrogramFragment() +
                                  "#if SPECTROGRAM_PART == 1\nthis is not glsl\n#endif\n";
        ManualClock clock;
        auto renderer = SpectrogramRenderer::create(
            {.clock = clock.function(), .logSink = sink, .fragmentSource = source.constData()});
        QVERIFY(renderer);
        QVERIFY(sink->lines.empty());
        const auto state = stateWith(makeStore(1, 40, 16, 40), SpectrogramPalette::aurora);
        renderer->apply(state);
        // Two frames, because the failure must be remembered: trying the part's program again in
        // the second frame would log a second line.
        for (int frame = 0; frame < 2; ++frame) {
            const QImage picture = drawFrame(*renderer, 40, 16);
            QVERIFY(comparePictures(referencePicture(state, 40, 16), picture, pictureTolerance::renderer)
                        .withinAllowance());
        }
        QCOMPARE(sink->lines.size(), size_t(1));
        QVERIFY(
            sink->lines[0].message.starts_with("No se pudo crear el pipeline: la etapa spectrogramFragment"));
    }

    void noCurrentContextLeavesNoRenderer() {
        context_.doneCurrent();
        auto sink = std::make_shared<CapturingLogSink>();
        QVERIFY(!SpectrogramRenderer::create({.logSink = sink}));
        // The context is made current again before the log is examined, so a mismatch in the lines
        // below still leaves the next test with a context to draw in.
        QVERIFY(context_.makeCurrent(&surface_));
        QCOMPARE(sink->lines.size(), size_t(1));
        QVERIFY(sink->lines[0].message.starts_with("No se pudo crear el pipeline: "));
    }

    void oversizedTextureIsRefusedAndNothingDrawn() {
        ManualClock clock;
        auto renderer = makeRenderer(clock);
        GLint maximum = 0;
        gl_->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
        // One column wider than the GPU allows: a layout only, never filled, so no large allocation happens.
        auto store =
            std::make_shared<SpectrogramStore>(1, SpectrogramLayout{1, int64_t(maximum) + 1, 44100.0, 1.0});
        // Bins run along the texture's width, so it is the bin count that exceeds the limit here.
        // The renderer goes on without a texture, and the view stays transparent as if there were
        // no store.
        renderer->apply(stateWith(store));
        QCOMPARE(renderer->overviewTextureName(), GLuint(0));
        drawFrame(*renderer, 8, 8);
        QCOMPARE(rawAlpha_.pixel(3, 3), qRgba(0, 0, 0, 0));
    }
};

// Supplies main(), which calls initMain, creates the application and runs the private slots as
// tests, each `_data` slot feeding the test of the same name. The class with Q_OBJECT is defined
// in a source file, so its generated code has to be included after the class definition.
QTEST_MAIN(SpectrogramRendererTests)
#include "SpectrogramRendererTests.moc"
