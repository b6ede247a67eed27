#pragma once
// Shader programs written once for OpenGL 3.3 core and OpenGL ES 3.0 (internal to the GL
// renderer).
#include <epoxy/gl.h>

#include <string>

namespace bs::gl {

/// Compiles and links a program from vertex and fragment bodies; the version line and the ES
/// precision lines are prepended for the API in use, then `defines` (lines of "#define ...").
/// Returns 0 and fills `error` on failure.
GLuint buildProgram(bool gles, const char* vertex, const char* fragment, std::string& error,
                    const std::string& defines = {});

/// A uniform's location in a program (-1 when the program has none of that name).
inline GLint uniform(GLuint program, const char* name) {
  return glGetUniformLocation(program, name);
}

}  // namespace bs::gl
