/*
 * Ends a failed BS_ASSERT by printing and aborting in fatal builds, or by logging one error and
 * returning, after which the macro leaves the calling function.
 */
#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/log.h"

namespace bs::detail {

void assertFailed(const char* condition, const char* message, const char* file, int line) {
  if constexpr (kFatalAsserts) {
    std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
  } else {
    engineLog().error("internal error at " + std::string(file) + ":" + std::to_string(line) + ": " +
                      message);
  }
}

}  // namespace bs::detail
