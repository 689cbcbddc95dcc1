#pragma once

#include "Tonaro/Rendering/GLMagnitudeTextureUploader.h"
#include "Tonaro/Rendering/GLObject.h"
#include "Tonaro/Rendering/MagnitudeTexture.h"
#include "Tonaro/Rendering/PaletteEntryCache.h"
#include "Tonaro/Rendering/PlotFramePainter.h"
#include "Tonaro/Rendering/SpectrogramRenderState.h"
#include "TonaroDomain/Logger.h"

#include <QOpenGLExtraFunctions>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace tonaro {

// Draws the spectrogram with OpenGL 3.3 core: keeps the overview and detail magnitude textures in step with
// their stores, keeps two 256 × 1 palette textures for cross-fades and a third with the two mixed for the
// frame, and draws the view as vertical strips, each with the fragment program made for what its columns show
// (overview, detail, not analysed yet, or the complete rule next to a boundary) and, for analysed columns,
// for the frequency scale. A settled picture (no analysis running) also leaves the palette entry of each
// pixel in an entry cache; the next frames of the same picture (a cross-fade's) are drawn from those entries
// and the mixed palette alone. Every call needs the GL context the renderer was created in to be current.
class SpectrogramRenderer {
  public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    static constexpr double crossFadeDuration = 0.45; // seconds
    static constexpr float fixedParameter = 0.35f;

    // The fragment stage's parameter block, laid out as the std140 block "SpectrogramParameters".
    struct Parameters {
        std::array<float, 2> timeWindow{0.0f, 1.0f};
        std::array<float, 2> frequencyWindow{0.0f, 1.0f}; // scale positions
        std::array<float, 2> levelRange{0.0f, 0.0f};      // (lower, upper) dB
        float paletteMix = 0.0f;
        float overviewFill = 0.0f;
        float elapsed = 0.0f; // seconds since the renderer was made
        float fixedParameter = 0.0f;
        float isLogarithmic = 0.0f;
        float logFloor = 0.001f;
        float isAnalyzing = 0.0f;
        std::array<float, 2> detailWindow{0.0f, 0.0f}; // fractions of the duration
        float detailFill = 0.0f;

        friend bool operator==(const Parameters&, const Parameters&) = default;
    };

    struct Options {
        Clock clock;                      // steady_clock when empty
        std::shared_ptr<LogSink> logSink; // the standard sink when empty
        // Shader sources; the built-in stages when null.
        const char* vertexSource = nullptr;
        const char* fragmentSource = nullptr;
    };

    // Builds the program, sampler and buffers in the current context. Returns null, after one error line
    // "No se pudo crear el pipeline: …" in the "Rendering" category, when there is no usable OpenGL 3.3
    // context or a shader stage does not compile or link.
    static std::unique_ptr<SpectrogramRenderer> create(Options options);
    static std::unique_ptr<SpectrogramRenderer> create() { return create(Options{}); }
    ~SpectrogramRenderer();
    SpectrogramRenderer(const SpectrogramRenderer&) = delete;
    SpectrogramRenderer& operator=(const SpectrogramRenderer&) = delete;

    // Takes a new state: updates the textures and, when the palette changed, starts a cross-fade (restarting
    // from the running fade's target). Reads the stores: call it while nothing writes them.
    void apply(const SpectrogramRenderState& state);
    // Uploads the columns that arrived since the last update. Reads the stores, like apply.
    void updateTextures();
    // Draws one frame of `width` × `height` pixels into the bound framebuffer, writing every pixel
    // (transparent where there is no picture), then the frame set with setFrame. Ends a finished cross-fade.
    // Does not read the stores.
    void draw(int width, int height);
    // Whether the last frame was drawn from the entry cache rather than from the magnitudes.
    bool drewFromEntryCache() const { return drewFromEntryCache_; }
    // The rounded corners and the backing drawn with every frame from now on; none by default. When the
    // frame's program cannot be made, one error line is logged and frames are drawn without it.
    void setFrame(const PlotFramePainter::Frame& frame) { frame_ = frame; }

    // True when nothing moves: not analysing and no cross-fade running. A running view must be redrawn every
    // frame.
    bool isPaused() const;
    // True when the next frame of `width` pixels covers the whole view with fully analysed columns, so every
    // pixel outside the frame's rounded corners is opaque.
    bool coversView(int width) const;
    // The parameters the next frame would draw with.
    Parameters parameters() const;

    const std::optional<SpectrogramRenderState>& state() const { return state_; }
    const MagnitudeTexture& overview() const { return overview_; }
    const MagnitudeTexture& detailTexture() const { return detail_; }
    GLuint overviewTextureName() const { return overviewUploader_.texture(); }
    GLuint detailTextureName() const { return detailUploader_.texture(); }
    GLuint paletteATextureName() const { return paletteA_ ? paletteA_->name() : 0; }
    GLuint paletteBTextureName() const { return paletteB_ ? paletteB_->name() : 0; }
    // The palettes held by the two palette textures: A is faded from, B (the current palette) to.
    std::optional<SpectrogramPalette> paletteAPalette() const { return paletteAPalette_; }
    std::optional<SpectrogramPalette> paletteBPalette() const { return paletteBPalette_; }
    std::optional<SpectrogramPalette> currentPalette() const { return currentPalette_; }
    std::optional<double> transitionStart() const { return transitionStart_; }

