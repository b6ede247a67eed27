#pragma once
// The one way script lines and options are split and their numbers read, so that every
// command treats blanks alike and refuses numbers out of range the same way.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bs {

/// The blanks that separate words: space, tab, vertical tab, form feed, CR and LF.
inline constexpr std::string_view kBlanks = " \t\v\f\r\n";

/// The words of `line`, split at runs of blanks.
std::vector<std::string> splitWords(std::string_view line);
/// Everything after the first `skip` words, without the blanks before it.
std::string restAfter(std::string_view line, size_t skip);
/// `text` without blanks at either end.
std::string_view trimBlanks(std::string_view text);

/// A finite decimal number within [min, max] (the whole text), or nothing.
std::optional<double> parseReal(std::string_view text, double min, double max);
/// A whole number within [min, max] (digits, optionally signed), or nothing.
std::optional<int64_t> parseWhole(std::string_view text, int64_t min, int64_t max);

/// Reads the whole of `text` as a T (no blanks, nothing after it); false leaves `out` unspecified.
template <class T>
bool parseNumber(std::string_view text, T& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace bs
