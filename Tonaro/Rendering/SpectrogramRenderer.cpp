/*
 * Draws a spectrogram snapshot with OpenGL: magnitudes come from float textures, a parameter block
 * says which window of them to show and a palette texture gives the colours. apply() takes a new
 * snapshot, while updateTextures() only brings the textures up to date with the stores already
 * held. draw() splits the view into vertical strips by the data under them and draws each with a
 * program made for it. Once the analysis is over it also records palette entries, so later frames
 * of the same picture, such as those of a palette fade, need only look up colours. create() needs
 * a current OpenGL context, whose functions the later calls use.
 */
#include "Tonaro/Rendering/SpectrogramRenderer.h"

#include "Tonaro/Rendering/GLProgram.h"
#include "Tonaro/Rendering/SpectrogramShaders.h"
#include "TonaroDomain/DifferencePalette.h"

#include <QOpenGLContext>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tonaro {

namespace {

constexpr const char* pipelineFailure = "No se pudo crear el pipeline: %{public}s";

// A steady clock does not jump when the system time is set, so a running fade cannot skip or go
// back.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The fragment source with "#define SPECTROGRAM_PART n" and "#define SPECTROGRAM_SCALE m" after its #version
// line.
QByteArray partSource(const QByteArray& source, int part, int scale) {
    const QByteArray define = "#define SPECTROGRAM_PART " + QByteArray::number(part) +
                              "\n#define SPECTROGRAM_SCALE " + QByteArray::number(scale) + "\n";
    // GLSL wants #version ahead of any other directive, so the defines go on the line after it; a
    // source without a complete #version line gets them in front.
    const qsizetype version = source.indexOf("#version");
    const qsizetype lineEnd = version < 0 ? -1 : source.indexOf('\n', version);
    if (lineEnd < 0)
        return define + source;
    return source.left(lineEnd + 1) + define + source.mid(lineEnd + 1);
}

GLObject linkProgram(QOpenGLExtraFunctions& gl, const char* vertexSource, const char* fragmentSource) {
    GLObject program = linkGLProgram(gl, "spectrogram", vertexSource, fragmentSource);
    const GLuint block = gl.glGetUniformBlockIndex(program.name(), "SpectrogramParameters");
    if (block == GL_INVALID_INDEX)
        throw std::runtime_error("falta el bloque de parámetros SpectrogramParameters");
    GLint blockSize = 0;
    gl.glGetActiveUniformBlockiv(program.name(), block, GL_UNIFORM_BLOCK_DATA_SIZE, &blockSize);
    // draw() copies the struct's bytes straight into the uniform buffer, so a block of another
    // size would read its fields from the wrong places.
    if (blockSize != static_cast<GLint>(sizeof(SpectrogramRenderer::Parameters)))
        throw std::runtime_error("el bloque de parámetros mide " + std::to_string(blockSize) +
                                 " bytes, no 64");
    gl.glUniformBlockBinding(program.name(), block, 0);
    // glUniform1i acts on the program in use. The unit numbers are stored in the program, so
    // setting them once here is enough.
    gl.glUseProgram(program.name());
    // Units: 0 overview magnitudes, 1 the mixed palette, 2 detail magnitudes, 3 the entry cache. A part that
    // does not read a texture has no location for it, which glUniform1i ignores.
    const char* samplers[] = {"overviewMagnitudes", "palette", "detailMagnitudes", "entries"};
    for (GLint unit = 0; unit < 4; ++unit)
        gl.glUniform1i(gl.glGetUniformLocation(program.name(), samplers[unit]), unit);
    gl.glUseProgram(0);
    return program;
}

// 32-bit float textures filter linearly on desktop OpenGL; OpenGL ES needs an extension for it.
bool canFilterFloatTextures(const QOpenGLContext& context) {
    if (!context.isOpenGLES())
        return true;
    return context.hasExtension("GL_OES_texture_float_linear");
}

} // namespace

