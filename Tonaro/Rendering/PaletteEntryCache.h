#pragma once

#include "Tonaro/Rendering/GLObject.h"

#include <QOpenGLExtraFunctions>

namespace tonaro {

// A GL_R16UI texture of the view's size holding the palette entry behind every pixel of a picture, written
// beside the picture's colours while recording. While the picture stays the same, a frame that only changes
// the palette (a cross-fade) reads one entry and the palette per pixel instead of computing each level again.
// What the entries stand for is the owner's to keep. Every call needs the context the cache was made in to be
// current.
class PaletteEntryCache {
  public:
    explicit PaletteEntryCache(QOpenGLExtraFunctions& gl) : gl_(gl) {}

    GLuint texture() const { return texture_.name(); }

    // Attaches the entry texture, sized `width` × `height`, as the bound draw framebuffer's second colour
    // buffer, so that the next draws write entries beside colours. False, with nothing attached, when the
    // bound framebuffer is the window's own or the driver cannot draw into both.
    bool beginRecording(int width, int height);
    // Detaches the entry texture and leaves the framebuffer drawing into its first colour buffer alone.
    void endRecording();

  private:
    QOpenGLExtraFunctions& gl_;
    GLObject texture_;
    int width_ = 0;
    int height_ = 0;
    bool checked_ = false;  // the framebuffer was found complete with this texture
    bool unusable_ = false; // the driver could not draw into both buffers: no cache from now on
};

} // namespace tonaro
