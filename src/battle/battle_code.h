#pragma once
// Battle codes: a set-up as a short text a player pastes into a chat, `BS1-` and the base64url
// of the deflated set-up behind a checksum. The numbers travel by their bits, so a code fights
// the very battle it was made from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "battle/battle_setup.h"

namespace bs {

namespace bytes {
class Reader;
class Writer;
}  // namespace bytes

/// The version a code's prefix names (`BS1-`).
inline constexpr int kBattleCodeVersion = 1;

/// The set-up as bytes (both armies column by column, so that formations pack well).
void writeSetup(bytes::Writer& out, const BattleSetup& setup);
/// Reads a set-up written by writeSetup; nullopt with why in `error` (more than
/// kMostSetupUnits units, bytes that are no set-up).
std::optional<BattleSetup> readSetup(bytes::Reader& in, std::string* error);

/// zlib's deflate of `raw`, at its best compression.
std::string deflateBytes(std::string_view raw);
/// Inflates zlib data of at most `most` bytes; nullopt when it is no zlib data or larger.
std::optional<std::string> inflateBytes(std::string_view packed, size_t most);
/// CRC-32 of `data` (zlib's).
uint32_t crc32Of(std::string_view data);

/// The battle code of a set-up.
std::string battleCode(const BattleSetup& setup);
/// Reads a battle code (spaces and line breaks around it ignored); nullopt with one line in
/// `error` for a wrong prefix or version, an altered or cut code, garbage, too many units. The
/// set-up's troops and game data are checked against a world by setupProblem().
std::optional<BattleSetup> readBattleCode(std::string_view code, std::string* error);

}  // namespace bs