// A missing context, a version that is too old or a program that does not link gives null, not an
// exception; the view then stays transparent.
std::unique_ptr<SpectrogramRenderer> SpectrogramRenderer::create(Options options) {
    Logger logger("Rendering", options.logSink ? options.logSink : LogSink::standard());
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context == nullptr) {
        logger.error(pipelineFailure, {"no hay un contexto OpenGL activo"});
        return nullptr;
    }
    const QSurfaceFormat format = context->format();
    // The desktop version compares as a pair, major number first: 4.0 passes although its minor
    // number is below 3, and 3.2 does not.
    const bool versionOK =
        context->isOpenGLES() ? format.majorVersion() >= 3 : format.version() >= qMakePair(3, 3);
    if (!versionOK) {
        const std::string version =
            std::to_string(format.majorVersion()) + "." + std::to_string(format.minorVersion());
        logger.error(pipelineFailure,
                     {"se necesita OpenGL 3.3 con texturas de coma flotante y el contexto es " +
                      std::string(context->isOpenGLES() ? "OpenGL ES " : "OpenGL ") + version});
        return nullptr;
    }
    QOpenGLExtraFunctions& gl = *context->extraFunctions();
    Clock clock = options.clock ? std::move(options.clock) : Clock(steadySeconds);
    std::unique_ptr<SpectrogramRenderer> renderer(new SpectrogramRenderer(gl, std::move(clock), logger));
    try {
        const QByteArray vertexSource =
            options.vertexSource ? QByteArray(options.vertexSource) : SpectrogramShaders::spectrogramVertex();
        const QByteArray fragmentSource = options.fragmentSource ? QByteArray(options.fragmentSource)
                                                                 : SpectrogramShaders::spectrogramFragment();
        // The complete rule now, which proves the sources; the other parts when a frame first needs them.
        renderer->programs_[0] =
            linkProgram(gl, vertexSource.constData(), partSource(fragmentSource, 0, 0).constData());
        // Kept because program() builds the other parts in later frames, when the strings the
        // options pointed to may be gone.
        renderer->vertexSource_ = vertexSource;
        renderer->fragmentSource_ = fragmentSource;
    } catch (const std::runtime_error& error) {
        logger.error(pipelineFailure, {error.what()});
        return nullptr;
    }
    renderer->vertexArray_ = GLObject::vertexArray(gl);
    renderer->parameterBuffer_ = GLObject::buffer(gl);
    renderer->magnitudeSampler_ = GLObject::sampler(gl);
    renderer->mixedPalette_ = GLObject::texture(gl);
    if (!renderer->vertexArray_ || !renderer->parameterBuffer_ || !renderer->magnitudeSampler_ ||
        !renderer->mixedPalette_)
        return nullptr;
    gl.glBindTexture(GL_TEXTURE_2D, renderer->mixedPalette_.name());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Storage only; updateMixedPalette() fills it before the first draw that samples it. Nearest
    // filtering returns an entry as stored, without mixing neighbours.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glBindBuffer(GL_UNIFORM_BUFFER, renderer->parameterBuffer_.name());
    gl.glBufferData(GL_UNIFORM_BUFFER, sizeof(Parameters), nullptr, GL_DYNAMIC_DRAW);
    gl.glBindBuffer(GL_UNIFORM_BUFFER, 0);

    // Without the extension, a float texture with linear filtering counts as incomplete in OpenGL
    // ES and would not return its levels.
    const GLint filter = canFilterFloatTextures(*context) ? GL_LINEAR : GL_NEAREST;
    const GLuint sampler = renderer->magnitudeSampler_.name();
    // While bound to a unit, a sampler object overrides the texture's own filter and wrap
    // settings, so these hold for both the overview and the detail.
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return renderer;
}

SpectrogramRenderer::SpectrogramRenderer(QOpenGLExtraFunctions& gl, Clock clock, Logger logger)
    : gl_(gl), clock_(std::move(clock)), logger_(std::move(logger)), overviewUploader_(gl),
      detailUploader_(gl), entryCache_(gl) {
    // parameters() sends the time since this start as a float. A raw clock value would be too
    // coarse: at 100000 seconds neighbouring floats are already about 0.008 seconds apart.
    startTime_ = now();
}

SpectrogramRenderer::~SpectrogramRenderer() = default;

// Channels are clamped first, because converting an out-of-range float to a byte is undefined, and
// then truncated: 0.5 becomes 127 and 1.0 becomes 255. Alpha is fixed at opaque.
std::vector<uint8_t> SpectrogramRenderer::paletteTexels(SpectrogramPalette palette) {
    const std::vector<RGBAColor> table = lookupTable(palette, 256);
    std::vector<uint8_t> texels;
    texels.reserve(table.size() * 4);
    for (const RGBAColor& color : table) {
        for (int channel = 0; channel < 3; ++channel)
            texels.push_back(
                static_cast<uint8_t>(std::clamp(color[static_cast<size_t>(channel)], 0.0f, 1.0f) * 255.0f));
        texels.push_back(255);
    }
    return texels;
}

