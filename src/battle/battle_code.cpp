/*
 * Packs a battle set-up into pasteable text and reads it back. Writing serialises the set-up,
 * deflates it, puts a CRC-32 of the deflated bytes in front and encodes both as base64url behind a
 * versioned prefix. Reading undoes these steps in reverse and stops at the first that fails, with
 * a reason for the player. The serialiser and deserialiser must visit the same fields in the same
 * order, as the bytes carry no field names; a change to that layout makes existing codes
 * unreadable under the same version number.
 */
#include "battle/battle_code.h"

#include <zlib.h>

#include <array>
#include <bit>

#include "battle/byte_io.h"

namespace bs {

namespace {

constexpr std::string_view kPrefix = "BS";
constexpr size_t kMostBattlefieldName = 256;
// A set-up of kMostSetupUnits units with the longest name, and then some: inflating a code
// stops there instead of filling memory.
constexpr size_t kMostSetupBytes = 64 + kMostBattlefieldName + kMostSetupUnits * 24;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Collects bits in `acc` and emits a character for every six. Older bits shift out of the top
// unread, so the overflow does no harm. The single byte 0x41 becomes "QQ": 010000, then 01 padded
// with four zeros.
std::string base64url(std::string_view in) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(acc >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
  return out;
}

// Strict: only the alphabet, no padding, and the unused bits of the last character zero, so
// that every altered character changes the bytes.
std::optional<std::string> unbase64url(std::string_view in) {
  std::array<int, 256> value{};
  value.fill(-1);
  for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = i;
  // One character left over after groups of four carries six bits, too few for a byte, so no
  // encoder output has this length.
  if (in.size() % 4 == 1) return std::nullopt;
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    const int v = value[c];
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  // "QQ" leaves four zero bits and passes; "QR" would give the same byte 0x41 but leaves 0001, so
  // it is refused.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

void writeSetup(bytes::Writer& out, const BattleSetup& setup) {
  // Shifted up by one so that level -1 is written as 0 and not as a huge unsigned number;
  // readSetup takes the one off again.
  out.varint(static_cast<uint64_t>(static_cast<int64_t>(setup.level) + 1));
  if (!setup.campaign()) out.text(setup.battlefield);
  out.u64(setup.seed);
  out.u32(setup.dataHash);
  out.varint(setup.units.size());
  for (const ArmyPlacement& u : setup.units)
    out.varint(static_cast<uint64_t>(static_cast<uint32_t>(u.troop)) * 2 +
               (u.side == ArmySide::Enemy ? 1 : 0));
  // Each number by its bits, XOR the unit's before: a formation's rows and turns repeat.
  for (float ArmyPlacement::*field :
       {&ArmyPlacement::x, &ArmyPlacement::z, &ArmyPlacement::rotation}) {
    // Starts again at zero for each field, as readSetup does. Three units with x = 2 are written
    // as 0x40000000, 0, 0, and the run of zeros deflates well.
    uint32_t before = 0;
    for (const ArmyPlacement& u : setup.units) {
      const uint32_t bits = std::bit_cast<uint32_t>(u.*field);
      out.u32(bits ^ before);
      before = bits;
    }
  }
}

std::optional<BattleSetup> readSetup(bytes::Reader& in, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<BattleSetup> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  BattleSetup setup;
  const uint64_t level = in.varint();
  // Checked before the cast, so that taking one off gives a level from -1 to INT32_MAX - 1.
  if (level > static_cast<uint64_t>(INT32_MAX)) return fail("it holds no set-up");
  setup.level = static_cast<int32_t>(level) - 1;
  if (!setup.campaign()) setup.battlefield = in.text(kMostBattlefieldName);
  setup.seed = in.u64();
  setup.dataHash = in.u32();
  const uint64_t count = in.varint();
  if (!in.ok()) return fail("it holds no set-up");
  // The count comes from the input, so it must be checked before the resize below allocates that
  // many units.
  if (count > kMostSetupUnits)
    return fail("it holds " + std::to_string(count) + " units, more than the " +
                std::to_string(kMostSetupUnits) + " a battle holds");
  setup.units.resize(count);
  for (ArmyPlacement& u : setup.units) {
    const uint64_t v = in.varint();
    // The lowest bit is the side and the rest the troop index: 7 means troop 3 on the enemy side.
    // Halving before the comparison keeps the cast to int in range.
    if (v / 2 > static_cast<uint64_t>(INT32_MAX)) return fail("it holds no set-up");
    u.troop = static_cast<int>(v / 2);
    u.side = v % 2 ? ArmySide::Enemy : ArmySide::Player;
  }
  for (float ArmyPlacement::*field :
       {&ArmyPlacement::x, &ArmyPlacement::z, &ArmyPlacement::rotation}) {
    uint32_t before = 0;
    for (ArmyPlacement& u : setup.units) {
      // XOR with the running value undoes the writer's step, leaving `before` as this unit's own
      // bits, ready for the next.
      before ^= in.u32();
      u.*field = std::bit_cast<float>(before);
    }
  }
  if (!in.ok()) return fail("it is cut short");
  return setup;
}

std::string deflateBytes(std::string_view raw) {
  // compressBound gives the largest size the result can have, so the buffer suffices; compress2
  // then puts the real length in `size`, and the string is cut to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

std::optional<std::string> inflateBytes(std::string_view packed, size_t most) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  char chunk[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
    // Tested after every chunk, so the output passes `most` by no more than one chunk before the
    // loop ends. It also overrides a stream that ended in that chunk.
    if (out.size() > most) status = Z_BUF_ERROR;
    // With the input used up and room left in the chunk, no more output can come. A full chunk
    // instead goes round again, since zlib may still hold output.
    if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) status = Z_BUF_ERROR;  // cut
  }
  // Bytes left after the end of the stream also count as failure, so nothing can be appended to
  // the packed data unnoticed.
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}

uint32_t crc32Of(std::string_view data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string battleCode(const BattleSetup& setup) {
  bytes::Writer raw;
  writeSetup(raw, setup);
  const std::string packed = deflateBytes(raw.bytes());
  bytes::Writer body;
  // The checksum covers the deflated bytes, so readBattleCode can detect an altered code before
  // inflating anything.
  body.u32(crc32Of(packed));
  return std::string(kPrefix) + std::to_string(kBattleCodeVersion) + "-" +
         base64url(body.bytes() + packed);
}

std::optional<BattleSetup> readBattleCode(std::string_view code, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<BattleSetup> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  code = trimmed(code);
  const std::string expected = std::string(kPrefix) + std::to_string(kBattleCodeVersion) + "-";
  if (code.substr(0, kPrefix.size()) != kPrefix)
    return fail("not a battle code: a battle code begins with " + expected);
  // The first dash ends the version; later ones belong to the base64url text, whose alphabet
  // includes the dash.
  const size_t dash = code.find('-');
  const std::string_view version = code.substr(
      kPrefix.size(), dash == std::string_view::npos ? std::string_view::npos : dash - 2);
  int number = 0;
  for (char c : version)
    number = c >= '0' && c <= '9' && number < 1000 ? number * 10 + (c - '0') : -1;
  if (dash == std::string_view::npos || version.empty() || number < 0)
    return fail("not a battle code: a battle code begins with " + expected);
  if (number > kBattleCodeVersion)
    return fail("a battle code of version " + std::to_string(number) +
                ", from a newer game (this one reads version " +
                std::to_string(kBattleCodeVersion) + ")");
  if (number != kBattleCodeVersion)
    return fail("a battle code of version " + std::to_string(number) +
                ", which this game never made");
  const std::string_view text = code.substr(dash + 1);
  if (text.find_first_not_of(kAlphabet) != std::string_view::npos)
    return fail("not a battle code: after " + expected + " come only letters, digits, - and _");
  const auto body = unbase64url(text);
  // Four bytes of checksum and at least one of packed data are needed.
  if (!body || body->size() < 5)
    return fail("the battle code was altered or cut short (it does not end as a code ends)");
  bytes::Reader head(std::string_view(*body).substr(0, 4));
  const std::string_view packed = std::string_view(*body).substr(4);
  if (head.u32() != crc32Of(packed))
    return fail("the battle code was altered or cut short (its checksum does not match)");
  const auto raw = inflateBytes(packed, kMostSetupBytes);
  if (!raw) return fail("the battle code holds no set-up");
  bytes::Reader in(*raw);
  std::string why;
  auto setup = readSetup(in, &why);
  if (!setup) return fail("the battle code: " + why);
  // Leftover bytes are refused, so a code must hold exactly one set-up.
  if (!in.atEnd()) return fail("the battle code holds more than a set-up");
  return setup;
}

}  // namespace bs
