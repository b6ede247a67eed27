// When the process asks to restart with its heap on huge pages, and with what setting.
#include "platform/core/huge_pages.h"

#include <gtest/gtest.h>

namespace bs {
namespace {

// Hands hugePageTunables the current tunables, the kernel's mode line and the opt-out value as
// plain strings, so no case depends on the machine; the bracketed word in the mode line is the
// setting in force.
TEST(HugePages, RestartsOnlyWhenTheKernelWaitsToBeAsked) {
  struct Case {
    const char* name;
    const char* tunables;
    const char* mode;
    const char* optOut;
    const char* expected;  // nullptr: no restart
  };
  // A new setting is appended after a colon, glibc's separator, so arena_max=2 survives. If
  // hugetlb is already named, with 0 or 1, there is no restart; this also keeps a restarted
  // process from restarting again.
  const Case cases[] = {
      {"OnRequest", nullptr, "always [madvise] never", nullptr, "glibc.malloc.hugetlb=1"},
      {"OtherTunablesKept", "glibc.malloc.arena_max=2", "always [madvise] never", nullptr,
       "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      {"EmptyTunables", "", "always [madvise] never", nullptr, "glibc.malloc.hugetlb=1"},
      {"AlreadyAsked", "glibc.malloc.hugetlb=1", "always [madvise] never", nullptr, nullptr},
      {"UserChoseOtherwise", "glibc.malloc.hugetlb=0", "always [madvise] never", nullptr, nullptr},
      {"AlwaysOn", nullptr, "[always] madvise never", nullptr, nullptr},
      {"Refused", nullptr, "always madvise [never]", nullptr, nullptr},
      {"NoHugePagesHere", nullptr, "", nullptr, nullptr},
      {"TurnedOff", nullptr, "always [madvise] never", "0", nullptr},
      {"OptOutOnlyByZero", nullptr, "always [madvise] never", "1", "glibc.malloc.hugetlb=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = hugePageTunables(c.tunables, c.mode, c.optOut);
    if (c.expected) {
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(*value, c.expected);
    } else {
      // The streamed value is read only when the check fails, and then it exists.
      EXPECT_FALSE(value.has_value()) << *value;
    }
  }
}

}  // namespace
}  // namespace bs
