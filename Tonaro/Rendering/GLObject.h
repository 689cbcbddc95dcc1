/*
 * Gives OpenGL names move-only ownership. The factories below pair each new name with the function
 * that deletes its kind, and reset() is the one place where that function runs, reached from the
 * destructor and from move assignment. Name 0 means that nothing is owned.
 */
#pragma once

#include <QOpenGLExtraFunctions>

#include <utility>

namespace tonaro {

// Owns one OpenGL object name (texture, buffer, program, …) and deletes it on destruction. The context that
// made the object must be current whenever a GLObject is reset or destroyed.
class GLObject {
  public:
    using Deleter = void (*)(QOpenGLExtraFunctions&, GLuint);

    GLObject() = default;
    // Takes over `name`; `gl` is kept by address and must outlive the object.
    GLObject(QOpenGLExtraFunctions& gl, GLuint name, Deleter deleter)
        : gl_(&gl), name_(name), deleter_(deleter) {}
    ~GLObject() { reset(); }
    // Zeroing the source's name keeps its destructor from deleting the object that has just moved
    // here.
    GLObject(GLObject&& other) noexcept
        : gl_(other.gl_), name_(std::exchange(other.name_, 0)), deleter_(other.deleter_) {}
    // The object held so far is deleted first, so assigning over a member replaces its GL object
    // without a leak. The self check keeps that deletion from destroying the very name being
    // moved.
    GLObject& operator=(GLObject&& other) noexcept {
        if (this != &other) {
            reset();
            gl_ = other.gl_;
            name_ = std::exchange(other.name_, 0);
            deleter_ = other.deleter_;
        }
        return *this;
    }
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    GLuint name() const { return name_; }
    explicit operator bool() const { return name_ != 0; }

    // Calling it again is harmless, because the name is zero after the first time.
    void reset() {
        if (name_ != 0 && gl_ != nullptr && deleter_ != nullptr)
            deleter_(*gl_, name_);
        name_ = 0;
    }

    static GLObject texture(QOpenGLExtraFunctions& gl) {
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        // A lambda without captures converts to the plain function pointer `Deleter`; the
        // functions it needs arrive as its argument.
        return GLObject(gl, name, [](QOpenGLExtraFunctions& f, GLuint n) { f.glDeleteTextures(1, &n); });
    }
    static GLObject buffer(QOpenGLExtraFunctions& gl) {
        GLuint name = 0;
        gl.glGenBuffers(1, &name);
        return GLObject(gl, name, [](QOpenGLExtraFunctions& f, GLuint n) { f.glDeleteBuffers(1, &n); });
    }
    static GLObject vertexArray(QOpenGLExtraFunctions& gl) {
        GLuint name = 0;
        gl.glGenVertexArrays(1, &name);
        return GLObject(gl, name, [](QOpenGLExtraFunctions& f, GLuint n) { f.glDeleteVertexArrays(1, &n); });
    }
    static GLObject sampler(QOpenGLExtraFunctions& gl) {
        GLuint name = 0;
        gl.glGenSamplers(1, &name);
        return GLObject(gl, name, [](QOpenGLExtraFunctions& f, GLuint n) { f.glDeleteSamplers(1, &n); });
    }
    // glCreateShader returns 0 on failure, which makes the result test false.
    static GLObject shader(QOpenGLExtraFunctions& gl, GLenum type) {
        return GLObject(gl, gl.glCreateShader(type),
                        [](QOpenGLExtraFunctions& f, GLuint n) { f.glDeleteShader(n); });
    }
    static GLObject program(QOpenGLExtraFunctions& gl) {
        return GLObject(gl, gl.glCreateProgram(),
                        [](QOpenGLExtraFunctions& f, GLuint n) { f.glDeleteProgram(n); });
    }

  private:
    QOpenGLExtraFunctions* gl_ = nullptr;
    GLuint name_ = 0;
    Deleter deleter_ = nullptr;
};

} // namespace tonaro
