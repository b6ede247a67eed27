/*
 * Opens an SDL window with an OpenGL or OpenGL ES context and turns SDL's events into engine input
 * and app events. The constructor sets impl_ only once both window and context exist, and methods
 * that use impl_ count on that, so ok() must hold before they are called. pump() drains the event
 * queue and hands each translated event to the sinks during the call. Positions leave here in
 * drawable pixels with the origin at the bottom left, the same units as width() and height().
 */
#include "platform/window/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace bs {

namespace {

// SDL's codes below 128 are the ASCII characters, and Key uses the same numbers there: 'a' is 97
// in both. The cast is kept only if keyName() knows the value. Keys outside that range need the
// table, and a key with no match gives nullopt, which pump() drops.
std::optional<Key> keyOf(SDL_Keycode sym) {
  if (sym > 0 && sym < 128) {
    const auto key = static_cast<Key>(sym);
    if (!keyName(key).empty()) return key;
    return std::nullopt;
  }
  switch (sym) {
    case SDLK_KP_0:
      return Key::Keypad0;
    case SDLK_KP_1:
      return Key::Keypad1;
    case SDLK_KP_2:
      return Key::Keypad2;
    case SDLK_KP_3:
      return Key::Keypad3;
    case SDLK_KP_4:
      return Key::Keypad4;
    case SDLK_KP_5:
      return Key::Keypad5;
    case SDLK_KP_6:
      return Key::Keypad6;
    case SDLK_KP_7:
      return Key::Keypad7;
    case SDLK_KP_8:
      return Key::Keypad8;
    case SDLK_KP_9:
      return Key::Keypad9;
    case SDLK_KP_PERIOD:
      return Key::KeypadPeriod;
    case SDLK_KP_DIVIDE:
      return Key::KeypadDivide;
    case SDLK_KP_MULTIPLY:
      return Key::KeypadMultiply;
    case SDLK_KP_MINUS:
      return Key::KeypadMinus;
    case SDLK_KP_PLUS:
      return Key::KeypadPlus;
    case SDLK_KP_ENTER:
      return Key::KeypadEnter;
    case SDLK_KP_EQUALS:
      return Key::KeypadEquals;
    case SDLK_UP:
      return Key::UpArrow;
    case SDLK_DOWN:
      return Key::DownArrow;
    case SDLK_RIGHT:
      return Key::RightArrow;
    case SDLK_LEFT:
      return Key::LeftArrow;
    case SDLK_INSERT:
      return Key::Insert;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_PAUSE:
      return Key::Pause;
    case SDLK_AC_BACK:
      return Key::Escape;  // the Android back key
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RCTRL:
      return Key::RightControl;
    case SDLK_LCTRL:
      return Key::LeftControl;
    case SDLK_RALT:
      return Key::RightAlt;
    case SDLK_LALT:
      return Key::LeftAlt;
    default:
      break;
  }
  // Relies on F1 to F12 being consecutive in both enumerations: F3 is SDLK_F1 + 2 and so becomes
  // Key::F1 + 2.
  if (sym >= SDLK_F1 && sym <= SDLK_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (sym - SDLK_F1));
  return std::nullopt;
}

// The numbering differs from SDL's, where middle is 2 and right is 3; here right is 1 and middle
// is 2. Other buttons are ignored.
std::optional<int> buttonOf(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return std::nullopt;
  }
}

