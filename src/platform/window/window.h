#pragma once
// The desktop (and later Android) window with its GL context.
#include <memory>
#include <string>

namespace bs {

/// A window with an OpenGL 3.3 core context (GLES 3.0 on Android).
class Window {
 public:
  /// Opens the window; ok() tells whether it worked (no display, no GL).
  Window(const std::string& title, int width, int height);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  bool ok() const { return impl_ != nullptr; }
  const std::string& error() const { return error_; }
  /// Handles pending window events; false once the player closed the window.
  bool pump();
  /// Clears the frame to a colour (until the renderer draws the scene).
  void clear(float r, float g, float b);
  void present();
  /// Seconds since the window opened, from the high-resolution clock.
  double seconds() const;
  int width() const;
  int height() const;

 private:
  struct Impl;
  Impl* impl_ = nullptr;
  std::string error_;
};

}  // namespace bs
