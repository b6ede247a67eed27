#pragma once
// The desktop (and later Android) window with its GL context.
#include <functional>
#include <memory>
#include <string>

#include "platform/input/input.h"

namespace bs {

/// How the window's GL context is made.
struct WindowConfig {
  /// An OpenGL ES 3.0 context through EGL (the phones' API) instead of OpenGL 3.3 core.
  bool gles = false;
  /// Draws without any display through SDL's offscreen video driver (EGL, no window shows).
  /// Without it, a machine with no display (no X11 or Wayland) gives no window at all.
  bool offscreen = false;
};

/// The platform's own folder for this app's files (SDL's per-app storage path, ending in '/'),
/// or empty on desktop Linux, where the XDG folders are the place.
std::string platformStorageFolder();

/// What the platform tells the app about its life (a phone's system sends these).
enum class AppEvent { EnterBackground, EnterForeground, LowMemory };

/// A resizable window with an OpenGL 3.3 core context (or ES 3.0).
class Window {
 public:
  /// Opens the window; ok() tells whether it worked (no display, no GL).
  Window(const std::string& title, int width, int height, WindowConfig config = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  bool ok() const { return impl_ != nullptr; }
  const std::string& error() const { return error_; }
  /// Whether the window failed because there is no display to open it on.
  bool noDisplay() const { return noDisplay_; }
  /// Receives the window's keyboard, mouse and touch events as engine input events.
  using InputSink = std::function<void(const InputEvent&)>;
  void setInputSink(InputSink sink) { sink_ = std::move(sink); }
  /// Receives the app's lifecycle events.
  using AppSink = std::function<void(AppEvent)>;
  void setAppSink(AppSink sink) { appSink_ = std::move(sink); }
  /// Sleeps until an event arrives or `ms` pass (an app in the background draws nothing).
  void waitForEvent(int ms);
  /// Handles pending window events (input goes to the sink); false once the player closed the
  /// window.
  bool pump();
  /// Clears the frame to a colour (until the renderer draws the scene).
  void clear(float r, float g, float b);
  void present();
  /// Display refreshes per shown frame: 0 off, 1 every refresh, 2 every second one.
  void setSwapInterval(int interval);
  /// Drops the GL context, and every GL object in it, and makes a new one current: what a
  /// phone does to an app in the background. False (with error()) when no new context could be
  /// made; the window then cannot draw.
  bool recreateContext();
  /// Whether the context is OpenGL ES.
  bool gles() const { return config_.gles; }
  /// The system clipboard's text (empty when it holds none).
  std::string clipboardText() const;
  void setClipboardText(const std::string& text);
  /// Seconds since the window opened, from the high-resolution clock.
  double seconds() const;
  int width() const;
  int height() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
  bool noDisplay_ = false;
  InputSink sink_;
  AppSink appSink_;
  WindowConfig config_;
  int swapInterval_ = -1;
};

}  // namespace bs
