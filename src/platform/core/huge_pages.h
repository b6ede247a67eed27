#pragma once
// The heap on transparent huge pages, where the C library can be asked for them.
#include <optional>
#include <string>
#include <string_view>

namespace bs {

/// Restarts the process once (same arguments, same process) with glibc asked to back its heap
/// with transparent huge pages, when the system gives them out on request. A battle's thousands
/// of objects lie scattered over tens of megabytes; on 4 KB pages most of a frame's reads of
/// them miss the TLB. Returns when there is nothing to do or the restart cannot be made.
/// `BS_HUGE_PAGES=0` in the environment turns it off (for tools that follow the process).
void restartWithHugePageHeap(char** argv);

/// The GLIBC_TUNABLES value to restart with, given its current value (nullptr when unset), the
/// kernel's huge page mode line ("always [madvise] never") and BS_HUGE_PAGES; nothing when no
/// restart is wanted.
std::optional<std::string> hugePageTunables(const char* tunables, std::string_view mode,
                                            const char* optOut);

}  // namespace bs
