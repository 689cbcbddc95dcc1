#pragma once

#include "Tonaro/Rendering/GLObject.h"

#include <QOpenGLExtraFunctions>

#include <string>

namespace tonaro {

// Compiles a vertex and a fragment stage and links them into a program in the current context. Throws
// std::runtime_error with a Spanish description naming the stage ("la etapa <name>Fragment no compila: …",
// with the driver's log) when a stage does not compile or the program does not link.
GLObject linkGLProgram(QOpenGLExtraFunctions& gl, const std::string& name, const char* vertexSource,
                       const char* fragmentSource);

} // namespace tonaro
