#pragma once
// Time spent in named phases of the engine's frame, summed per thread, so that a bench can show
// where the main thread works and waits and how the workers share the jobs. Off unless enabled:
// a span then costs one relaxed load.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace bs {

/// A named phase; make one per name, once (a function-local static).
class PhaseId {
 public:
  /// `name` must outlive the program (a string literal).
  explicit PhaseId(const char* name);
  int index() const { return index_; }

 private:
  int index_;
};

/// Times one phase from construction to destruction on the calling thread, when enabled.
class PhaseSpan {
 public:
  explicit PhaseSpan(const PhaseId& id);
  ~PhaseSpan();
  PhaseSpan(const PhaseSpan&) = delete;
  PhaseSpan& operator=(const PhaseSpan&) = delete;

 private:
  int index_;
  int64_t began_ = 0;
};

/// What one phase cost, summed over its spans.
struct PhaseTotal {
  std::string name;
  double mainSeconds = 0;     // on the thread that enabled the clock
  double workerSeconds = 0;   // on every other thread together
  double longestSeconds = 0;  // the longest single span on any thread
  uint64_t spans = 0;
};

/// The switch and the totals of the phase spans.
class PhaseClock {
 public:
  /// Starts (from zero) or stops timing; the calling thread counts as the main thread.
  static void enable(bool on);
  static bool enabled() { return on_.load(std::memory_order_relaxed); }
  /// Every phase that ran a span, in the order the phases were first named. Call while no
  /// other thread runs spans.
  static std::vector<PhaseTotal> totals();

 private:
  friend class PhaseSpan;
  static std::atomic<bool> on_;
};

}  // namespace bs
