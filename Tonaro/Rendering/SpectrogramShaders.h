#pragma once

#include <QByteArray>

namespace tonaro::SpectrogramShaders {

// GLSL 3.30 core sources of the spectrogram's two shader stages, kept as resource files
// (shaders/spectrogram.vert and .frag). The vertex stage makes the full-view quad from gl_VertexID (a
// four-vertex triangle strip, no vertex buffer); the fragment stage maps each pixel through the viewport, the
// frequency scale, the decibel range and the mixed palette, and is compiled once per part of the view (its
// SPECTROGRAM_PART). Its parameters are the 64-byte std140 block "SpectrogramParameters" (binding 0); textures:
// unit 0 overview magnitudes, 1 the mixed palette (256 × 1 RGBA), 2 detail magnitudes.
QByteArray spectrogramVertex();
QByteArray spectrogramFragment();
// The plot frame's fragment stage (shaders/plotframe.frag), drawn with the same vertex stage: a premultiplied
// `color` times the coverage of the rounded rectangle that fills the view (`rounding`: width, height, radius).
QByteArray plotFrameFragment();

} // namespace tonaro::SpectrogramShaders
