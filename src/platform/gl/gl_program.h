#pragma once
// Shader programs written once for OpenGL 3.3 core and OpenGL ES 3.0 (internal to the GL
// renderer).
#include <epoxy/gl.h>

#include <string>

#include "platform/gl/program_sources.h"

namespace bs::gl {

/// Compiles and links a program from its source, with the head for the API in use (see
/// shaderHead). Returns 0 and fills `error` (naming the program) on failure.
GLuint buildProgram(bool gles, const ProgramSource& source, std::string& error);

/// A uniform's location in a program (-1 when the program has none of that name).
inline GLint uniform(GLuint program, const char* name) {
  return glGetUniformLocation(program, name);
}

}  // namespace bs::gl
