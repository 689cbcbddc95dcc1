#pragma once

#include "Tonaro/Rendering/GLObject.h"

#include <QOpenGLExtraFunctions>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tonaro {

// Finishes a drawn picture in its own framebuffer: lays a translucent black backing under the columns that
// may be see-through and rounds the view's corners. The scene then shows the framebuffer as a plain texture,
// which a software rasteriser copies far faster than it runs an effect over it on every frame of the window.
class PlotFramePainter {
  public:
    struct Frame {
        float cornerRadius = 0.0f; // pixels
        float backingAlpha = 0.0f; // opacity of the black under see-through pixels
        bool isEmpty() const { return cornerRadius <= 0.0f && backingAlpha <= 0.0f; }
        friend bool operator==(const Frame&, const Frame&) = default;
    };
    // Pixel columns x … x + width − 1.
    using ColumnRun = std::pair<int, int>;

    // Builds the program in the current context; throws std::runtime_error (Spanish) when it cannot.
    explicit PlotFramePainter(QOpenGLExtraFunctions& gl);

    // Blends the frame over the `width` × `height` view in the bound framebuffer: the backing under
    // `seeThrough` columns (premultiplied "destination over"), then each corner scaled by its coverage.
    // Leaves blending, scissoring, the program and the vertex array unset.
    void paint(const std::vector<ColumnRun>& seeThrough, int width, int height, const Frame& frame);

  private:
    QOpenGLExtraFunctions& gl_;
    GLObject program_;
    GLObject vertexArray_;
    GLint colorLocation_ = -1;
    GLint roundingLocation_ = -1;
};

} // namespace tonaro
