// `battlesim sim`: plays one level headless with a given or a drawn army and prints the outcome.
// It carries its own minimal battle loop (release both sides, step until a side is gone).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/command_line.h"
#include "app/session.h"
#include "app/sim.h"
#include "app/stuck_watch.h"
#include "app/tools.h"
#include "app/words.h"
#include "battle/battle_code.h"
#include "battle/battle_setup.h"
#include "battle/character_placement.h"
#include "battle/enemy_army.h"
#include "battle/level_data.h"
#include "battle/sandbox.h"
#include "content/content_check.h"
#include "content/troop_catalogue.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "units/archer.h"
#include "units/battle_effects.h"
#include "units/unit.h"

namespace bs {

// `index` counts from 0, matching the position in the JSON list.
std::string describePlacement(size_t index, const SimPlacement& p) {
  return "placement " + std::to_string(index) + " (troop " + std::to_string(p.troop) +
         " at x=" + shortestDecimal(p.x) + " z=" + shortestDecimal(p.z) + ")";
}

namespace {

constexpr double kSpawnTimeLimit = 120;  // game seconds for the enemy army to stand ready
constexpr double kStandStillNote = 3;    // game seconds out of reach worth telling the designer

/// Sets the player's army down through the battle controller's own operations.
struct Field {
  World& world;
  CharacterPlacement& controller;
  // Only the first `offered` entries of controller.troops can be drawn; with 0 the drawn army is
  // empty.
  int offered = 0;

  /// Places `p`; returns why it was refused, or empty when the unit stands.
  std::string place(const SimPlacement& p) {
    if (p.side != ArmySide::Player)
      return "a level's enemies come from the level data; side \"enemy\" is for the sandbox";
    return placeLevelUnit(world, controller, p);
  }