    // The 256 × 1 RGBA8 texels of a palette: integer part of clamp(channel, 0, 1) × 255, alpha 255.
    static std::vector<uint8_t> paletteTexels(SpectrogramPalette palette);
    // The same texels of the diverging palette a difference (A − B) is drawn with.
    static std::vector<uint8_t> differencePaletteTexels();
    // The 256 × 4 channels of the palette the fragment stage reads, as fractions: each channel of `from` and
    // `to` as a fraction of 255, mixed as GLSL's mix does: from · (1 − amount) + to · amount.
    static std::vector<float> mixedPaletteTexels(const std::vector<uint8_t>& from,
                                                 const std::vector<uint8_t>& to, float amount);

    // What a strip of the view shows; each has its own fragment program. `cached` is the whole view drawn
    // from the entry cache, never a strip.
    enum class Part { any, overview, detail, pending, cached };
    // Pixel columns x … x + width − 1 drawn with one program.
    struct Strip {
        int x = 0;
        int width = 0;
        Part part = Part::any;
        friend bool operator==(const Strip&, const Strip&) = default;
    };
    // The strips covering a view `width` pixels wide, left to right. A column gets a specialised part only
    // when its pixel centre lies clearly inside that part's span; columns on a boundary, where the fragment
    // stage's single precision might decide otherwise, get `any`, the complete rule.
    static std::vector<Strip> strips(const Parameters& parameters, int width);

  private:
    // Everything the palette entries of a frame depend on: the state but its palette, the parameters but
    // the cross-fade and the clock, the view's size and what the magnitude textures hold.
    struct PictureKey {
        SpectrogramRenderState state;
        Parameters parameters;
        int width = 0;
        int height = 0;
        std::array<int64_t, 6> textures{}; // generation and uploaded columns of the overview and detail,
                                           // then their texture names
        friend bool operator==(const PictureKey&, const PictureKey&) = default;
    };

    SpectrogramRenderer(QOpenGLExtraFunctions& gl, Clock clock, Logger logger);
    PictureKey pictureKey(const Parameters& parameters, int width, int height) const;
    // Slot in programs_ of a part's program on a frequency scale.
    static size_t programSlot(Part part, bool logarithmic);
    // Draws the pixels x … x + width − 1, y … y + height − 1 from the entry cache, with the view's textures
    // and parameters bound. False, drawing nothing, when the program for it cannot be made.
    bool drawFromEntries(int x, int y, int width, int height);
    std::shared_ptr<GLObject> makePaletteTexture(SpectrogramPalette palette);
    std::shared_ptr<GLObject> makeTexture(const std::vector<uint8_t>& texels);
    void updateMixedPalette(float amount);
    // The program of a part on a frequency scale, linked on first use; the complete rule's when that one
    // cannot be made.
    GLuint program(Part part, bool logarithmic);
    double now() const { return clock_(); }
    // Clears the view to its backing (transparent without one).
    void clearToBacking();
    void paintFrame(const std::vector<PlotFramePainter::ColumnRun>& seeThrough, int width, int height);

    QOpenGLExtraFunctions& gl_;
    Clock clock_;
    Logger logger_;
    // Indexed by Part (the overview and detail on the linear scale) up to `pending`, then the overview and
    // detail on the logarithmic scale, then `cached`; made when first drawn with, except `any`.
    std::array<GLObject, 7> programs_;
    std::array<bool, 7> failedPrograms_{};
    QByteArray vertexSource_;
    QByteArray fragmentSource_;
    GLObject vertexArray_;
    GLObject parameterBuffer_;
    GLObject magnitudeSampler_;
    GLMagnitudeTextureUploader overviewUploader_;
    GLMagnitudeTextureUploader detailUploader_;
    MagnitudeTexture overview_;
    MagnitudeTexture detail_;
    std::shared_ptr<GLObject> paletteA_;
    std::shared_ptr<GLObject> paletteB_;
    std::optional<SpectrogramPalette> paletteAPalette_;
    std::optional<SpectrogramPalette> paletteBPalette_;
    std::optional<SpectrogramPalette> currentPalette_;
    std::optional<double> transitionStart_;
    GLObject mixedPalette_;
    // The difference palette, made when a difference is first drawn.
    std::shared_ptr<GLObject> differencePalette_;
    // What mixedPalette_ holds: palettes A and B and the amount.
    std::optional<std::tuple<SpectrogramPalette, SpectrogramPalette, float>> mixedPaletteKey_;
    std::optional<SpectrogramRenderState> state_;
    float logFloor_ = 0.001f;
    double startTime_ = 0.0;
    PaletteEntryCache entryCache_;
    // What the entry cache holds entries for; none while it holds none.
    std::optional<PictureKey> entryKey_;
    bool drewFromEntryCache_ = false;
    PlotFramePainter::Frame frame_;
    std::unique_ptr<PlotFramePainter> framePainter_; // made with the first frame that has something to draw
    bool framePainterFailed_ = false;
};

static_assert(sizeof(SpectrogramRenderer::Parameters) == 64);
static_assert(offsetof(SpectrogramRenderer::Parameters, paletteMix) == 24);
static_assert(offsetof(SpectrogramRenderer::Parameters, isAnalyzing) == 48);
static_assert(offsetof(SpectrogramRenderer::Parameters, detailWindow) == 52);
static_assert(offsetof(SpectrogramRenderer::Parameters, detailFill) == 60);

} // namespace tonaro
