#pragma once
// Whole files as bytes, for tests that check a file is left as it was.
#include <fstream>
#include <sstream>
#include <string>

namespace bs::test {

/// The bytes of the file at `path`; empty when it cannot be read. Read through the stream
/// buffer: GCC 12 at -O2 reports a false null dereference inside std::istreambuf_iterator.
inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace bs::test
