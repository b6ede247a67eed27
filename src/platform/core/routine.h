#pragma once
// Timed routines: C++20 coroutines owned by a behaviour and resumed by the world each frame.
//
//   Routine fadeOut() {
//     for (float t = 0; t < 1; t += 0.1f) { setAlpha(1 - t); co_await WaitSeconds{0.1f}; }
//     co_await otherRoutine();  // runs as a child until it ends
//   }
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace bs {

/// Names one started routine; 0 is none.
struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const RoutineId&) const = default;
};

/// What a suspended routine waits for.
struct WaitState {
  enum class Kind { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame, Until };
  Kind kind = Kind::None;
  double until = 0;    // wake time on the game or real clock
  uint64_t frame = 0;  // frame the wait began in
  std::function<bool()> predicate;
};

namespace detail {
/// The wait slot of the routine the scheduler is resuming right now.
WaitState*& currentWait();
/// The innermost coroutine of the routine being resumed (a child while one runs).
std::coroutine_handle<>*& currentLeaf();
double gameClock();
double realClock();
uint64_t frameCount();
}  // namespace detail

/// A coroutine that the world schedules; returned by any function that uses co_await waits.
class Routine {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        if (auto c = h.promise().continuation) {
          *detail::currentLeaf() = c;
          return c;
        }
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  Handle release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a routine inside another runs it as a child, to its end.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
    h_.promise().continuation = parent;
    *detail::currentLeaf() = h_;
    return h_;
  }
  void await_resume() {
    if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  Handle h_;
};

/// Waits `seconds` of game time: stretched by the time scale, standing still while it is 0.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {
    *detail::currentWait() = {
        WaitState::Kind::GameSeconds, detail::gameClock() + seconds, detail::frameCount(), {}};
  }
  void await_resume() const noexcept {}
};

/// Waits `seconds` of real time, whatever the time scale.
struct WaitRealSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {
    *detail::currentWait() = {
        WaitState::Kind::RealSeconds, detail::realClock() + seconds, detail::frameCount(), {}};
  }
  void await_resume() const noexcept {}
};

/// Resumes in the next frame's routine step.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {
    *detail::currentWait() = {WaitState::Kind::NextFrame, 0, detail::frameCount(), {}};
  }
  void await_resume() const noexcept {}
};

/// Resumes at the end of this frame, after rendering.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {
    *detail::currentWait() = {WaitState::Kind::EndOfFrame, 0, detail::frameCount(), {}};
  }
  void await_resume() const noexcept {}
};

/// Resumes in the first routine step (from the next frame on) where `predicate` is true.
struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(std::coroutine_handle<>) const {
    *detail::currentWait() = {WaitState::Kind::Until, 0, detail::frameCount(), predicate};
  }
  void await_resume() const noexcept {}
};

}  // namespace bs
