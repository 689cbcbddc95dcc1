#version 330 core
// The renderer compiles this stage once per part of the view, each with its own SPECTROGRAM_PART: 0 any pixel
// (the complete rule, for the pixel columns next to a boundary), 1 analysed columns of the overview, 2 analysed
// columns of the detail, 3 columns not analysed yet, 4 the whole view from the palette entries a settled
// picture left in the renderer's entry cache. A part draws only the columns it was chosen for, so it
// leaves out the texture reads and branches the others need: a software rasteriser runs both sides of a
// branch and pays for every texel fetch.
#ifndef SPECTROGRAM_PART
#define SPECTROGRAM_PART 0
#endif
// The frequency scale: 0 the one isLogarithmic names, chosen per pixel (the complete rule), 1 linear, 2
// logarithmic. The analysed parts are compiled for one scale: a software rasteriser would otherwise pay for the
// logarithmic scale's exp and log on every pixel of a linear view.
#ifndef SPECTROGRAM_SCALE
#define SPECTROGRAM_SCALE 0
#endif

in vec2 screenPoint;
layout(location = 0) out vec4 fragColor;
// What fragColor was made from, for the renderer's entry cache (written only while the renderer records it):
// 0…255 a palette entry, noEntry a pixel left clear, faintEntry a column not analysed yet as drawn while no
// analysis runs. A cross-fade then redraws the picture from these and the mixed palette alone.
layout(location = 1) out uint fragEntry;
const uint noEntry = 256u;
const uint faintEntry = 257u;

// 64 bytes. The detail window is two floats, not a vec2, so that it sits at byte 52 as the CPU record has it.
layout(std140) uniform SpectrogramParameters {
    vec2 timeWindow;
    vec2 frequencyWindow;
    vec2 levelRange;
    float paletteMix;
    float overviewFill;
    float elapsed;
    float fixedParameter;
    float isLogarithmic;
    float logFloor;
    float isAnalyzing;
    float detailWindowStart;
    float detailWindowEnd;
    float detailFill;
};

uniform sampler2D overviewMagnitudes;
uniform sampler2D detailMagnitudes;
// 256 × 1 RGBA: the two palettes already mixed by paletteMix, so each pixel reads one entry.
uniform sampler2D palette;
// The entry cache: one fragEntry per pixel of the view (part 4 only).
uniform usampler2D entries;

// Scale position (0…1) to a fraction of the Nyquist frequency: s itself on the linear scale, m·(1/m)^s on the
// logarithmic one, written as exp((1 − s)·ln m) to keep precision near the top.
float linearFraction(float s) {
#if SPECTROGRAM_SCALE == 1
    return s;
#elif SPECTROGRAM_SCALE == 2
    return exp((1.0 - s) * log(logFloor));
#else
    if (isLogarithmic > 0.5)
        return exp((1.0 - s) * log(logFloor));
    return s;
#endif
}

// Decibels at time fraction t (of the texture's own span) and frequency fraction f. Time picks one column, as the
// probe does; frequency interpolates linearly between bin centres, bin b standing at f = b / (binCount − 1).
// Two texel fetches and a mix give the same value as a linear filter along one axis, also where 32-bit float
// textures cannot be filtered, and cost a software rasteriser far less than a filtered sample.
float level(sampler2D magnitudes, float t, float f) {
    ivec2 size = textureSize(magnitudes, 0);
    int row = clamp(int(floor(t * float(size.y))), 0, size.y - 1);
    float bin = clamp(f, 0.0, 1.0) * float(size.x - 1);
    int low = min(int(bin), size.x - 1);
    int high = min(low + 1, size.x - 1);
    float lowLevel = texelFetch(magnitudes, ivec2(low, row), 0).r;
    float highLevel = texelFetch(magnitudes, ivec2(high, row), 0).r;
    return mix(lowLevel, highLevel, bin - float(low));
}

// The 256-entry palette rule: entry = integer part of the normalised level × 255.
vec4 analysedColor(float decibels) {
    float normalised = clamp((decibels - levelRange.x) / (levelRange.y - levelRange.x), 0.0, 1.0);
    int entry = int(clamp(normalised * 255.0, 0.0, 255.0));
    fragEntry = uint(entry);
    return vec4(texelFetch(palette, ivec2(entry, 0), 0).rgb, 1.0);
}

// Rows not analysed yet show the palette's floor colour faintly; while the analysis runs a slow wave travels
// across them towards the growing edge. Outside the picture's span the view stays clear.
vec4 pendingColor(float t) {
    // Outside the picture's own span (a compared file that starts later or ends sooner) there is nothing.
    if (t < 0.0 || t > 1.0) {
        fragEntry = noEntry;
        return vec4(0.0);
    }
    fragEntry = faintEntry;
    float wave = 0.5 + 0.5 * sin(6.2831853 * elapsed * 0.6 - (t - overviewFill) * 18.0);
    float alpha = isAnalyzing > 0.5 ? fixedParameter * (0.45 + 0.55 * wave) : fixedParameter;
    return vec4(texelFetch(palette, ivec2(0, 0), 0).rgb * alpha, alpha);
}

#if SPECTROGRAM_PART == 4
// The colour each kind of entry stands for, exactly as the parts above make it (no analysis running).
void main() {
    uint entry = texelFetch(entries, ivec2(gl_FragCoord.xy), 0).r;
    vec3 color = texelFetch(palette, ivec2(entry < noEntry ? int(entry) : 0, 0), 0).rgb;
    fragColor = entry < noEntry      ? vec4(color, 1.0)
                : entry == faintEntry ? vec4(color * fixedParameter, fixedParameter)
                                      : vec4(0.0);
    fragEntry = entry;
}
#else
void main() {
    float t = timeWindow.x + screenPoint.x * (timeWindow.y - timeWindow.x);
#if SPECTROGRAM_PART == 3
    fragColor = pendingColor(t);
#else
    float s = frequencyWindow.x + screenPoint.y * (frequencyWindow.y - frequencyWindow.x);
    float unclamped = linearFraction(s);
    // Above the picture's own Nyquist frequency (a file at a lower rate on a shared axis) nothing is drawn.
    if (unclamped > 1.0001) {
        fragEntry = noEntry;
        fragColor = vec4(0.0);
        return;
    }
    float f = clamp(unclamped, 0.0, 1.0);
#if SPECTROGRAM_PART == 1
    fragColor = analysedColor(level(overviewMagnitudes, t, f));
#elif SPECTROGRAM_PART == 2
    float detailT = (t - detailWindowStart) / (detailWindowEnd - detailWindowStart);
    fragColor = analysedColor(level(detailMagnitudes, detailT, f));
#else
    float detailSpan = detailWindowEnd - detailWindowStart;
    float detailT = detailSpan > 0.0 ? (t - detailWindowStart) / detailSpan : -1.0;
    if (detailT >= 0.0 && detailT <= 1.0 && detailT < detailFill)
        fragColor = analysedColor(level(detailMagnitudes, detailT, f));
    else if (t >= 0.0 && t < overviewFill)
        fragColor = analysedColor(level(overviewMagnitudes, t, f));
    else
        fragColor = pendingColor(t);
#endif
#endif
}
#endif