// Left to itself, SDL falls through to its offscreen driver where no display is, and draws
// where no one sees it: the drivers tried are those of a display that is there (a driver the
// user names in SDL_VIDEODRIVER still wins). False when there is none.
bool chooseDisplayDriver() {
#ifdef __ANDROID__
  return true;
#else
  // A variable that is set but empty counts as not set.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("SDL_VIDEODRIVER")) return true;
  // With both variables set the hint reads "x11,wayland", and SDL tries the drivers in that order.
  std::string drivers;
  if (set("DISPLAY")) drivers = "x11";
  if (set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  if (drivers.empty()) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  return true;
#endif
}

}  // namespace

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  Uint64 start = 0;
  std::map<SDL_FingerID, int> fingers;  // device finger -> lowest free finger id

  // Window coordinates (top-left origin, points) to drawable pixels, origin bottom-left.
  Vec2 toScreen(int x, int y) const {
    // SDL's y grows downwards, so it is subtracted from the drawable height. With an 800x600
    // window and a 1600x1200 drawable both factors are 2, and the point (100, 50) becomes (200,
    // 1100). A window side of 0 uses factor 1 instead of dividing by zero.
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    const float sx = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    const float sy = h > 0 ? static_cast<float>(ph) / static_cast<float>(h) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(ph) - static_cast<float>(y) * sy};
  }
  // Finger positions come as fractions of the window from the top left: (0.25, 0.25) on a
  // 1600x1200 drawable becomes (400, 900).
  Vec2 fingerToScreen(float nx, float ny) const {
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    return {nx * static_cast<float>(pw), (1.0f - ny) * static_cast<float>(ph)};
  }
  // Gives a device finger the smallest id not in use and keeps it until the finger lifts. With ids
  // 0 and 1 down, lifting 0 makes the next new finger 0 again. A lookup of an unknown finger also
  // adds it to the map.
  int fingerId(SDL_FingerID device) {
    auto it = fingers.find(device);
    if (it != fingers.end()) return it->second;
    auto taken = [this](int v) {
      for (const auto& entry : fingers)
        if (entry.second == v) return true;
      return false;
    };
    int id = 0;
    while (taken(id)) ++id;
    fingers[device] = id;
    return id;
  }
};

// The order matters: hints must be set before SDL_Init picks a driver, and GL attributes before
// the window and context are created. Every failure returns with error_ set and impl_ still null.
Window::Window(const std::string& title, int width, int height, WindowConfig config)
    : config_(config) {
#ifdef __ANDROID__
  config.gles = config_.gles = true;  // phones have OpenGL ES only
  // SDL would otherwise hold the game's thread inside the event pump from the moment the app
  // is paused, before the game has seen that it went to the background: the game's own loop
  // must hear it, to stop game time and make the settings durable while it may still run.
  SDL_SetHint(SDL_HINT_ANDROID_BLOCK_ON_PAUSE, "0");
#endif
  // ES contexts come through EGL on X11 too, as on the phones.
  if (config.gles) SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (config.offscreen) {
    // Override priority makes this win even over an SDL_VIDEODRIVER set in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  } else if (!chooseDisplayDriver()) {
    error_ = "no display";
    noDisplay_ = true;
    return;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error_ = SDL_GetError();
    noDisplay_ = !config.offscreen;  // the display named cannot be reached
    return;
  }
  if (config.gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  auto impl = std::make_unique<Impl>();
  impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (impl->window) impl->gl = SDL_GL_CreateContext(impl->window);
  if (!impl->window || !impl->gl) {
    // The message is fetched before the cleanup, whose own SDL calls could replace it. Impl has no
    // destructor of its own, so a window without a context is destroyed by hand.
    error_ = SDL_GetError();
    if (impl->window) SDL_DestroyWindow(impl->window);
    impl.reset();
    SDL_Quit();
    return;
  }
  impl->start = SDL_GetPerformanceCounter();
  impl_ = std::move(impl);
}

// The context goes before its window, and SDL shuts down last. With a null impl_ there is no
// window or context left to release.
Window::~Window() {
  if (!impl_) return;
  SDL_GL_DeleteContext(impl_->gl);
  SDL_DestroyWindow(impl_->window);
  impl_.reset();
  SDL_Quit();
}

// A quit request does not end the loop: the events queued behind it are still delivered, and only
// then is false returned. Input that arrives with no sink set is discarded.
bool Window::pump() {
  SDL_Event e;
  bool open = true;
  auto emit = [this](const InputEvent& ev) {
    if (sink_) sink_(ev);
  };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Auto-repeat is dropped, so a held key reports one press.
        if (e.key.repeat) break;
        if (auto key = keyOf(e.key.keysym.sym))
          emit(e.type == SDL_KEYDOWN ? InputEvent::keyDown(*key) : InputEvent::keyUp(*key));
        break;
      case SDL_MOUSEMOTION:
        // Touches arrive as finger events; the mouse copies SDL makes of them are dropped.
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          emit(InputEvent::mouseMove(impl_->toScreen(e.motion.x, e.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (auto b = buttonOf(e.button.button)) {
          // The move goes first, so the receiver has the pointer at the place of the press or
          // release before the button changes.
          emit(InputEvent::mouseMove(impl_->toScreen(e.button.x, e.button.y)));
          emit(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::mouseDown(*b) : InputEvent::mouseUp(*b));
        }
        break;
      case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID) {
          // A flipped wheel reports reversed values; negating them gives both modes the same sign,
          // so a flipped -1 counts as 1 notch.
          const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
          emit(InputEvent::scroll(static_cast<float>(notches) * Input::kScrollPerNotch));
        }
        break;
      case SDL_FINGERDOWN:
        emit(InputEvent::touchDown(impl_->fingerId(e.tfinger.fingerId),
                                   impl_->fingerToScreen(e.tfinger.x, e.tfinger.y)));
        break;
      case SDL_FINGERMOTION:
        emit(InputEvent::touchMove(impl_->fingerId(e.tfinger.fingerId),
                                   impl_->fingerToScreen(e.tfinger.x, e.tfinger.y)));
        break;
      case SDL_FINGERUP: {
        // The id is looked up before the erase below; afterwards fingerId() would register the
        // lifted finger anew and leave its id taken.
        InputEvent up = InputEvent::touchUp(impl_->fingerId(e.tfinger.fingerId));
        up.position = impl_->fingerToScreen(e.tfinger.x, e.tfinger.y);
        up.hasPosition = true;
        impl_->fingers.erase(e.tfinger.fingerId);
        emit(up);
        break;
      }
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERFOREGROUND:
      case SDL_APP_LOWMEMORY:
        if (appSink_)
          appSink_(e.type == SDL_APP_WILLENTERBACKGROUND  ? AppEvent::EnterBackground
                   : e.type == SDL_APP_DIDENTERFOREGROUND ? AppEvent::EnterForeground
                                                          : AppEvent::LowMemory);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Releases may not arrive without focus, so the ids are freed here. A finger that moves
          // afterwards is given an id afresh.
          impl_->fingers.clear();
          emit({InputEvent::Type::FocusLost});
        }
        break;
      default:
        break;
    }
  }
  return open;
}