// Mixes channel by channel: bytes 51 and 255 at amount 0.25 give 0.2 × 0.75 + 1.0 × 0.25 = 0.4.
// Amount 0 gives `from` and 1 gives `to`; if the lengths differ, the shorter one sets the size.
std::vector<float> SpectrogramRenderer::mixedPaletteTexels(const std::vector<uint8_t>& from,
                                                           const std::vector<uint8_t>& to, float amount) {
    std::vector<float> texels(std::min(from.size(), to.size()));
    for (size_t i = 0; i < texels.size(); ++i) {
        const float a = static_cast<float>(from[i]) / 255.0f;
        const float b = static_cast<float>(to[i]) / 255.0f;
        texels[i] = a * (1.0f - amount) + b * amount;
    }
    return texels;
}

void SpectrogramRenderer::updateMixedPalette(float amount) {
    if (!paletteAPalette_ || !paletteBPalette_)
        return;
    const auto key = std::tuple(*paletteAPalette_, *paletteBPalette_, amount);
    // Outside a fade the key stays the same and nothing is uploaded; during one the amount moves
    // with the clock. The empty key of a new renderer equals none, so the first call uploads.
    if (mixedPaletteKey_ == key)
        return;
    const std::vector<float> texels =
        mixedPaletteTexels(paletteTexels(*paletteAPalette_), paletteTexels(*paletteBPalette_), amount);
    gl_.glBindTexture(GL_TEXTURE_2D, mixedPalette_.name());
    // Other users of the context may have changed the unpack state. With an unpack buffer bound,
    // the data pointer below would be taken as an offset into that buffer.
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_.glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl_.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl_.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(texels.size() / 4), 1, GL_RGBA, GL_FLOAT,
                        texels.data());
    gl_.glBindTexture(GL_TEXTURE_2D, 0);
    mixedPaletteKey_ = key;
}

size_t SpectrogramRenderer::programSlot(Part part, bool logarithmic) {
    // The analysed parts have a program per scale, after the four parts' own slots; the others read no
    // frequency.
    if (part == Part::cached)
        return 6;
    const bool perScale = part == Part::overview || part == Part::detail;
    // Adding 3 puts parts numbered 1 and 2 in slots 4 and 5, between the plain slots 0 to 3 and
    // the cached program's 6.
    return perScale && logarithmic ? static_cast<size_t>(part) + 3 : static_cast<size_t>(part);
}

// Links a part's program the first time a strip needs it. A failure is remembered, so it is logged
// once and not tried again on each frame; slot 0 can stand in because create() gives no renderer
// without it.
GLuint SpectrogramRenderer::program(Part part, bool logarithmic) {
    const bool perScale = part == Part::overview || part == Part::detail;
    const size_t slot = programSlot(part, logarithmic);
    GLObject& program = programs_[slot];
    if (!program && !failedPrograms_[slot]) {
        try {
            // Scale 1 is linear and 2 logarithmic; 0 goes to the parts whose program does not
            // depend on the scale.
            const int scale = perScale ? (logarithmic ? 2 : 1) : 0;
            program = linkProgram(gl_, vertexSource_.constData(),
                                  partSource(fragmentSource_, static_cast<int>(part), scale).constData());
        } catch (const std::runtime_error& error) {
            // The complete rule draws every part correctly, only slower.
            logger_.error(pipelineFailure, {error.what()});
            failedPrograms_[slot] = true;
        }
    }
    return program ? program.name() : programs_[0].name();
}

