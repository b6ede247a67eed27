/*
 * Joins the version and commit macros into one literal at compile time.
 */
#include "app/version.h"

#include "app/build_info.h"

namespace bs {

std::string versionLine() { return "battlesim " BS_VERSION " (" BS_COMMIT ")"; }

}  // namespace bs
