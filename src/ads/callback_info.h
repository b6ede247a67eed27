#pragma once
// The callback messages of the Android side: JSON objects with string members "type", "param"
// and "msg".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bs {

/// One callback message of the Android side.
struct CallBackInfo {
  std::string type;   // type code naming the kind of ad
  std::string param;  // slot number as decimal text
  std::string msg;    // read by no operation
};

/// Reads a message. None when the text is not a JSON object, when "type" or "param" is missing or
/// not a string, or when "param" is not a decimal 32-bit integer; "msg" is taken when it is a
/// string and left empty otherwise. Other members are ignored.
std::optional<CallBackInfo> readCallBackInfo(std::string_view text);

/// A slot number written as decimal text ("-12", "2740"); none for anything else.
std::optional<int32_t> parseSlotNumber(std::string_view text);

}  // namespace bs
