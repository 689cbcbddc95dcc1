/*
 * Allocates a float texture and copies magnitudes into it by whole rows. create() has to succeed
 * before the two write methods have any effect; both check the length of their input and then
 * share upload(), which does the GL work. The stored size describes the current texture and is
 * zero without one, so the checks and the reuse test rely on it.
 */
#include "Tonaro/Rendering/GLMagnitudeTextureUploader.h"

namespace tonaro {

bool GLMagnitudeTextureUploader::create(int64_t width, int64_t height) {
    // The next analysis of a file usually has the same layout: keeping the texture spares the driver a new
    // allocation before the first columns can show.
    if (texture_ && width == width_ && height == height_)
        return true;
    drop();
    GLint maximumSize = 0;
    gl_.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximumSize);
    if (width < 1 || height < 1 || width > maximumSize || height > maximumSize)
        return false;
    // Clears errors left by earlier GL calls, so that the check after the allocation reports on
    // this texture alone.
    while (gl_.glGetError() != GL_NO_ERROR) {
    }
    GLObject texture = GLObject::texture(gl_);
    gl_.glBindTexture(GL_TEXTURE_2D, texture.name());
    // Level 0 is declared the whole mipmap chain; otherwise GL's default minifying filter would
    // treat the texture as incomplete.
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                     GL_RED, GL_FLOAT, nullptr);
    const GLenum error = gl_.glGetError();
    gl_.glBindTexture(GL_TEXTURE_2D, 0);
    if (error != GL_NO_ERROR)
        return false;
    // Stored only on success. On the failure path the local object deletes the name and the size
    // stays zero from drop().
    texture_ = std::move(texture);
    width_ = width;
    height_ = height;
    return true;
}

void GLMagnitudeTextureUploader::replaceAll(std::span<const float> values) {
    if (values.size() < static_cast<size_t>(width_ * height_))
        return;
    upload(0, height_, values.data());
}

void GLMagnitudeTextureUploader::uploadRows(int64_t firstRow, int64_t rowCount,
                                            std::span<const float> values) {
    if (firstRow < 0 || rowCount < 1 || firstRow + rowCount > height_ ||
        values.size() < static_cast<size_t>(width_ * rowCount))
        return;
    upload(firstRow, rowCount, values.data());
}

void GLMagnitudeTextureUploader::drop() {
    texture_.reset();
    width_ = 0;
    height_ = 0;
}

void GLMagnitudeTextureUploader::upload(int64_t firstRow, int64_t rowCount, const float* values) {
    if (!texture_)
        return;
    gl_.glBindTexture(GL_TEXTURE_2D, texture_.name());
    // Rows are tightly packed floats; the scene graph may have left other unpack settings behind.
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_.glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl_.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // With an unpack buffer bound, GL would read `values` as an offset into that buffer instead of
    // as a memory address.
    gl_.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(firstRow), static_cast<GLsizei>(width_),
                        static_cast<GLsizei>(rowCount), GL_RED, GL_FLOAT, values);
    gl_.glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace tonaro
