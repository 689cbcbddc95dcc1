/*
 * Turns two shader sources into a linked program. Each stage is compiled and checked on its own
 * before linking, and a failure at any checked step throws with the driver's log in the message.
 * The GL names live in GLObjects, so an exception releases whatever had been created by then.
 */
#include "Tonaro/Rendering/GLProgram.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tonaro {

namespace {

std::string infoLog(QOpenGLExtraFunctions& gl, GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        gl.glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        gl.glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating null, while `written` does not: for "error\n"
    // they are 7 and 6, and trimming leaves "error". At least one character is allocated even when
    // there is no log.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    if (isProgram)
        gl.glGetProgramInfoLog(object, length, &written, log.data());
    else
        gl.glGetShaderInfoLog(object, length, &written, log.data());
    log.resize(static_cast<size_t>(std::max(written, 0)));
    while (!log.empty() && (log.back() == '\n' || log.back() == ' '))
        log.pop_back();
    return log;
}

GLObject compileStage(QOpenGLExtraFunctions& gl, GLenum type, const char* source, const std::string& name) {
    GLObject shader = GLObject::shader(gl, type);
    if (!shader)
        throw std::runtime_error("no se pudo crear la etapa " + name);
    gl.glShaderSource(shader.name(), 1, &source, nullptr);
    gl.glCompileShader(shader.name());
    GLint compiled = GL_FALSE;
    gl.glGetShaderiv(shader.name(), GL_COMPILE_STATUS, &compiled);
    // The log is read while the message is being built, before unwinding deletes the shader.
    if (compiled != GL_TRUE)
        throw std::runtime_error("la etapa " + name +
                                 " no compila: " + infoLog(gl, shader.name(), false));
    return shader;
}

} // namespace

GLObject linkGLProgram(QOpenGLExtraFunctions& gl, const std::string& name, const char* vertexSource,
                       const char* fragmentSource) {
    GLObject vertex = compileStage(gl, GL_VERTEX_SHADER, vertexSource, name + "Vertex");
    GLObject fragment = compileStage(gl, GL_FRAGMENT_SHADER, fragmentSource, name + "Fragment");
    GLObject program = GLObject::program(gl);
    gl.glAttachShader(program.name(), vertex.name());
    gl.glAttachShader(program.name(), fragment.name());
    gl.glLinkProgram(program.name());
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program.name(), GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        throw std::runtime_error("el programa no enlaza: " + infoLog(gl, program.name(), true));
    // GL only marks a deleted shader while it is still attached to a program. Detaching lets both
    // stages be freed when this function returns; the linked program no longer needs them.
    gl.glDetachShader(program.name(), vertex.name());
    gl.glDetachShader(program.name(), fragment.name());
    return program;
}

} // namespace tonaro