  // Spends the budget on random affordable troops at random free cells of the grid.
  std::vector<SimPlacement> drawArmy(Random& rng) {
    // The army follows from the order of the rng calls, so an added, removed or moved draw changes
    // what every seed produces.
    std::vector<SimPlacement> army;
    const int n = controller.gridSize;
    std::vector<Vec2> cells;
    // Cells lie 2 units apart and are centred on gridCenter: n = 3 gives offsets -2, 0 and 2, and
    // n = 4 gives -3, -1, 1 and 3.
    for (int r = 0; r < n; ++r)
      for (int k = 0; k < n; ++k)
        cells.emplace_back(controller.gridCenter.x + static_cast<float>(2 * r - (n - 1)),
                           controller.gridCenter.z + static_cast<float>(2 * k - (n - 1)));
    // A Fisher-Yates shuffle from the back. Like the draw from `affordable` below, it needs
    // range() to exclude its upper bound, or the index would run past the end.
    for (size_t i = cells.size(); i > 1; --i)
      std::swap(cells[i - 1], cells[static_cast<size_t>(rng.range(0, static_cast<int>(i)))]);
    // Each cell is tried once. The affordable list is rebuilt for every cell because the coins
    // left may have changed, and the draw ends when the list or the cells run out.
    for (const Vec2& cell : cells) {
      std::vector<int> affordable;
      for (int t = 0; t < offered; ++t)
        if (controller.troops[static_cast<size_t>(t)].troopCosts <= controller.coins)
          affordable.push_back(t);
      if (affordable.empty()) break;
      // A cell's y holds the ground z, since Vec2 has no z of its own.
      const SimPlacement p{
          affordable[static_cast<size_t>(rng.range(0, static_cast<int>(affordable.size())))],
          cell.x, cell.y, -90};
      // A refused unit leaves its cell empty and the draw goes on with the next one; the random
      // number it used is spent all the same.
      if (place(p).empty()) army.push_back(p);
    }
    return army;
  }
};

// The stream is closed before it is tested, so a failure that only shows when buffered text is
// flushed, such as a full disk, is reported too.
bool writeText(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

SimResult badRequest(std::string error) {
  SimResult r;
  r.status = SimResult::Status::BadRequest;
  r.error = std::move(error);
  return r;
}

// The condition is tested before the limit, so one met on the very last frame still counts as
// success. `done` runs before every frame and once more after the last one. `limit` is in game
// seconds from now, and the final frame may overshoot it.
bool runFramesUntil(GameSession& session, double limit, const std::function<bool()>& done) {
  World& world = session.world();
  const double end = world.time().time + limit;
  while (!done()) {
    if (world.time().time >= end) return false;
    session.frame();
  }
  return true;
}

}  // namespace

std::optional<std::vector<SimPlacement>> loadPlacements(const std::string& file,
                                                        std::string* error) {
  return loadArmy(file, error);
}

std::optional<std::vector<SimPlacement>> readPlacements(const std::string& file, const Json& data,
                                                        std::string* error) {
  return readArmy(file, data, error);
}

std::string placementsJson(const std::vector<SimPlacement>& placements,
                           const std::string& between) {
  return armyJson(placements, between);
}

// The session is built for its world and services but never started, so no scene is loaded. A
// non-empty prefsPath keeps it from opening the default settings file, and the null output keeps
// it silent.
std::vector<std::string> contentErrors(const std::string& assetsRoot) {
  LaunchOptions options;
  options.headless = true;
  options.prefsPath = ":memory:";
  options.assetsRoot = assetsRoot;
  GameSession session(options, nullptr);
  return validateContent(session.world());
}

std::string troopIndexError(const std::string& assetsRoot, const std::string& file,
                            const std::vector<SimPlacement>& placements) {
  const Assets assets(assetsRoot.empty() ? Assets::defaultRoot() : assetsRoot);
  const auto troops = loadTroopSpecs(assets);
  if (!troops) return {};  // the content's checks name what is wrong with the catalogue
  // Stops at the first bad index. With two troops A and B, an entry 0 naming troop 7 gives "field
  // '[0].troop': no troop 7 in the troop catalogue; valid: 0 "A", 1 "B"".
  for (size_t i = 0; i < placements.size(); ++i) {
    const int troop = placements[i].troop;
    if (troop >= 0 && static_cast<size_t>(troop) < troops->size()) continue;
    std::string valid;
    for (size_t t = 0; t < troops->size(); ++t)
      valid += (t ? ", " : "") + std::to_string(t) + " \"" + (*troops)[t].name + "\"";
    return file + ": field '[" + std::to_string(i) + "].troop': no troop " + std::to_string(troop) +
           " in the troop catalogue; valid: " + valid;
  }
  return {};
}

namespace {

// The battle the tape decided last, as sim reports it.
SimResult tapedResult(const BattleTape& tape, const BattleSetup& setup) {
  // Needs a decided battle: lastOutcome() is dereferenced without a test, so both callers check it
  // first. The effect counts and the stand-still time keep their defaults, so these runs never
  // print the stand-still note.
  SimResult result;
  const BattleTally& o = *tape.lastOutcome();
  result.win = o.win;
  result.time = o.time;
  result.knights = o.knights;
  result.enemies = o.enemies;
  result.arrows = o.arrows;
  result.hash = o.hash;
  for (const ArmyPlacement& p : setup.side(ArmySide::Player))
    result.army.push_back({p.troop, p.x, p.z, p.rotation});
  result.replay = tape.last();
  return result;
}

// Plays a replay to its end: the tape gives each frame its recorded length and releases the
// armies where the battle released them.
SimResult playReplayed(GameSession& session, const Replay& replay) {
  std::string error;
  // Must come before start(), because it arms the next scene load to play the replay. It also
  // names the scene to load.
  const auto scene = session.playReplay(replay, &error);
  if (!scene) return badRequest(error);
  session.start(*scene);
  BattleTape& tape = session.tape();
  const uint64_t frames = replay.frameCount();
  // Runs the recorded frames and at most one more, stopping as soon as the battle is decided. With
  // 100 recorded frames, i = 0 to 99 run freely, while i = 100 runs only if the tape is still
  // playing.
  for (uint64_t i = 0; i <= frames && !tape.lastOutcome(); ++i) {
    if (i == frames && !tape.playing()) break;
    session.frame();
  }
  if (!tape.lastOutcome())
    return badRequest(tape.failure().empty() ? "the replay was not decided" : tape.failure());
  return tapedResult(tape, replay.setup);
}

// Fights a battlefield's set-up in the sandbox as a player who pasted its code and pressed
// start would: the armies set down as the scene opens, the battle started by a click.
SimResult fightInSandbox(GameSession& session, const BattleSetup& setup) {
  for (ArmySide side : {ArmySide::Player, ArmySide::Enemy})
    if (setup.side(side).empty())
      return badRequest("the " + std::string(armySideName(side)) +
                        "'s side has no unit: a battle needs both");
  World& world = session.world();
  // The set-up is handed over before the scene starts, so that the scene finds it while opening.
  // The single frame after start() comes before the armies are compared.
  openInSandbox(world, setup);
  session.start(kSandboxScene);
  session.frame();
  auto* field = world.findObjectOfType<BattlefieldArmies>();
  if (!field) return badRequest("the sandbox scene has no battlefield");
  // Compares the whole list of units, so a partly placed army counts as a failure instead of being
  // fought short-handed.
  if (field->placedArmies() != setup.units) {
    // Told by the sandbox's own message; placing again says why in one line.
    std::string why = placeSetup(world, setup);
    return badRequest(why.empty() ? "the armies could not be set down" : why);
  }
  world.postMessage(field->gameObject().name(), "startBattle", "");
  BattleTape& tape = session.tape();
  // The wait is bounded by kBattleTimeLimit plus one game second; the request's own timeLimit does
  // not reach this path.
  const double end = world.time().time + kBattleTimeLimit + 1;
  while (!tape.lastOutcome() && world.time().time < end) session.frame();
  if (!tape.lastOutcome()) return badRequest("the battle did not start");
  return tapedResult(tape, setup);
}

}  // namespace

// Chooses between three ways to play. A replay goes to playReplayed and a battlefield set-up to
// fightInSandbox, and both report what the tape decided. A campaign set-up, a drawn army or a
// placement list is fought here, with the survivors counted in the world; timeLimit and effects
// apply to this way only. Every call builds its own session, so no world or settings carry over
// from one run to the next.
SimResult runSimBattle(const SimRequest& given) {
  SimRequest request = given;
  // A replay takes precedence over a set-up. Level and seed are replaced before the options are
  // filled, because the world takes its seed when the session is constructed.
  if (const BattleSetup* s = request.replay  ? &request.replay->setup
                             : request.setup ? &*request.setup
                                             : nullptr) {
    request.level = s->level;
    request.seed = s->seed;
  }
  LaunchOptions options;
  options.headless = true;
  options.prefsPath = ":memory:";
  options.seed = request.seed;
  options.seedGiven = true;
  options.assetsRoot = request.assetsRoot;
  options.frameMs = request.frameSeconds * 1000.0;
  options.threads = request.threads;
  GameSession session(options, nullptr);
  World& world = session.world();
  if (!request.prefsPath.empty()) {
    std::string error;
    // Copied before the catalogue, the level data or a scene is used, so all of them work from the
    // same settings.
    if (!copyPrefs(request.prefsPath, session.prefs(), &error)) return badRequest(error);
  }
  if (troopSpecs(world).empty()) return badRequest("the troop catalogue cannot be loaded");
  if (request.replay) return playReplayed(session, *request.replay);
  if (request.setup) {
    if (std::string problem = setupProblem(world, *request.setup); !problem.empty())
      return badRequest(problem);
    if (!request.setup->campaign()) return fightInSandbox(session, *request.setup);
  }
  const auto data = loadLevelData(world);
  if (!data) return badRequest("the level data cannot be loaded");
  if (request.level < 0 || static_cast<size_t>(request.level) >= data->levels.size())
    return badRequest("no level " + std::to_string(request.level) + " (levels 0 to " +
                      std::to_string(data->levels.size() - 1) + ")");
  // Written after copyPrefs, so the requested level wins over the one stored in the copied file.
  session.prefs().setInt(kLevelKey, request.level);
  options.scene = data->levels[static_cast<size_t>(request.level)].scene;
  // Starts the world directly instead of through session.start(), so neither the ad debugger nor
  // the asset reload is installed. The session holds its own copy of the options, which is why the
  // scene is passed here.
  world.start(options.scene);

  auto* controller = world.findObjectOfType<CharacterPlacement>();
  auto* army = world.findObjectOfType<EnemyArmy>();
  if (!controller || !army) return badRequest("scene " + options.scene + " is not a level scene");
  // Before the first frame the enemy army has not been laid out yet; let it stand ready.
  if (!runFramesUntil(session, kSpawnTimeLimit, [&] { return army->spawningDone(); }))
    return badRequest("the enemy army did not finish spawning");

  if (!controller->isSetUp()) return badRequest("the level was not set up");
  Field field{world, *controller, controller->offeredTroops()};
  SimResult result;
  if (request.setup) {
    if (std::string why = placeSetup(world, *request.setup); !why.empty()) return badRequest(why);
    for (const ArmyPlacement& p : request.setup->side(ArmySide::Player))
      result.army.push_back({p.troop, p.x, p.z, p.rotation});
  } else if (request.autoArmy) {
    // A generator of its own, so the draw begins at the same point however many random numbers the
    // world has used while the enemies spawned.
    Random rng(request.seed);
    result.army = field.drawArmy(rng);
  } else {
    // Units are placed in list order and the first refusal ends the run. The result then names
    // that entry and lists the ones already standing.
    for (size_t i = 0; i < request.placements.size(); ++i) {
      const SimPlacement& p = request.placements[i];
      const std::string why = field.place(p);
      if (!why.empty()) {
        result.status = SimResult::Status::Refused;
        result.error = describePlacement(i, p) + ": " + why;
        return result;
      }
      result.army.push_back(p);
    }
  }
  if (result.army.empty()) {
    // A battle without a single troop is no test of the level: refused, not lost.
    result.status = SimResult::Status::Refused;
    result.error = request.autoArmy ? "the budget buys no troop of this level: the army is empty"
                                    : "the placements hold no troop: the army is empty";
    return result;
  }

  // The battle starts as the start control starts it; one side's last unit decides.
  BattleEffects& effects = BattleEffects::of(world);
  // Set before the battle starts, so the limit already holds for its first hit.
  if (!request.effects) effects.mostLive = 0;
  controller->startBattle();
  const double began = world.time().time;
  // The counter is a running total, so the battle's share is a difference: 40 before and 100 after
  // means 60 arrows.
  const uint64_t shotBefore = ArrowCount::of(world).shot;
  StuckWatch stuck;
  // Besides testing for the end, each call feeds the stand-still watch. As runFramesUntil calls it
  // between all frames, the watch sees the state after every one.
  const auto over = [&] {
    stuck.observe(world);
    return world.countWithTag("Knight") == 0 || world.countWithTag("Enemy") == 0;
  };
  // The return value is not needed: when time runs out, both sides still have units and the test
  // for a win below fails by itself.
  runFramesUntil(session, request.timeLimit, over);
  result.longestStandStill = stuck.longest();
  result.standStill = stuck.who();
  result.knights = world.countWithTag("Knight");
  result.enemies = world.countWithTag("Enemy");
  // A win takes a survivor as well as an empty enemy side. Both sides gone is a loss, and so is 5
  // knights against 3 enemies at the time limit.
  result.win = result.knights > 0 && result.enemies == 0;
  result.time = world.time().time - began;
  result.hash = survivorsHash(world);
  result.arrows = ArrowCount::of(world).shot - shotBefore;
  result.effects = effects.made();
  result.replay = session.tape().last();
  return result;
}

std::string formatSimResult(const SimRequest& request, const SimResult& result) {
  BattleSetup where;
  where.level = request.level;
  where.seed = request.seed;
  // Looked up again because runSimBattle changes only its own copy of the request; the caller's
  // level and seed may not be those of the battle fought.
  if (const BattleSetup* s = request.replay  ? &request.replay->setup
                             : request.setup ? &*request.setup
                                             : nullptr)
    where = *s;
  return battleResultLine(
      where, {result.win, result.time, result.knights, result.enemies, result.arrows, result.hash});
}

// Checks the options and the content first, then plays the runs until one fails. Results go to
// stdout, errors and notes to stderr. The status is 0 when all runs were played, even if lost, 1
// for a refused army or a file that cannot be written, and 2 for input or data that cannot be
// played; the command line's own failures return the parser's status.
int runSimTool(int argc, char** argv, int first) {
  SimRequest base;
  // Lies outside the accepted 0 to 9999, so it marks a missing --level.
  int level = -1;
  std::string placementsFile;
  std::string saveArmy;
  std::string recordFile;
  std::string replayFile;
  std::string code;
  int runs = 1;
  // Lies above the INT64_MAX that --seed accepts, so an explicit --seed 1 can be told from no
  // --seed at all; the conflict check below needs that difference.
  constexpr uint64_t kNoSeed = UINT64_MAX;
  base.seed = kNoSeed;
  double frameMs = base.frameSeconds * 1000;
  CommandLine line("battlesim sim", "Plays one level headless and prints each battle's outcome.");
  line.whole("--level", level, 0, 9999, "N", "The level (0 is the first)")
      .text("--placements", placementsFile, "FILE",
            "The player's army: a JSON list of {troop, x, z, rotation}")
      .flag("--auto", base.autoArmy, "A random affordable army drawn from the seed instead")
      .text("--save-army", saveArmy, "FILE",
            "With --auto: writes the first run's army to FILE as a placements file")
      .whole("--seed", base.seed, 0, INT64_MAX, "S", "Run k is seeded S + k (default 1)")
      .whole("--runs", runs, 1, 1000000, "K", "Battles to play (default 1)")
      .text("--prefs", base.prefsPath, "FILE", "Starts from a copy of these stored settings")
      .text("--assets", base.assetsRoot, "DIR", "Reads the data assets from DIR")
      .text("--record", recordFile, "FILE",
            "Writes each battle's replay to FILE (with --runs, FILE-1, FILE-2 ...)")
      .text("--replay", replayFile, "FILE", "Plays the battle of the replay FILE instead")
      .text("--code", code, "CODE", "Fights the set-up of the battle code CODE instead");
  addThreadsOption(line, base.threads);
  addFrameMsOption(line, frameMs, "Length of a frame (default 16.667, the game's)");
  if (auto status = line.parse(argc, argv, first)) return *status;
  const bool own = !replayFile.empty() || !code.empty();
  if (!replayFile.empty() && !code.empty()) return line.fail("give --replay or --code, not both");
  if (own &&
      (level >= 0 || !placementsFile.empty() || base.autoArmy || base.seed != kNoSeed || runs != 1))
    return line.fail(
        "--replay and --code bring their own level, armies and seed: --level, --placements, "
        "--auto, --seed and --runs go without them");
  // Exact comparison works here because frameMs began as the same product of the same default; it
  // differs only if the option changed it.
  if (own && !replayFile.empty() && frameMs != SimRequest().frameSeconds * 1000)
    return line.fail(
        "--replay plays its frames at their recorded lengths: --frame-ms goes without it");
  if (base.seed == kNoSeed) base.seed = 1;
  if (!own && level < 0) return line.fail("--level is required (or --replay FILE or --code CODE)");
  // True when both or neither are given: --auto with a file compares true with true, and no option
  // at all compares false with false.
  if (!own && base.autoArmy == !placementsFile.empty())
    return line.fail("give the army as --placements FILE or --auto, one of them");
  if (!saveArmy.empty() && !base.autoArmy) return line.fail("--save-army goes with --auto");
  base.frameSeconds = frameMs / 1000.0;
  base.level = level;
  if (!replayFile.empty()) {
    std::string error;
    base.replay = loadReplayFile(replayFile, &error);
    if (!base.replay) {
      std::fprintf(stderr, "battlesim sim: %s\n", error.c_str());
      return 2;
    }
    // runSimBattle takes the level from the set-up by itself; this copy is for the summary line.
    base.level = base.replay->setup.level;
  }
  if (!code.empty()) {
    std::string error;
    base.setup = readBattleCode(code, &error);
    if (!base.setup) {
      std::fprintf(stderr, "battlesim sim: %s\n", error.c_str());
      return 2;
    }
    base.level = base.setup->level;
  }
  if (!placementsFile.empty()) {
    std::string error;
    auto placements = loadPlacements(placementsFile, &error);
    if (!placements) {
      std::fprintf(stderr, "battlesim sim: %s\n", error.c_str());
      return 2;
    }
    base.placements = std::move(*placements);
  }
  // Data a designer must fix is told once, before any battle, instead of once per run.
  std::vector<std::string> problems = contentErrors(base.assetsRoot);
  // The index check waits for clean content, since it lists the valid troops from the catalogue.
  // With --auto there are no placements and it finds nothing.
  if (problems.empty()) {
    std::string index = troopIndexError(base.assetsRoot, placementsFile, base.placements);
    if (!index.empty()) problems.push_back(std::move(index));
  }
  if (!problems.empty()) {
    for (const std::string& p : problems) std::fprintf(stderr, "battlesim sim: %s\n", p.c_str());
    return 2;
  }
  // Added after the content checks, which log their problems as well, so that those are not
  // printed twice. Each later exit from the loop is a break, so removeSink below is always
  // reached.
  const int sink = engineLog().addSink([](LogLevel severity, const std::string& text) {
    if (severity == LogLevel::Error) std::fprintf(stderr, "%s\n", text.c_str());
  });
  int status = 0;
  int wins = 0;
  for (int k = 0; k < runs && status == 0; ++k) {
    SimRequest request = base;
    // Base seed 5 gives 5, 6, 7 and so on. Even INT64_MAX plus the largest run number fits in 64
    // unsigned bits.
    request.seed = base.seed + static_cast<uint64_t>(k);
    const SimResult result = runSimBattle(request);
    if (result.status != SimResult::Status::Played) {
      std::fprintf(stderr, "battlesim sim: %s\n", result.error.c_str());
      status = result.status == SimResult::Status::Refused ? 1 : 2;
      break;
    }
    wins += result.win;
    if (request.autoArmy) {
      const std::string army = placementsJson(result.army, ", ");
      std::printf("army level=%d seed=%llu %s\n", request.level,
                  static_cast<unsigned long long>(request.seed), army.c_str());
    }
    // Only the first run's army is saved, one entry a line, in the format --placements reads back.
    if (k == 0 && !saveArmy.empty() && !writeText(saveArmy, placementsJson(result.army) + "\n")) {
      std::fprintf(stderr, "battlesim sim: cannot write %s\n", saveArmy.c_str());
      status = 1;
      break;
    }
    if (!recordFile.empty() && result.replay) {
      // Numbering starts at 1 here: three runs with "battle.bsr" write battle-1, battle-2 and
      // battle-3. GameSession's own recording leaves its first file unnumbered.
      const std::string file = runs > 1 ? numberedFile(recordFile, k + 1) : recordFile;
      if (std::string error = writeReplayFile(file, *result.replay); !error.empty()) {
        std::fprintf(stderr, "battlesim sim: %s\n", error.c_str());
        status = 1;
        break;
      }
    }
    // Printed after the files are written, so a run whose army or replay could not be saved has no
    // result line.
    std::printf("%s\n", formatSimResult(request, result).c_str());
    if (result.longestStandStill > kStandStillNote)
      std::fprintf(stderr, "note: %s stood still out of reach for %.1f s\n",
                   result.standStill.c_str(), result.longestStandStill);
  }
  const BattleSetup* brought = base.replay  ? &base.replay->setup
                               : base.setup ? &*base.setup
                                            : nullptr;
  // A battlefield set-up is not tied to a campaign level, so the summary names its battlefield
  // instead.
  const std::string where = brought && !brought->campaign() ? "battlefield=" + brought->battlefield
                                                            : "level=" + std::to_string(base.level);
  // Left out after a failure, because `runs` would then count battles that were not played.
  if (status == 0) std::printf("summary %s runs=%d wins=%d\n", where.c_str(), runs, wins);
  engineLog().removeSink(sink);
  return status;
}

}  // namespace bs
