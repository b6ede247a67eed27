// The GL renderer's measurements: pass timing and the captured frame's bare draw.
#include <ctime>

#include "platform/gl/gl_program.h"
#include "platform/gl/renderer_state.h"

namespace bs {

using namespace gl;

// Records a pass in drawing order, which bareDraw relies on to decide when to clear. It keeps the
// framebuffer's name, not a copy of its contents, so that framebuffer must still exist when
// bareDraw runs.
void GlRenderer::Impl::beginCapture(GLuint fbo, int x, int y, int w, int h, const Mat4& vp,
                                    bool depthOnly) {
  if (!captureNext) return;
  CapturedPass p;
  p.fbo = fbo;
  p.x = x;
  p.y = y;
  p.w = w;
  p.h = h;
  p.viewProj = vp;
  p.depthOnly = depthOnly;
  captured.push_back(std::move(p));
}

// Seconds and nanoseconds both become milliseconds: 2 s and 500,000,000 ns give 2000 + 500 = 2500.
double GlRenderer::Impl::processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Charges the time since the previous call to `part`; with null it only restarts the clock.
// Waiting for the GPU first makes its work count, and adding rather than assigning lets render
// charge the resolve part twice.
void GlRenderer::Impl::lap(GlPassTimes::Part* part) {
  if (!passTiming) return;
  glFinish();
  const auto now = std::chrono::steady_clock::now();
  const double cpu = processCpuMs();
  if (part) {
    part->wall += std::chrono::duration<double, std::milli>(now - lapStart).count();
    part->cpu += cpu - lapCpuStart;
  }
  lapStart = now;
  lapCpuStart = cpu;
}

double GlRenderer::Impl::bareDraw() {
  if (captured.empty()) return 0;
  glUseProgram(bareProgram);
  std::vector<GLuint> buffers(captured.size());
  glGenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glEnableVertexAttribArray(0);
  for (size_t i = 0; i < captured.size(); ++i) {
    glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(captured[i].triangles.size() * sizeof(Vec3)),
                 captured[i].triangles.data(), GL_STATIC_DRAW);
  }
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // Completes the uploads before the clock starts, so that only the clears and draws are timed.
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < captured.size(); ++i) {
    const CapturedPass& p = captured[i];
    glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
    glViewport(p.x, p.y, p.w, p.h);
    // A clear covers the whole framebuffer whatever the viewport, so a run of passes into one
    // framebuffer clears only at its start: framebuffers 5, 5, 0 clear before the first and the
    // third pass.
    if (i == 0 || p.fbo != captured[i - 1].fbo)
      glClear(p.depthOnly ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUniformMatrix4fv(gl::uniform(bareProgram, "uViewProj"), 1, GL_FALSE, &p.viewProj[0][0]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(p.triangles.size()));
  }
  glFinish();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
  glDeleteVertexArrays(1, &vao);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glEnable(GL_CULL_FACE);
  return ms;
}

}  // namespace bs