// Classifies each pixel column and merges equal neighbours into runs. With width 4, window 0 to 1,
// no detail and an overview fill of 0.6, the centres 0.125, 0.375, 0.625 and 0.875 give an
// overview strip of two columns and a pending strip of two.
std::vector<SpectrogramRenderer::Strip> SpectrogramRenderer::strips(const Parameters& parameters, int width) {
    std::vector<Strip> result;
    if (width <= 0)
        return result;
    const double timeStart = parameters.timeWindow[0];
    const double timeSpan = double(parameters.timeWindow[1]) - timeStart;
    const float detailSpan = parameters.detailWindow[1] - parameters.detailWindow[0];
    // The rule of the complete fragment stage, in double precision.
    const auto partAt = [&](double t) {
        // A detail span of zero means there is no detail, and the check also keeps the division
        // below defined.
        if (detailSpan > 0.0f) {
            const double detailT = (t - parameters.detailWindow[0]) / double(detailSpan);
            // Detail columns not uploaded yet fail the last test and fall through to the overview,
            // so the coarser picture shows until they arrive.
            if (detailT >= 0.0 && detailT <= 1.0 && detailT < parameters.detailFill)
                return Part::detail;
        }
        return t >= 0.0 && t < parameters.overviewFill ? Part::overview : Part::pending;
    };
    // Far beyond single precision's error in t and in the detail's time fraction.
    const double margin = std::abs(timeSpan) / width * 0.05 + 1e-6 * (1.0 + std::abs(timeStart));
    for (int x = 0; x < width; ++x) {
        // The column's centre, which is where the rasteriser samples it.
        const double t = timeStart + (x + 0.5) / width * timeSpan;
        Part part = partAt(t);
        // The shader works in single precision and could decide differently this close to a
        // boundary, so the column goes to the complete rule. In the example above, a fill of 0.63
        // lies within the margin of 0.0125 around 0.625, and that column becomes `any`.
        if (partAt(t - margin) != part || partAt(t + margin) != part)
            part = Part::any;
        if (!result.empty() && result.back().part == part)
            ++result.back().width;
        else
            result.push_back({x, 1, part});
    }
    return result;
}

std::vector<uint8_t> SpectrogramRenderer::differencePaletteTexels() {
    std::vector<uint8_t> texels;
    texels.reserve(256 * 4);
    for (int entry = 0; entry < 256; ++entry) {
        // Dividing by 255, not 256, makes the first and last entries fall exactly on the palette's
        // ends, 0 and 1.
        const RGBAColor color = DifferencePalette::color(static_cast<float>(entry) / 255.0f);
        for (int channel = 0; channel < 3; ++channel)
            texels.push_back(
                static_cast<uint8_t>(std::clamp(color[static_cast<size_t>(channel)], 0.0f, 1.0f) * 255.0f));
        texels.push_back(255);
    }
    return texels;
}

std::shared_ptr<GLObject> SpectrogramRenderer::makePaletteTexture(SpectrogramPalette palette) {
    return makeTexture(paletteTexels(palette));
}

// Makes a one-row texture, four bytes to a texel, so 1024 bytes give a width of 256. It is shared
// because both ends of the fade can hold the same texture.
std::shared_ptr<GLObject> SpectrogramRenderer::makeTexture(const std::vector<uint8_t>& texels) {
    auto texture = std::make_shared<GLObject>(GLObject::texture(gl_));
    gl_.glBindTexture(GL_TEXTURE_2D, texture->name());
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(texels.size() / 4), 1, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texels.data());
    gl_.glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

void SpectrogramRenderer::apply(const SpectrogramRenderState& state) {
    // Stored first, since updateTextures() reads the stores from state_.
    state_ = state;
    logFloor_ = 0.001f;
    if (state.store) {
        const double nyquist = state.store->spectrogram().layout.sampleRate * 0.5;
        // The lowest frequency of the logarithmic axis, 20 Hz, as a fraction of Nyquist: 20 /
        // 24000 ≈ 0.00083 at 48 kHz. The cap matters for sample rates below 80 Hz; a floor of 1
        // would make its logarithm, a divisor in parameters(), zero.
        if (nyquist > 0.0)
            logFloor_ = static_cast<float>(std::min(0.5, 20.0 / nyquist));
    }
    updateTextures();

    if (state.isDifference && !differencePalette_)
        differencePalette_ = makeTexture(differencePaletteTexels());
    if (!currentPalette_ || *currentPalette_ != state.palette) {
        std::shared_ptr<GLObject> texture = makePaletteTexture(state.palette);
        if (!currentPalette_) {
            // The first palette appears at once: both ends are the same and no fade starts.
            paletteA_ = paletteB_ = texture;
            paletteAPalette_ = paletteBPalette_ = state.palette;
        } else {
            // A change during a fade starts the new fade from the palette the old one was heading to.
            if (transitionStart_) {
                paletteA_ = paletteB_;
                paletteAPalette_ = paletteBPalette_;
            }
            // Outside a fade both ends hold the current palette, so replacing the far end is
            // enough to set up the new one.
            paletteB_ = texture;
            paletteBPalette_ = state.palette;
            transitionStart_ = now();
        }
        currentPalette_ = state.palette;
    }
}

