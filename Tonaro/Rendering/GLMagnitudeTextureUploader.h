#pragma once

#include "Tonaro/Rendering/GLObject.h"
#include "Tonaro/Rendering/MagnitudeTextureUploading.h"

#include <QOpenGLExtraFunctions>

namespace tonaro {

// A GL_R32F texture, `width` texels wide (bins) and `height` rows high (columns), filled by glTexSubImage2D
// row ranges. Every call needs the context the uploader was made in to be current.
class GLMagnitudeTextureUploader final : public MagnitudeTextureUploading {
  public:
    explicit GLMagnitudeTextureUploader(QOpenGLExtraFunctions& gl) : gl_(gl) {}

    // False (and no texture) when the size exceeds GL_MAX_TEXTURE_SIZE or the driver cannot allocate it.
    bool create(int64_t width, int64_t height) override;
    void replaceAll(std::span<const float> values) override;
    void uploadRows(int64_t firstRow, int64_t rowCount, std::span<const float> values) override;
    void drop() override;

    GLuint texture() const { return texture_.name(); }
    int64_t width() const { return width_; }
    int64_t height() const { return height_; }

  private:
    void upload(int64_t firstRow, int64_t rowCount, const float* values);

    QOpenGLExtraFunctions& gl_;
    GLObject texture_;
    int64_t width_ = 0;
    int64_t height_ = 0;
};

} // namespace tonaro
