#pragma once
// Self-checks of the engine's invariants.
//
//   BS_ASSERT(pos != v.end(), "removing an object the index does not hold");
//   BS_ASSERT(slot < size, "component slot out of range", nullptr);
//
// A failed check is fatal (file, line and condition on stderr, then abort) in the checked build
// (-DBS_FATAL_ASSERTS=ON, the default of the sanitized build); otherwise it logs one error with
// file and line and returns from the calling function, with the value given after the message.

namespace bs {

/// Whether a failed BS_ASSERT stops the program in this build.
#ifdef BS_FATAL_ASSERTS
inline constexpr bool kFatalAsserts = true;
#else
inline constexpr bool kFatalAsserts = false;
#endif

namespace detail {
/// Reports a failed check; does not return when checks are fatal.
void assertFailed(const char* condition, const char* message, const char* file, int line);
}  // namespace detail

}  // namespace bs

#define BS_ASSERT(condition, message, ...)                                 \
  do {                                                                     \
    if (!(condition)) [[unlikely]] {                                       \
      ::bs::detail::assertFailed(#condition, message, __FILE__, __LINE__); \
      return __VA_ARGS__;                                                  \
    }                                                                      \
  } while (false)