// Also called without a new snapshot, because a store already held can gain columns while the
// analysis runs. Before the first apply() it does nothing.
void SpectrogramRenderer::updateTextures() {
    if (!state_)
        return;
    overview_.update(state_->store.get(), overviewUploader_);
    detail_.update(state_->detailStore.get(), detailUploader_);
}

bool SpectrogramRenderer::isPaused() const {
    // The fade is ended by draw(), not by the clock alone, so the view keeps asking for frames
    // until one has been drawn with the new palette at full strength.
    return !(state_ && state_->isAnalyzing) && !transitionStart_;
}

bool SpectrogramRenderer::coversView(int width) const {
    // The same conditions under which draw() only clears to the backing, which need not be opaque.
    if (!state_ || !overviewUploader_.texture() || !paletteA_ || !paletteB_)
        return false;
    const Parameters parameters = this->parameters();
    // With the overview complete a boundary column lies between two analysed parts; past the end is pending.
    if (parameters.overviewFill < 1.0f)
        return false;
    const std::vector<Strip> parts = strips(parameters, width);
    return std::none_of(parts.begin(), parts.end(), [](const Strip& strip) { return strip.part == Part::pending; });
}

SpectrogramRenderer::Parameters SpectrogramRenderer::parameters() const {
    Parameters parameters;
    const double time = now();
    parameters.elapsed = static_cast<float>(time - startTime_);
    parameters.fixedParameter = fixedParameter;
    if (transitionStart_)
        parameters.paletteMix =
            static_cast<float>(std::min(1.0, (time - *transitionStart_) / crossFadeDuration));
    parameters.overviewFill = overview_.fillFraction();
    if (!state_)
        return parameters;
    const SpectrogramRenderState& state = *state_;
    // The viewport windows the drawn axes; the store may cover only part of them.
    const auto [spanStart, spanEnd] = state.timeSpan;
    // An empty or reversed span counts as length 1, which keeps the divisions below defined.
    const double spanLength = spanEnd - spanStart > 0.0 ? spanEnd - spanStart : 1.0;
    // Converts the window from the drawn axis to the store's own time. A store spanning 0.25 to
    // 0.75 under a viewport of 0 to 1 gives −0.5 to 1.5, and strips() treats what lies below 0 or
    // past the fill as pending.
    parameters.timeWindow = {static_cast<float>((state.viewport.timeStart - spanStart) / spanLength),
                             static_cast<float>((state.viewport.timeEnd - spanStart) / spanLength)};
    const double band = state.bandFraction > 0.0 ? state.bandFraction : 1.0;
    const auto storePosition = [&](double position) {
        if (band == 1.0)
            return position;
        // With a band of 0.5, the axis's position 0.5 is the store's top, 1, and positions above
        // it land beyond the store.
        if (state.scale != FrequencyScale::logarithmic)
            return position / band;
        // The axis's position → Hz → the store's own logarithmic position, each scale with its own floor.
        const double storeFloor = logFloor_;
        const double storeNyquist = state.store ? state.store->spectrogram().layout.sampleRate * 0.5 : 0.0;
        const double axisFloor = storeNyquist > 0.0 ? std::min(0.5, 20.0 * band / storeNyquist) : storeFloor;
        // With a band of 0.5 and a store Nyquist of 24000 Hz the axis ends at 48000 Hz. Position 0
        // stays 0, as both scales start at 20 Hz, and position 1 becomes about 1.098, above the
        // store's top.
        return 1.0 - (-std::log(band) + (1.0 - position) * std::log(axisFloor)) / std::log(storeFloor);
    };
    parameters.frequencyWindow = {static_cast<float>(storePosition(state.viewport.frequencyStart)),
                                  static_cast<float>(storePosition(state.viewport.frequencyEnd))};
    parameters.levelRange = {state.decibelRange.lower, state.decibelRange.upper};
    parameters.isLogarithmic = state.scale == FrequencyScale::logarithmic && state.store ? 1.0f : 0.0f;
    parameters.logFloor = logFloor_;
    parameters.isAnalyzing = state.isAnalyzing ? 1.0f : 0.0f;
    // A range counts only together with its store; the fill is the part of the detail uploaded so
    // far.
    if (state.detailRange && state.detailStore) {
        parameters.detailWindow = {static_cast<float>(state.detailRange->first),
                                   static_cast<float>(state.detailRange->second)};
        parameters.detailFill = detail_.fillFraction();
    }
    return parameters;
}

