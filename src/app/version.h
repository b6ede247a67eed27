#pragma once
// What this build is: the program's version and the commit it was built from.
#include <string>

namespace bs {

/// `battlesim 0.3.0 (COMMIT)`; the commit reads "unknown" outside a git checkout.
std::string versionLine();

}  // namespace bs
