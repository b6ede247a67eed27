/*
 * Splits text at kBlanks and reads whole strings as numbers within given limits. The functions
 * share no state, and a number that does not qualify comes back as an empty optional.
 */
#include "app/words.h"

#include <charconv>
#include <cmath>

namespace bs {

std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> out;
  size_t pos = 0;
  while ((pos = line.find_first_not_of(kBlanks, pos)) != std::string_view::npos) {
    const size_t end = line.find_first_of(kBlanks, pos);
    out.emplace_back(line.substr(pos, end - pos));
    if (end == std::string_view::npos) break;
    pos = end;
  }
  return out;
}

// Skipping 2 words of "set name  a b" gives "a b": blanks inside or after the rest stay, and too
// few words give an empty string.
std::string restAfter(std::string_view line, size_t skip) {
  size_t pos = 0;
  for (size_t k = 0; k < skip; ++k) {
    pos = line.find_first_not_of(kBlanks, pos);
    if (pos == std::string_view::npos) return {};
    pos = line.find_first_of(kBlanks, pos);
    if (pos == std::string_view::npos) return {};
  }
  pos = line.find_first_not_of(kBlanks, pos);
  return pos == std::string_view::npos ? std::string() : std::string(line.substr(pos));
}

std::string_view trimBlanks(std::string_view text) {
  const size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

std::optional<double> parseReal(std::string_view text, double min, double max) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars also accepts "nan" and "inf", and NaN would pass both range comparisons, so
  // isfinite is needed. "5x" fails because parsing stops short of the end.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v) || v < min ||
      v > max)
    return std::nullopt;
  return v;
}

std::optional<int64_t> parseWhole(std::string_view text, int64_t min, int64_t max) {
  int64_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < min || v > max)
    return std::nullopt;
  return v;
}

}  // namespace bs
