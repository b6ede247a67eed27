#pragma once
// Names parameterised test cases after their `name` field, as gtest wants them (letters,
// digits and underscores).
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace bs::test {

/// INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(kCases), caseName<Case>);
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

}  // namespace bs::test
