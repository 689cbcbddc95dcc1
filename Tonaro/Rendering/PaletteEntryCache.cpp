/*
 * Adds an integer texture to the caller's framebuffer as a second draw target and takes it off
 * again. The texture is kept between recordings of the same size. Each successful beginRecording()
 * needs an endRecording() while the same framebuffer is still bound, since both act on the current
 * binding.
 */
#include "Tonaro/Rendering/PaletteEntryCache.h"

namespace tonaro {

bool PaletteEntryCache::beginRecording(int width, int height) {
    if (unusable_ || width <= 0 || height <= 0)
        return false;
    GLint framebuffer = 0;
    gl_.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0)
        return false;
    if (!texture_ || width != width_ || height != height_) {
        texture_ = GLObject::texture(gl_);
        gl_.glBindTexture(GL_TEXTURE_2D, texture_.name());
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Integer textures cannot be filtered linearly; with GL's default filters this one would
        // be incomplete.
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_R16UI, width, height, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT,
                         nullptr);
        gl_.glBindTexture(GL_TEXTURE_2D, 0);
        width_ = width;
        height_ = height;
        // A new texture has to pass the completeness check again.
        checked_ = false;
    }
    gl_.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, texture_.name(), 0);
    const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    gl_.glDrawBuffers(2, buffers);
    if (!checked_) {
        // Once per texture: the framebuffer's other attachments (multisampled, say) may not go with it.
        if (gl_.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Detaches before the texture is deleted and leaves the framebuffer usable for drawing
            // colours alone.
            endRecording();
            texture_.reset();
            unusable_ = true;
            return false;
        }
        checked_ = true;
    }
    return true;
}

void PaletteEntryCache::endRecording() {
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    gl_.glDrawBuffers(1, &buffer);
    gl_.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
}

} // namespace tonaro