void Window::clear(float r, float g, float b) {
  // The size is read on each call, so a resized window gets a matching viewport with its next
  // clear.
  glViewport(0, 0, width(), height());
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::string platformStorageFolder() {
#if defined(__linux__) && !defined(__ANDROID__)
  return {};
#else
  // SDL allocates the string, which is copied and then released with SDL_free. A failure gives an
  // empty string, just as desktop Linux does.
  char* dir = SDL_GetPrefPath("", "battlesim");
  if (!dir) return {};
  std::string out = dir;
  SDL_free(dir);
  return out;
#endif
}

// With a null event SDL leaves the arrived event in the queue, so the next pump() still gets it.
void Window::waitForEvent(int ms) { SDL_WaitEventTimeout(nullptr, ms); }

void Window::present() { SDL_GL_SwapWindow(impl_->window); }

std::string Window::clipboardText() const {
  char* text = SDL_GetClipboardText();  // an empty string, never null, when there is none
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

void Window::setClipboardText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

// The GL attributes set in the constructor still apply, so the new context is of the same kind.
// The old one is released from the thread before it is deleted. Go by the return value, as impl_
// stays set even on failure.
bool Window::recreateContext() {
  SDL_GL_MakeCurrent(impl_->window, nullptr);
  SDL_GL_DeleteContext(impl_->gl);
  impl_->gl = SDL_GL_CreateContext(impl_->window);
  if (!impl_->gl) {
    error_ = SDL_GetError();
    return false;
  }
  swapInterval_ = -1;  // the new context has the driver's own until it is set again
  return true;
}

void Window::setSwapInterval(int interval) {
  if (interval == swapInterval_) return;
  // Remembers the interval asked for, not the one the driver took: if 2 is refused and 1 is used,
  // a further call with 2 returns early instead of trying again.
  swapInterval_ = interval;
  // Some drivers refuse intervals above 1; every refresh is the nearest they offer.
  if (SDL_GL_SetSwapInterval(interval) != 0 && interval > 1) SDL_GL_SetSwapInterval(1);
}

// Counter ticks divided by ticks per second: 5,000,000 ticks at 10,000,000 per second give 0.5.
double Window::seconds() const {
  return static_cast<double>(SDL_GetPerformanceCounter() - impl_->start) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// Drawable pixels, which on a high-density display can exceed the size the window was opened with.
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
