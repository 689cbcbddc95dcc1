/*
 * Applies two blending passes to a picture already in the bound framebuffer, both with one program
 * and a four-vertex strip limited by the scissor rectangle. The backing has to come first, so that
 * the corner pass also fades the black it adds. Blending works on the destination's alpha, so the
 * framebuffer needs an alpha channel.
 */
#include "Tonaro/Rendering/PlotFramePainter.h"

#include "Tonaro/Rendering/GLProgram.h"
#include "Tonaro/Rendering/SpectrogramShaders.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tonaro {

PlotFramePainter::PlotFramePainter(QOpenGLExtraFunctions& gl) : gl_(gl) {
    program_ = linkGLProgram(gl, "plotFrame", SpectrogramShaders::spectrogramVertex().constData(),
                             SpectrogramShaders::plotFrameFragment().constData());
    colorLocation_ = gl.glGetUniformLocation(program_.name(), "color");
    roundingLocation_ = gl.glGetUniformLocation(program_.name(), "rounding");
    // No vertex attributes are set up, but a core profile still refuses to draw without a bound
    // vertex array.
    vertexArray_ = GLObject::vertexArray(gl);
    if (!vertexArray_)
        throw std::runtime_error("no se pudo crear el marco del espectrograma");
}

void PlotFramePainter::paint(const std::vector<ColumnRun>& seeThrough, int width, int height,
                             const Frame& frame) {
    if (width <= 0 || height <= 0 || frame.isEmpty())
        return;
    gl_.glViewport(0, 0, width, height);
    gl_.glUseProgram(program_.name());
    gl_.glBindVertexArray(vertexArray_.name());
    gl_.glEnable(GL_BLEND);
    gl_.glBlendEquation(GL_FUNC_ADD);
    gl_.glEnable(GL_SCISSOR_TEST);
    // Limited to half the shorter side: a 100 × 40 view gets a radius of 20 at most.
    const float radius = std::clamp(frame.cornerRadius, 0.0f, 0.5f * float(std::min(width, height)));

    if (frame.backingAlpha > 0.0f && !seeThrough.empty()) {
        // Drawn under what is there: the picture keeps its colour and gains the backing where it lets light
        // through. Square corners here; the corner pass rounds both together.
        gl_.glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ONE);
        gl_.glUniform4f(colorLocation_, 0.0f, 0.0f, 0.0f, frame.backingAlpha);
        gl_.glUniform3f(roundingLocation_, float(width), float(height), 0.0f);
        for (const auto& [x, columns] : seeThrough) {
            gl_.glScissor(x, 0, columns, height);
            gl_.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }

    if (radius > 0.0f) {
        // Each pixel of a corner square scaled by its coverage; the rest of the view is untouched.
        gl_.glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
        gl_.glUniform4f(colorLocation_, 1.0f, 1.0f, 1.0f, 1.0f);
        gl_.glUniform3f(roundingLocation_, float(width), float(height), radius);
        // One pixel more than the rounded-up radius, within the view: a radius of 7.5 gives
        // squares of 9 pixels.
        const int side = std::min({int(std::ceil(radius)) + 1, width, height});
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width - side, 0}, std::pair{0, height - side},
                                   std::pair{width - side, height - side}}) {
            gl_.glScissor(x, y, side, side);
            gl_.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }

    // Puts back GL's initial blend function as well, so later drawing does not inherit the corner
    // pass's factors. The viewport stays as set above.
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glDisable(GL_BLEND);
    gl_.glBlendFunc(GL_ONE, GL_ZERO);
    gl_.glBindVertexArray(0);
    gl_.glUseProgram(0);
}

} // namespace tonaro
