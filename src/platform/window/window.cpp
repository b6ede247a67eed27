#include "platform/window/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace bs {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  Uint64 start = 0;
};

Window::Window(const std::string& title, int width, int height) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error_ = SDL_GetError();
    return;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  auto* impl = new Impl;
  impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (impl->window) impl->gl = SDL_GL_CreateContext(impl->window);
  if (!impl->window || !impl->gl) {
    error_ = SDL_GetError();
    if (impl->window) SDL_DestroyWindow(impl->window);
    delete impl;
    SDL_Quit();
    return;
  }
  SDL_GL_SetSwapInterval(1);
  impl->start = SDL_GetPerformanceCounter();
  impl_ = impl;
}

Window::~Window() {
  if (!impl_) return;
  SDL_GL_DeleteContext(impl_->gl);
  SDL_DestroyWindow(impl_->window);
  delete impl_;
  SDL_Quit();
}

bool Window::pump() {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e))
    if (e.type == SDL_QUIT) open = false;
  return open;
}

void Window::clear(float r, float g, float b) {
  glViewport(0, 0, width(), height());
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Window::present() { SDL_GL_SwapWindow(impl_->window); }

double Window::seconds() const {
  return static_cast<double>(SDL_GetPerformanceCounter() - impl_->start) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

int Window::width() const {
  int w = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, nullptr);
  return w;
}

int Window::height() const {
  int h = 0;
  SDL_GL_GetDrawableSize(impl_->window, nullptr, &h);
  return h;
}

}  // namespace bs
