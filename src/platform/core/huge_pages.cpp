#include "platform/core/huge_pages.h"

#include <cstdlib>
#include <fstream>

#if defined(__linux__) && defined(__GLIBC__) && !defined(__ANDROID__)
#include <unistd.h>
#define BS_GLIBC_TUNABLES 1
#endif

namespace bs {

namespace {
constexpr std::string_view kHugeHeap = "glibc.malloc.hugetlb";
}  // namespace

std::optional<std::string> hugePageTunables(const char* tunables, std::string_view mode,
                                            const char* optOut) {
  if (optOut && std::string_view(optOut) == "0") return std::nullopt;
  // Asked already: by the restart itself, or by whoever started us.
  if (tunables && std::string_view(tunables).find(kHugeHeap) != std::string_view::npos)
    return std::nullopt;
  // "always" hands them out unasked and "never" refuses: only "madvise" needs the request.
  if (mode.find("[madvise]") == std::string_view::npos) return std::nullopt;
  std::string value = tunables && *tunables ? std::string(tunables) + ":" : std::string();
  return value + std::string(kHugeHeap) + "=1";
}

void restartWithHugePageHeap(char** argv) {
#ifdef BS_GLIBC_TUNABLES
  std::ifstream modeFile("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string mode;
  if (!std::getline(modeFile, mode)) return;
  const char* before = std::getenv("GLIBC_TUNABLES");
  const std::string kept = before ? before : "";
  const auto value = hugePageTunables(before, mode, std::getenv("BS_HUGE_PAGES"));
  if (!value || setenv("GLIBC_TUNABLES", value->c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Still here: the restart failed. Carry on as we are, with the environment as it was.
  if (before)
    setenv("GLIBC_TUNABLES", kept.c_str(), 1);
  else
    unsetenv("GLIBC_TUNABLES");
#else
  (void)argv;
#endif
}

}  // namespace bs
