// Fuzzes the data-file path: the JSON loader and every reader built on it (level data, troop
// catalogue, ad records and the editor record, placements). The first byte picks the reader,
// the rest is the file's text. A reader may refuse the input; it must never crash, throw or
// recurse on it.
//
//   fuzz_asset_loader -max_total_time=60 fuzz/corpus/asset_loader
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ads/ad_records.h"
#include "app/sim.h"
#include "battle/level_data.h"
#include "content/game.h"
#include "content/troop_catalogue.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace {

using namespace bs;

// One world with the game's templates, kept across inputs: level data names them.
struct Harness {
  Harness() {
    world.provide(std::make_shared<Assets>(Assets::defaultRoot()));
    registerGame(world);
  }
  World world{1};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static Harness h;
  static const int quiet = engineLog().addSink([](LogLevel, const std::string&) {});
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string why;
  const auto json = parseDataJson(text, why);
  if (!json) {
    if (why.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  std::vector<std::string> problems;
  switch (data[0] % 5) {
    case 0:
      parseLevelData(h.world, "Level data.json", *json, &problems);
      break;
    case 1:
      parseTroopSpecs("troops.json", *json, &problems);
      break;
    case 2: {
      AdData record;
      AssetError error;
      readAdData("ad.json", *json, record, error);
      break;
    }
    case 3: {
      VykAdEditor editor;
      AssetError error;
      readAdEditor("VykAdEditor.json", *json, editor, error);
      break;
    }
    default:
      readPlacements("placements.json", *json, &why);
      break;
  }
  return 0;
}
