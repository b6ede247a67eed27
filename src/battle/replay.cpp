/*
 * Turns a recorded battle into a compressed, checksummed file and back, and condenses a battle's
 * outcome into a hash and one line of text. replayBytes writes a plain header followed by a
 * deflated body; readReplay checks the header, unpacks the body and reads the same fields in the
 * same order, so a change to one needs the matching change in the other. writeReplayFile and
 * loadReplayFile add the disk access and report failures as text. canWatchAgain and watchAgain
 * pass the request on to the world's WatchAgain service.
 */
#include "battle/replay.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "battle/battle_code.h"
#include "battle/byte_io.h"
#include "platform/core/world.h"
#include "units/unit.h"

namespace bs {

namespace {

constexpr std::string_view kMagic = "BSREPLAY";
// Magic, version, packed length and checksum: 18 bytes, left uncompressed so they can be checked
// before the body is unpacked.
constexpr size_t kHeaderBytes = 8 + 2 + 4 + 4;
// A replay body larger than this is no replay this game wrote: a battle of the time limit at a
// thousand frames a second, each of its own length, and the largest set-up.
constexpr size_t kMostBodyBytes = 64u << 20;
constexpr size_t kMostResultLine = 512;

// FNV-1a: each byte is mixed in before the multiplication. The running value is passed in and
// returned, so calls chain and their order matters.
uint64_t fnv(uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t fnv(uint64_t h, int64_t v) {
  return fnv(h, std::string_view(reinterpret_cast<const char*>(&v), sizeof v));
}

// Counts in whole steps: 1.234 and 1.2341 with step 0.01 both give 123, so most tiny differences
// drop out of the hash.
int64_t rounded(double v, double step) { return static_cast<int64_t>(std::llround(v / step)); }

}  // namespace

// Run-length coding: lengths 0.016, 0.016, 0.02 become runs of 2 and 1. The comparison is exact,
// so merging frames loses nothing of their lengths.
void Replay::addFrame(double seconds) {
  if (!frames.empty() && frames.back().seconds == seconds)
    ++frames.back().count;
  else
    frames.push_back({1, seconds});
}

uint64_t Replay::frameCount() const {
  uint64_t n = 0;
  for (const FrameRun& r : frames) n += r.count;
  return n;
}

// Takes each run's count off the index until it falls inside one: with runs of 2 and 1, index 2
// becomes 0 in the second run. An index past the last frame gives 0.
double Replay::frameSeconds(uint64_t index) const {
  for (const FrameRun& r : frames) {
    if (index < r.count) return r.seconds;
    index -= r.count;
  }
  return 0;
}

std::string replayBytes(const Replay& replay) {
  bytes::Writer body;
  writeSetup(body, replay.setup);
  body.varint(replay.releaseFrame);
  body.u8(replay.releaseInFrame ? 1 : 0);
  body.varint(replay.frames.size());
  for (const FrameRun& r : replay.frames) {
    body.varint(r.count);
    body.f64(r.seconds);
  }
  body.varint(replay.speeds.size());
  for (const SpeedChange& s : replay.speeds) {
    body.varint(s.frame);
    body.f32(s.scale);
  }
  body.text(replay.result);
  const std::string packed = deflateBytes(body.bytes());
  bytes::Writer file;
  for (char c : kMagic) file.u8(static_cast<uint8_t>(c));
  file.u8(static_cast<uint8_t>(kReplayVersion & 0xff));
  file.u8(static_cast<uint8_t>(kReplayVersion >> 8));
  file.u32(static_cast<uint32_t>(packed.size()));
  file.u32(crc32Of(packed));
  return file.bytes() + packed;
}

std::optional<Replay> readReplay(std::string_view data, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<Replay> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // Compares just as many bytes as there are, so a file ending inside the magic is reported as cut
  // short rather than as something else.
  if (data.substr(0, kMagic.size()) != kMagic.substr(0, std::min(data.size(), kMagic.size())))
    return fail("not a replay file");
  if (data.size() < kHeaderBytes) return fail("the replay is cut short");
  bytes::Reader head(data.substr(kMagic.size(), kHeaderBytes - kMagic.size()));
  const int version = head.u8() | (head.u8() << 8);
  const uint32_t length = head.u32();
  const uint32_t checksum = head.u32();
  if (version > kReplayVersion)
    return fail("a replay of version " + std::to_string(version) +
                ", from a newer game (this one reads version " + std::to_string(kReplayVersion) +
                ")");
  if (version < 1)
    return fail("a replay of version " + std::to_string(version) + ", which this game never wrote");
  const std::string_view packed = data.substr(kHeaderBytes);
  if (packed.size() < length) return fail("the replay is cut short");
  if (packed.size() > length || crc32Of(packed) != checksum)
    return fail("the replay was altered (its checksum does not match)");
  const auto body = inflateBytes(packed, kMostBodyBytes);
  if (!body) return fail("the replay's body cannot be unpacked");
  bytes::Reader in(*body);
  std::string why;
  auto setup = readSetup(in, &why);
  if (!setup) return fail("the replay's set-up: " + why);
  Replay replay;
  replay.setup = std::move(*setup);
  replay.releaseFrame = in.varint();
  replay.releaseInFrame = in.u8() != 0;
  const uint64_t runs = in.varint();
  // A run takes more than one byte, so a count above the bytes left cannot be true and is refused
  // before the loop starts.
  if (runs > in.left()) return fail("the replay's frames are cut short");
  for (uint64_t i = 0; i < runs && in.ok(); ++i) {
    FrameRun r;
    r.count = in.varint();
    r.seconds = in.f64();
    // The negated comparison also catches NaN. A length of 0 is allowed, a run of 0 frames is not.
    if (!(r.seconds >= 0) || !std::isfinite(r.seconds) || r.count == 0)
      return fail("the replay's frame " + std::to_string(i) + " has no length");
    replay.frames.push_back(r);
  }
  const uint64_t speeds = in.varint();
  if (speeds > in.left()) return fail("the replay's speed changes are cut short");
  for (uint64_t i = 0; i < speeds && in.ok(); ++i) {
    SpeedChange s;
    s.frame = in.varint();
    s.scale = in.f32();
    replay.speeds.push_back(s);
  }
  replay.result = in.text(kMostResultLine);
  // A failed read shows in the reader's state, tested here once for the fields above.
  if (!in.ok()) return fail("the replay is cut short");
  if (!in.atEnd()) return fail("the replay holds more than a battle");
  if (replay.releaseFrame > replay.frameCount())
    return fail("the replay's release lies past its last frame");
  return replay;
}

std::string writeReplayFile(const std::string& path, const Replay& replay) {
  const std::string data = replayBytes(replay);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Closed before the test, because buffered data may fail to be written as late as this; a failed
  // open shows in the same state.
  out.close();
  if (!out) return "cannot write the replay " + path;
  return {};
}

std::optional<Replay> loadReplayFile(const std::string& path, std::string* error) {
  std::error_code ec;
  // Rules out directories as well as missing paths; with `ec` the check reports errors without
  // throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = path + ": no such replay file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be read";
    return std::nullopt;
  }
  // Read through the stream buffer: GCC 12 at -O2 reports a false null dereference inside
  // std::istreambuf_iterator.
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  std::string why;
  auto replay = readReplay(data, &why);
  if (!replay && error) *error = path + ": " + why;
  return replay;
}

bool canWatchAgain(World& world) {
  const auto* w = world.service<WatchAgain>();
  return w && w->available && w->available();
}

bool watchAgain(World& world) {
  auto* w = world.service<WatchAgain>();
  return w && w->watch && w->watch();
}

// Takes the player's side first, then the enemy's, each in the order findObjectsWithTag returns,
// so the same survivors in another order give another hash. With no survivors the result is the
// FNV start value.
uint64_t survivorsHash(World& world) {
  uint64_t h = 14695981039346656037ull;
  for (const char* side : {armySideTag(ArmySide::Player), armySideTag(ArmySide::Enemy)}) {
    for (GameObject* o : world.findObjectsWithTag(side)) {
      const Vec3 p = o->transform().position();
      h = fnv(h, side);
      h = fnv(h, rounded(p.x, 0.01));
      h = fnv(h, rounded(p.y, 0.01));
      h = fnv(h, rounded(p.z, 0.01));
      const Unit* u = o->getComponent<Unit>();
      h = fnv(h, rounded(u ? u->lives : 0, 0.01));
    }
  }
  return h;
}

std::string battleResultLine(const BattleSetup& setup, const BattleTally& outcome) {
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(outcome.hash));
  char time[32];
  std::snprintf(time, sizeof time, "%.2f", outcome.time);
  // A campaign battle reads like "result WIN level=3 seed=7 time=41.50 ..."; another names its
  // battlefield in place of the level.
  const std::string where = setup.campaign() ? "level=" + std::to_string(setup.level)
                                             : "battlefield=" + setup.battlefield;
  return std::string("result ") + (outcome.win ? "WIN" : "LOSE") + " " + where +
         " seed=" + std::to_string(setup.seed) + " time=" + time +
         " knights=" + std::to_string(outcome.knights) +
         " enemies=" + std::to_string(outcome.enemies) +
         " arrows=" + std::to_string(outcome.arrows) + " hash=" + hash;
}

}  // namespace bs