void SpectrogramRenderer::draw(int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    gl_.glViewport(0, 0, width, height);
    // A scissor or colour mask left on by other drawing would also restrict glClear().
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    drewFromEntryCache_ = false;
    if (!state_) {
        clearToBacking();
        // No see-through columns are passed, because the clear has already laid down the backing.
        paintFrame({}, width, height);
        return;
    }

    const Parameters parameters = this->parameters();
    if (transitionStart_ && parameters.paletteMix >= 1.0f) {
        // This frame still draws with the fade complete; afterwards both textures hold the new palette.
        paletteA_ = paletteB_;
        paletteAPalette_ = paletteBPalette_;
        // The parameters were computed before this, so this frame keeps its full mix; from now on
        // isPaused() no longer waits for the fade.
        transitionStart_.reset();
    }
    if (!overviewUploader_.texture() || !paletteA_ || !paletteB_) {
        clearToBacking();
        paintFrame({}, width, height);
        return;
    }
    // The strips below draw every pixel once, so the view is not cleared first.

    updateMixedPalette(parameters.paletteMix);

    gl_.glBindBuffer(GL_UNIFORM_BUFFER, parameterBuffer_.name());
    gl_.glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(Parameters), &parameters);
    gl_.glBindBuffer(GL_UNIFORM_BUFFER, 0);
    gl_.glBindBufferBase(GL_UNIFORM_BUFFER, 0, parameterBuffer_.name());

    // Without a detail the overview takes its place, so the unit's sampler still has a valid
    // texture behind it.
    const GLuint detailTexture =
        detailUploader_.texture() ? detailUploader_.texture() : overviewUploader_.texture();
    const GLuint paletteTexture =
        state_->isDifference && differencePalette_ ? differencePalette_->name() : mixedPalette_.name();
    // Entries stand for a settled picture only: while the analysis runs, columns arrive and the columns not
    // analysed yet move on every frame.
    const bool settled = !state_->isAnalyzing;
    const PictureKey key = pictureKey(parameters, width, height);
    // An empty entryKey_ equals no key, so nothing is read from the cache until a recording has
    // succeeded.
    const bool fromEntries = settled && entryKey_ == key;
    // Unit 3 stays empty here: the entries may be written in this pass, and drawFromEntries()
    // binds them once they can be read.
    const GLuint textures[] = {overviewUploader_.texture(), paletteTexture, detailTexture, 0};
    for (GLuint unit = 0; unit < 4; ++unit) {
        gl_.glActiveTexture(GL_TEXTURE0 + unit);
        gl_.glBindTexture(GL_TEXTURE_2D, textures[unit]);
        // Sampler 0 leaves the palette with its texture's own nearest filtering.
        gl_.glBindSampler(unit, unit == 0 || unit == 2 ? magnitudeSampler_.name() : 0);
    }

    gl_.glDisable(GL_DEPTH_TEST);
    gl_.glDisable(GL_STENCIL_TEST);
    gl_.glDisable(GL_CULL_FACE);
    // Each pixel is drawn once over the cleared, transparent view: its premultiplied colour is the result, so
    // no blending (which would read the framebuffer back for each pixel) is needed.
    gl_.glDisable(GL_BLEND);
    // The array carries no vertex attributes, but a core profile does not draw without one bound.
    gl_.glBindVertexArray(vertexArray_.name());
    // Columns not analysed yet are see-through; a column on a boundary may be.
    std::vector<PlotFramePainter::ColumnRun> seeThrough;
    const std::vector<Strip> parts = strips(parameters, width);
    for (const Strip& strip : parts) {
        if (strip.part == Part::pending || strip.part == Part::any)
            seeThrough.emplace_back(strip.x, strip.width);
    }
    if (fromEntries) {
        // The result needs no check: the key matches only after this program has drawn
        // successfully.
        drawFromEntries(0, 0, width, height);
        drewFromEntryCache_ = true;
    } else {
        // The entries are written beside the colours in the same pass; a frame of a picture that cannot be
        // recorded leaves the cache holding nothing.
        entryKey_.reset();
        const bool recording = settled && entryCache_.beginRecording(width, height);
        gl_.glEnable(GL_SCISSOR_TEST);
        for (const Strip& strip : parts) {
            // Each strip draws the same four vertices under the same viewport; only the scissor
            // confines it, so positions do not shift from one strip to the next.
            gl_.glScissor(strip.x, 0, strip.width, height);
            gl_.glUseProgram(program(strip.part, parameters.isLogarithmic > 0.5f));
            gl_.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        gl_.glDisable(GL_SCISSOR_TEST);
        if (recording) {
            entryCache_.endRecording();
            // The entries only count when the program that reads them exists. Drawing one pixel with it now
            // (the colour it had) has the driver prepare that program here rather than in the cross-fade's
            // first frame.
            if (drawFromEntries(0, 0, 1, 1))
                entryKey_ = key;
        }
    }

    gl_.glBindVertexArray(0);
    gl_.glUseProgram(0);
    for (GLuint unit = 0; unit < 4; ++unit) {
        gl_.glActiveTexture(GL_TEXTURE0 + unit);
        gl_.glBindTexture(GL_TEXTURE_2D, 0);
        // A sampler left bound would override the filtering of whatever texture the scene graph
        // puts on this unit next.
        gl_.glBindSampler(unit, 0);
    }
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    // Comes after the picture, because the frame is applied to its finished pixels.
    paintFrame(seeThrough, width, height);
}

