/*
 * Turns raw callback text into a checked message: readCallBackInfo runs parseSlotNumber on the
 * param, so a message it returns holds a number that parses again later.
 */
#include "ads/callback_info.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace bs {

std::optional<int32_t> parseSlotNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so "12a" yields 12 with ptr short
  // of the end; overflow sets ec.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<CallBackInfo> readCallBackInfo(std::string_view text) {
  // The false argument makes malformed text a discarded value instead of an exception.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  const auto type = j.find("type");
  const auto param = j.find("param");
  if (type == j.end() || !type->is_string() || param == j.end() || !param->is_string())
    return std::nullopt;
  CallBackInfo info;
  info.type = type->get<std::string>();
  info.param = param->get<std::string>();
  if (!parseSlotNumber(info.param)) return std::nullopt;
  if (const auto msg = j.find("msg"); msg != j.end() && msg->is_string())
    info.msg = msg->get<std::string>();
  return info;
}

}  // namespace bs
