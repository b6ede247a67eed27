// The phase clock: spans are summed per phase, the main thread's apart from the others'.
#include "platform/core/phase_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace bs {
namespace {

// The result points into the caller's vector, so it is valid only while that vector lives and is
// unchanged; null means no total has that name.
const PhaseTotal* find(const std::vector<PhaseTotal>& totals, const std::string& name) {
  const auto at = std::find_if(totals.begin(), totals.end(),
                               [&](const PhaseTotal& t) { return t.name == name; });
  return at == totals.end() ? nullptr : &*at;
}

// Spins until the steady clock has advanced by at least the given time. It may overrun, so the
// tests put only lower bounds on absolute durations.
void busy(std::chrono::microseconds for_) {
  const auto until = std::chrono::steady_clock::now() + for_;
  while (std::chrono::steady_clock::now() < until) {
  }
}

TEST(PhaseClock, SumsSpansPerPhaseWithTheMainThreadApart) {
  static const PhaseId outer("test: outer");
  static const PhaseId inner("test: inner");
  EXPECT_EQ(PhaseId("test: inner").index(), inner.index()) << "one index per name";

  PhaseClock::enable(true);
  for (int i = 0; i < 3; ++i) {
    PhaseSpan a(outer);
    busy(std::chrono::microseconds(200));
    // Destroyed before the outer span, so each pass gives the outer at least 200 + 100 = 300 µs,
    // or 900 µs over three passes.
    PhaseSpan b(inner);
    busy(std::chrono::microseconds(100));
  }
  std::thread other([] {
    PhaseSpan b(inner);
    busy(std::chrono::microseconds(2000));
  });
  // Joining first ensures the worker's span has closed before the totals are read.
  other.join();
  const auto totals = PhaseClock::totals();
  PhaseClock::enable(false);

  const PhaseTotal* o = find(totals, "test: outer");
  const PhaseTotal* n = find(totals, "test: inner");
  ASSERT_TRUE(o && n);
  EXPECT_EQ(o->spans, 3u);
  // Three spans from the loop and one from the other thread.
  EXPECT_EQ(n->spans, 4u);
  EXPECT_GE(o->mainSeconds, 900e-6) << "an outer span holds the inner one";
  EXPECT_EQ(o->workerSeconds, 0);
  EXPECT_GE(n->mainSeconds, 300e-6);
  EXPECT_LT(n->mainSeconds, o->mainSeconds);
  EXPECT_GE(n->workerSeconds, 2000e-6);
  EXPECT_GE(n->longestSeconds, 2000e-6) << "the other thread's span was the longest";
}

TEST(PhaseClock, CountsNothingWhileOffAndStartsFromZero) {
  static const PhaseId phase("test: switched");
  PhaseClock::enable(true);
  { PhaseSpan s(phase); }
  PhaseClock::enable(false);
  { PhaseSpan s(phase); }
  // Totals stay readable after switching off.
  const auto totals = PhaseClock::totals();
  const PhaseTotal* t = find(totals, "test: switched");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->spans, 1u);

  PhaseClock::enable(true);
  PhaseClock::enable(false);
  // The temporary vector dies with this statement, so the pointer is only compared, never
  // followed.
  EXPECT_EQ(find(PhaseClock::totals(), "test: switched"), nullptr) << "enabling starts from zero";
}

}  // namespace
}  // namespace bs