// Colours a rectangle from the recorded entries. It relies on the palette, parameters and vertex
// array that draw() has bound, so it must be called between draw()'s setup and its cleanup.
bool SpectrogramRenderer::drawFromEntries(int x, int y, int width, int height) {
    const GLuint entriesProgram = program(Part::cached, false);
    // program() falls back to the complete rule, whose name looks just as valid, so only the flag
    // tells that the cached program is missing. It is set by the call above, which must come
    // first.
    if (failedPrograms_[programSlot(Part::cached, false)])
        return false;
    gl_.glActiveTexture(GL_TEXTURE3);
    gl_.glBindTexture(GL_TEXTURE_2D, entryCache_.texture());
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glEnable(GL_SCISSOR_TEST);
    gl_.glScissor(x, y, width, height);
    gl_.glUseProgram(entriesProgram);
    gl_.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl_.glDisable(GL_SCISSOR_TEST);
    return true;
}

// Identifies a recorded picture by what decides its entries. The palette, fade and elapsed time
// are blanked, so changing the palette keeps the recording, while a new viewport, level range or
// size discards it. Needs a state.
SpectrogramRenderer::PictureKey SpectrogramRenderer::pictureKey(const Parameters& parameters, int width,
                                                                int height) const {
    PictureKey key{*state_, parameters, width, height, {}};
    key.state.palette = SpectrogramPalette{};
    key.parameters.paletteMix = 0.0f;
    key.parameters.elapsed = 0.0f;
    // New columns or replaced textures also invalidate the entries, even when the snapshot itself
    // is unchanged.
    key.textures = {overview_.generation,    overview_.uploadedColumns,   detail_.generation,
                    detail_.uploadedColumns, overviewUploader_.texture(), detailUploader_.texture()};
    return key;
}

void SpectrogramRenderer::clearToBacking() {
    // Black is the same premultiplied or not, so only alpha carries the opacity.
    gl_.glClearColor(0.0f, 0.0f, 0.0f, std::clamp(frame_.backingAlpha, 0.0f, 1.0f));
    gl_.glClear(GL_COLOR_BUFFER_BIT);
}

void SpectrogramRenderer::paintFrame(const std::vector<PlotFramePainter::ColumnRun>& seeThrough, int width,
                                     int height) {
    if (frame_.isEmpty())
        return;
    // Built when a frame first needs it; a failure is remembered, so later frames neither retry
    // nor log it again.
    if (!framePainter_ && !framePainterFailed_) {
        try {
            framePainter_ = std::make_unique<PlotFramePainter>(gl_);
        } catch (const std::runtime_error& error) {
            // Square corners and no backing: the picture itself is still right.
            logger_.error(pipelineFailure, {error.what()});
            framePainterFailed_ = true;
        }
    }
    if (framePainter_)
        framePainter_->paint(seeThrough, width, height, frame_);
}

} // namespace tonaro
