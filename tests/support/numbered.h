#pragma once
// Names with a number, such as "E3", for objects that tests make in loops.
#include <string>

namespace bs::test {

/// `prefix` followed by `n` in decimal. Built by appending: GCC 12 at -O3 reports a false
/// -Wrestrict inside `"E" + std::to_string(n)` (GCC bug 105329).
inline std::string numbered(std::string prefix, long long n) {
  prefix += std::to_string(n);
  return prefix;
}

}  // namespace bs::test
