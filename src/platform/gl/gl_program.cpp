/*
 * Turns a ProgramSource into a linked GL program: both stages get the same head, are compiled in
 * turn and then linked. A failure at any step frees what was created so far, returns 0 and passes
 * the driver's log up through `error`. On success `error` is left untouched.
 */
#include "platform/gl/gl_program.h"

#include <vector>

namespace bs::gl {

namespace {

GLuint compile(GLenum type, const std::string& source, std::string& error) {
  GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed character, so that an empty log still reads as a terminated string.
    std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    error =
        std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint buildProgram(bool gles, const ProgramSource& source, std::string& error) {
  const std::string head = shaderHead(gles, source.defines);
  GLuint vs = compile(GL_VERTEX_SHADER, head + source.vertex, error);
  if (!vs) {
    error = source.name + ": " + error;
    return 0;
  }
  GLuint fs = compile(GL_FRAGMENT_SHADER, head + source.fragment, error);
  if (!fs) {
    error = source.name + ": " + error;
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked here; GL frees them together with the program, also when
  // linking fails.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
    glGetProgramInfoLog(p, len, nullptr, log.data());
    error = source.name + ": link: " + log.data();
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace bs::gl
