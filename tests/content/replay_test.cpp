// Replays and battle codes: a battle recorded by sim or by the game fights again to the same
// result line, headless; a code carries its set-up to the bit; bad codes and bad replay files
// are refused with one line and nothing placed.
#include "battle/replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/session.h"
#include "app/sim.h"
#include "battle/battle_code.h"
#include "battle/character_placement.h"
#include "battle/placement_parts.h"
#include "camera/cam_controller.h"
#include "camera/free_camera.h"
#include "content/camera_rig.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "support/components.h"
#include "support/program.h"

namespace bs::test {
namespace {

namespace fs = std::filesystem;

// The tests fight a battle once, keep its result line, and demand the same line when its replay or
// code is fought again. Battles come from runSimBattle inside the test, from a GameSession stepped
// frame by frame, or from the built program, judged by its exit status, stdout and stderr. Small
// helpers supply stored placements, a scratch directory, line filters for the program's output and
// seeded set-ups. The refusal tests are tables that pair a bad input with a part of the message it
// must give, and they also require that the message is one line.
std::string placementsFile(int level) {
  char name[64];
  // The level is padded to two digits: 5 gives level-05.json and 12 gives level-12.json.
  std::snprintf(name, sizeof name, "/assets/placements/level-%02d.json", level);
  return std::string(BS_SOURCE_DIR) + name;
}

// The helper returns a value, so it cannot use ASSERT. A failed load is reported with its message,
// and the request goes on with an empty placement list instead of dereferencing an empty optional.
SimRequest storedBattle(int level) {
  std::string error;
  auto placements = loadPlacements(placementsFile(level), &error);
  EXPECT_TRUE(placements) << error;
  SimRequest r;
  r.level = level;
  r.placements = placements.value_or(std::vector<SimPlacement>{});
  r.assetsRoot = BS_SOURCE_DIR "/assets";
  return r;
}

// A directory that lives as long as its scope. The process id keeps test processes running side by
// side apart; two of these alive in one process would share a path, so a test holds one at a time.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("bs-replay-" + std::to_string(::getpid()));
  TempDir() {
    // An earlier process with the same id may have died before cleaning up; its files would
    // confuse tests that check which files exist.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  // Runs on an early return from a failed ASSERT too, so a failing test leaves no directory
  // behind.
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// The lines of `text` that begin with `start`.
std::vector<std::string> linesOf(const std::string& text, const std::string& start) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline drops the newline, so lines from separate runs compare directly, and a last line
  // without a newline still counts.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) == 0) out.push_back(line);
  return out;
}

// Gives an empty string when no line matches, so a missing result turns up as a failed comparison
// and not as front() on an empty vector.
std::string firstLine(const std::string& text, const std::string& start) {
  const auto lines = linesOf(text, start);
  return lines.empty() ? std::string() : lines.front();
}

// Begins with a space so that it can be appended straight to a command. Two literals cannot be
// added with +, hence the std::string around it or beside it at its uses.
constexpr const char* kAssets = " --assets " BS_SOURCE_DIR "/assets";

// A set-up as the sandbox may make it: units anywhere on the field, turned in the steps a
// player turns them.
BattleSetup scatteredSetup(size_t units, uint32_t seed) {
  // Seeded, so a failing set-up can be made again. The standard fixes the engine's sequence but
  // not the distribution's arithmetic, so coordinates may differ between standard libraries; the
  // tests rely only on their surviving the round trip.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> at(-60, 60);
  BattleSetup s;
  s.level = BattleSetup::kNoLevel;
  s.battlefield = "Desert";
  s.seed = rng();
  s.dataHash = rng();
  // rng() % 8 gives 0 to 7, so the turns run from -90 to 45 * 7 - 90 = 225. The cast to int comes
  // before the subtraction, because unsigned arithmetic would wrap at 0 - 90. Braced values are
  // evaluated left to right, which keeps the order of the draws fixed. Even positions are the
  // player's and odd ones the enemy's.
  for (size_t i = 0; i < units; ++i)
    s.units.push_back({static_cast<int>(rng() % 13), at(rng), at(rng),
                       static_cast<float>(45 * static_cast<int>(rng() % 8) - 90),
                       i % 2 ? ArmySide::Enemy : ArmySide::Player});
  return s;
}

TEST(Replay, ThreeLevelsStoredBattlesPlayAgainToTheirResultLine) {
  TempDir dir;
  for (int level : {0, 5, 12}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const SimRequest request = storedBattle(level);
    const SimResult played = runSimBattle(request);
    ASSERT_EQ(played.status, SimResult::Status::Played) << played.error;
    ASSERT_TRUE(played.replay);
    const std::string line = formatSimResult(request, played);
    // The replay carries its own expected ending, in the same text that formatSimResult gives for
    // this request.
    EXPECT_EQ(played.replay->result, line);

    // Written and read back to the bit, then played headless in a fresh world.
    const std::string file = dir / ("level" + std::to_string(level) + ".bsr");
    // writeReplayFile answers with an error text, which is empty on success.
    ASSERT_EQ(writeReplayFile(file, *played.replay), "");
    std::string error;
    const auto read = loadReplayFile(file, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, *played.replay);
    // A separate process shares no memory with the battle above, so what decides the outcome must
    // come from the file and the assets.
    const ProgramRun again = runProgram("sim --replay " + file + kAssets);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(firstLine(again.out, "result "), line) << again.out;
    EXPECT_EQ(again.err, "");
  }
}

TEST(Replay, SimRecordsOneFilePerRunAndItsCodeFightsTheSameBattle) {
  TempDir dir;
  const std::string base = "sim --level 5 --placements " + placementsFile(5) + kAssets;
  const ProgramRun runs = runProgram(base + " --runs 2 --record " + (dir / "run.bsr"));
  ASSERT_EQ(runs.status, 0) << runs.err;
  // With two runs the number goes in before the extension: run.bsr becomes run-1.bsr and
  // run-2.bsr, and no file keeps the plain name.
  ASSERT_TRUE(fs::exists(dir / "run-1.bsr"));
  ASSERT_TRUE(fs::exists(dir / "run-2.bsr"));
  EXPECT_FALSE(fs::exists(dir / "run.bsr"));

  const auto played = linesOf(runs.out, "result ");
  // Asserted before played[0] and played[1] are read. Result lines are printed in the order of the
  // runs, so played[1] belongs to run-2.bsr.
  ASSERT_EQ(played.size(), 2u) << runs.out;
  const ProgramRun second = runProgram("sim --replay " + (dir / "run-2.bsr") + kAssets);
  EXPECT_EQ(firstLine(second.out, "result "), played[1]) << second.out << second.err;

  const ProgramRun code = runProgram("code " + (dir / "run-1.bsr"));
  ASSERT_EQ(code.status, 0) << code.err;
  ASSERT_EQ(code.out.rfind("BS1-", 0), 0u) << code.out;
  // The code is printed with a newline after it. That last character is dropped, since it would
  // otherwise stand between the code and the --assets option.
  const ProgramRun fought =
      runProgram("sim --code " + code.out.substr(0, code.out.size() - 1) + kAssets);
  ASSERT_EQ(fought.status, 0) << fought.err;
  EXPECT_EQ(firstLine(fought.out, "result "), played[0]) << fought.out;
}

// Units set down with the mouse one by one stand a while before the start; the replay sets
// them down only at the release. The battle must not tell the difference, arrows included.
TEST(Replay, ABattlePlayedInTheGameWithTheMousePlaysAgainHeadless) {
  TempDir dir;
  for (const char* script : {"level0_win.txt", "level0_win_grid.txt"}) {
    SCOPED_TRACE(script);
    const ProgramRun game = runProgram(
        "--headless --scene Forest --prefs :memory:" + std::string(kAssets) + " --record " +
        (dir / "game.bsr") + " --script " + BS_SOURCE_DIR + "/tests/content/scripts/" + script);
    ASSERT_EQ(game.status, 0) << game.err;
    const std::string line = firstLine(game.out, "result ");
    // Proves that the script really won the level; without it two missing lines would compare as
    // equal below.
    ASSERT_NE(line.find("result WIN level=0"), std::string::npos) << game.out;
    // Both scripts record under the same name, so each pass must replay the file before the next
    // game writes over it.
    const ProgramRun again = runProgram("sim --replay " + (dir / "game.bsr") + kAssets);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(firstLine(again.out, "result "), line);
  }
}

// While a level's replay plays, its set-up is only watched: the panels are hidden, and clicks
// on the field before the release place nothing, so the battle stays the recorded one.
TEST(Replay, AWatchedLevelSetUpTakesNoClicks) {
  TempDir dir;
  const ProgramRun game = runProgram(
      "--headless --scene Forest --prefs :memory:" + std::string(kAssets) + " --record " +
      (dir / "game.bsr") + " --script " + BS_SOURCE_DIR + "/tests/content/scripts/level0_win.txt");
  ASSERT_EQ(game.status, 0) << game.err;
  const std::string line = firstLine(game.out, "result ");
  ASSERT_FALSE(line.empty()) << game.out;
  std::string error;
  const auto replay = loadReplayFile(dir / "game.bsr", &error);
  ASSERT_TRUE(replay) << error;
  // The click script below uses 30 + 1 + 1 + 1 + 1 = 34 frames, so a release after frame 40 means
  // that all its clicks and keys arrive while the set-up is still showing.
  ASSERT_GT(replay->releaseFrame, 40u);
  {
    // The session lives only in this block, and is gone before the program opens the same replay
    // below.
    LaunchOptions options;
    options.headless = true;
    options.prefsPath = ":memory:";
    options.assetsRoot = BS_SOURCE_DIR "/assets";
    GameSession session(options, nullptr);
    // playReplay names the scene to start, or gives nothing and fills error. It comes before
    // start(), so the session already holds the replay when the scene begins.
    const auto scene = session.playReplay(*replay, &error);
    ASSERT_TRUE(scene) << error;
    session.start(*scene);
    // Three frames are far short of the release asserted above, so the panels are looked at during
    // the set-up.
    for (int i = 0; i < 3; ++i) session.frame();
    auto& level = need<CharacterPlacement>(session.world().findObjectOfType<CharacterPlacement>());
    EXPECT_FALSE(need<Animator>(level.leftPanelAnimator.get()).gameObject().activeInHierarchy());
    EXPECT_FALSE(need<Animator>(level.buttonsAnimator.get()).gameObject().activeInHierarchy());
  }
  // Where the player placed the recorded archers, as the player did, before the release.
  std::ofstream(dir / "clicks.txt") << "frames 30\n"
                                       "aim 23 -1\nmouse down left\nframes 1\nmouse up left\n"
                                       "aim 21 5\nmouse down left\nframes 1\nmouse up left\n"
                                       "key down x\nframes 1\nkey up x\nframes 1\n"
                                       "until END::: 120\n";
  // Replay and script are given together: the script's mouse and keys arrive as live input while
  // the recorded battle is being played.
  const ProgramRun watched =
      runProgram("--headless --prefs :memory:" + std::string(kAssets) + " --replay " +
                 (dir / "game.bsr") + " --script " + (dir / "clicks.txt"));
  EXPECT_EQ(watched.status, 0) << watched.err;
  EXPECT_EQ(firstLine(watched.out, "result "), line);
}

// Watched, a level's battle flies the free camera instead of the level's own; it fights the
// same battle.
TEST(Replay, AReplayIsWatchedWithTheFreeCamera) {
  const SimResult played = runSimBattle(storedBattle(0));
  ASSERT_TRUE(played.replay);
  LaunchOptions options;
  options.headless = true;
  options.prefsPath = ":memory:";
  options.assetsRoot = BS_SOURCE_DIR "/assets";
  GameSession session(options, nullptr);
  std::string error;
  const auto scene = session.playReplay(*played.replay, &error);
  ASSERT_TRUE(scene) << error;
  session.start(*scene);
  for (int i = 0; i < 3; ++i) session.frame();
  GameObject* rig = session.world().find(kCameraRigObject);
  ASSERT_NE(rig, nullptr);
  // Both cameras sit on the same rig, so both are checked: two enabled at once would move one
  // transform.
  EXPECT_TRUE(need<FreeCamera>(rig).enabled());
  EXPECT_FALSE(need<CamController>(rig).enabled());
  // "w" flies along the view.
  const Vec3 from = rig->transform().position();
  const Vec3 forward = rig->transform().forward();
  session.world().system<Input>()->post(InputEvent::keyDown(Key::W));
  for (int i = 0; i < 10; ++i) session.frame();
  // Without the release the key would stay held through the whole battle that follows.
  session.world().system<Input>()->post(InputEvent::keyUp(Key::W));
  const Vec3 moved = rig->transform().position() - from;
  EXPECT_GT(glm::dot(moved, forward), 1.0f);
  // The dot product is the distance flown along the view, and subtracting that part leaves the
  // sideways drift. A straight flight of 3 gives 3 along and 0 across. This works because forward
  // has length 1.
  EXPECT_LT(glm::length(moved - forward * glm::dot(moved, forward)), 0.01f);
  // The count is a ceiling: a battle that reaches no outcome ends in the failed assertion below
  // and not in an endless loop.
  for (int i = 0; i < 5000 && !session.tape().lastOutcome(); ++i) session.frame();
  ASSERT_TRUE(session.tape().last());
  EXPECT_EQ(session.tape().last()->result, played.replay->result);
}

TEST(Replay, TheGameKeepsItsLastTwentyReplays) {
  TempDir dir;
  LaunchOptions options;
  options.headless = true;
  options.prefsPath = ":memory:";
  options.assetsRoot = BS_SOURCE_DIR "/assets";
  const fs::path kept = dir.path / "replays";
  fs::create_directories(kept);
  // Twenty kept from before, the first the oldest; a file of another name is left alone.
  for (int i = 0; i < 20; ++i) {
    // Padding to twenty digits makes the order of names the order of numbers; unpadded, 10 would
    // sort before 2.
    char name[64];
    std::snprintf(name, sizeof name, "replay-%020d.bsr", i);
    // The text is no replay, so the old files can only be dropped without being read as replays.
    std::ofstream(kept / name) << "old";
  }
  std::ofstream(kept / "notes.txt") << "mine";
  const SimRequest request = storedBattle(0);
  const SimResult played = runSimBattle(request);
  ASSERT_TRUE(played.replay);
  {
    GameSession session(options, nullptr);
    // Set before the scene starts, so that the coming battle is kept in the directory.
    session.recordBattles("", kept.string());
    std::string error;
    const auto scene = session.playReplay(*played.replay, &error);
    ASSERT_TRUE(scene) << error;
    session.start(*scene);
    for (int i = 0; i < 5000 && !session.tape().lastOutcome(); ++i) session.frame();
    ASSERT_TRUE(session.tape().lastOutcome());
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kept)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Twenty old replays and one new make 21; one is dropped, and notes.txt brings the count back to
  // 21.
  ASSERT_EQ(names.size(), 21u);
  // "notes" sorts before "replay", so index 1 is the oldest replay left and the last name is the
  // newest.
  EXPECT_EQ(names.front(), "notes.txt");
  EXPECT_EQ(names[1], "replay-00000000000000000001.bsr") << "the oldest went";
  std::string error;
  // Loading shows that the last name is the new battle, as the old files hold only the word "old".
  const auto newest = loadReplayFile((kept / names.back()).string(), &error);
  ASSERT_TRUE(newest) << error;
  EXPECT_EQ(newest->result, played.replay->result);
}

// A run that stays long on the menu or on a battle's end panel records nothing there.
TEST(Replay, OnlyABattleScenesFramesUntilItsEndAreRecorded) {
  LaunchOptions options;
  options.headless = true;
  options.prefsPath = ":memory:";
  options.assetsRoot = BS_SOURCE_DIR "/assets";
  GameSession session(options, nullptr);
  const SimResult played = runSimBattle(storedBattle(0));
  ASSERT_TRUE(played.replay);
  session.start();
  for (int i = 0; i < 200; ++i) session.frame();
  EXPECT_EQ(session.tape().recordedFrames(), 0u) << "the menu";
  std::string error;
  const auto scene = session.playReplay(*played.replay, &error);
  ASSERT_TRUE(scene) << error;
  // The session is already running on the menu, so the scene is loaded into its world instead of
  // started afresh.
  session.world().loadScene(*scene);
  for (int i = 0; i < 5000 && !session.tape().lastOutcome(); ++i) session.frame();
  ASSERT_TRUE(session.tape().lastOutcome());
  // Played, not recorded; then the end panel's frames are no battle's either.
  EXPECT_EQ(session.tape().recordedFrames(), 0u);
  for (int i = 0; i < 200; ++i) session.frame();
  EXPECT_EQ(session.tape().recordedFrames(), 0u);
  // Loaded without another playReplay, the scene is an ordinary level again and its frames count.
  // Ten frames run and nine are recorded, so one passes before the count begins.
  session.world().loadScene(*scene);
  for (int i = 0; i < 10; ++i) session.frame();
  EXPECT_EQ(session.tape().recordedFrames(), 9u) << "a level's frames from its load";
}

TEST(BattleCode, CarriesEveryNumberToTheBitAndStaysShort) {
  // The sizes cover no units, a single one, a large battle and the most that a code may hold.
  for (size_t units : {size_t{0}, size_t{1}, size_t{200}, kMostSetupUnits}) {
    SCOPED_TRACE(std::to_string(units) + " units");
    const BattleSetup setup = scatteredSetup(units, static_cast<uint32_t>(units) + 1);
    const std::string code = battleCode(setup);
    std::string error;
    // Blanks before the code and a newline after it are accepted, as a pasted code may bring them
    // along.
    const auto read = readBattleCode("  " + code + "\n", &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, setup);
    // 3000 characters for 200 units allow 15 a unit, whatever the fixed part takes.
    if (units == 200) {
      EXPECT_LE(code.size(), 3000u);
    }
  }
  // A formation packs far tighter than units strewn anywhere.
  BattleSetup block;
  // Ten columns by twenty rows, 2 apart. Unit 37 stands at x = 11 + 2 * 7 = 25 and z = -9 + 2 * 3
  // = -3; i / 10 is a whole-number division, taken before the cast. The limit of 400 characters
  // leaves two a unit.
  block.level = 3;
  for (int i = 0; i < 200; ++i)
    block.units.push_back({i % 3, 11 + 2.0f * static_cast<float>(i % 10),
                           -9 + 2.0f * static_cast<float>(i / 10), -90, ArmySide::Player});
  EXPECT_LE(battleCode(block).size(), 400u) << battleCode(block);
}

TEST(BattleCode, BadCodesAreRefusedWithOneLineAndNothingPlaced) {
  const BattleSetup good = scatteredSetup(5, 9);
  const std::string code = battleCode(good);
  BattleSetup crowd = good;
  // One unit over the limit. battleCode still writes such a set-up; the limit is enforced on
  // reading.
  crowd.units.resize(kMostSetupUnits + 1, good.units.front());
  // Skips the four characters of "BS1-", so that the cases can put another prefix before an intact
  // body.
  const std::string body = code.substr(4);
  struct Case {
    const char* name;
    std::string code;
    const char* says;
  };
  // An alphabet of 64 gives six bits a character, so four characters make three whole bytes.
  // Cutting one breaks such a group, cutting four removes a full one, and cutting five does both;
  // each must be noticed.
  const Case cases[] = {
      {"wrong prefix", "XS1-" + body, "begins with BS1-"},
      {"no prefix", body, "begins with BS1-"},
      {"newer version", "BS2-" + body, "newer game"},
      {"version never made", "BS0-" + body, "never made"},
      {"garbage", "BS1-this is not a code!", "only letters, digits"},
      {"empty", "", "begins with BS1-"},
      {"cut short by one", code.substr(0, code.size() - 1), "cut short"},
      {"cut short by four", code.substr(0, code.size() - 4), "cut short"},
      {"cut short by five", code.substr(0, code.size() - 5), "cut short"},
      {"too many units", battleCode(crowd), "more than the 4000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(readBattleCode(c.code, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // Any one character altered.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  for (size_t i = 4; i < code.size(); ++i) {
    // Steps of 1 and 37 are not multiples of 64, so the replacement differs from the original. "A"
    // becomes "B" and "l"; "_", the last, wraps round to "A" and "k".
    for (char other : {alphabet[(alphabet.find(code[i]) + 1) % 64],
                       alphabet[(alphabet.find(code[i]) + 37) % 64]}) {
      std::string altered = code;
      altered[i] = other;
      std::string error;
      EXPECT_FALSE(readBattleCode(altered, &error)) << "character " << i << " as " << other;
    }
  }
}

// Through the program: a code that reads but does not fit this game's data, and the refusals
// above, are one line on stderr, exit 2, and no battle.
TEST(BattleCode, SimRefusesABadCodeBeforeAnyBattle) {
  LaunchOptions options;
  options.headless = true;
  options.prefsPath = ":memory:";
  options.assetsRoot = BS_SOURCE_DIR "/assets";
  GameSession session(options, nullptr);
  BattleSetup good;
  good.level = 0;
  // The session is opened for this hash. With the right one the set-up passes the data check, and
  // each case below fails for its own reason.
  good.dataHash = gameDataHash(session.world());
  good.units.push_back({1, 23, 1, -90, ArmySide::Player});
  BattleSetup unknownTroop = good, otherData = good, noLevel = good, noField = good,
              oneSided = good;
  unknownTroop.units[0].troop = 77;
  // XOR with a value other than zero changes the hash whatever it was.
  otherData.dataHash ^= 0x5a5a;
  noLevel.level = 400;
  noField.level = BattleSetup::kNoLevel;
  noField.battlefield = "Moon";
  // A level brings its own enemy army, so one player's unit is enough there; on a battlefield the
  // same list leaves the enemy's side empty.
  oneSided.level = BattleSetup::kNoLevel;
  oneSided.battlefield = "Desert";
  struct Case {
    const char* name;
    std::string code;
    const char* says;
  };
  const Case cases[] = {
      {"unknown troop", battleCode(unknownTroop), "no troop 77"},
      {"other game data", battleCode(otherData), "made with other game data"},
      {"no such level", battleCode(noLevel), "no level 400"},
      {"no such battlefield", battleCode(noField), "no battlefield \"Moon\""},
      {"a battlefield without an enemy", battleCode(oneSided), "enemy's side has no unit"},
      {"wrong prefix", "BSX-" + battleCode(good).substr(4), "begins with BS1-"},
      {"garbage", "BS1-%%%", "only letters, digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The quotes keep the code one argument whatever signs it holds.
    const ProgramRun run = runProgram("sim --code '" + c.code + "'" + kAssets);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "no battle";
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST(Replay, BadReplayFilesAreRefusedWithOneLine) {
  TempDir dir;
  const SimResult played = runSimBattle(storedBattle(0));
  ASSERT_TRUE(played.replay);
  const std::string bytes = replayBytes(*played.replay);
  std::string newer = bytes;
  // The message is to be about the version and not about altered bytes, so the version must be
  // judged before the contents are checked.
  newer[8] = 2;  // the version, after the magic
  std::string tampered = bytes;
  // Flips a single bit in the middle of the file.
  tampered[bytes.size() / 2] ^= 0x10;
  // This and the next two are changed as a Replay and then written anew, so their bytes agree with
  // themselves and only the contents can be refused.
  Replay otherData = *played.replay;
  otherData.setup.dataHash ^= 1;
  Replay enemyMoved = *played.replay;
  // The last unit is one of the enemy's, whose army must match the level's.
  enemyMoved.setup.units.back().x += 2;
  Replay noField = *played.replay;
  noField.setup.level = BattleSetup::kNoLevel;
  noField.setup.battlefield = "Moon";
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"truncated", bytes.substr(0, bytes.size() - 5), "cut short"},
      {"header only", bytes.substr(0, 12), "cut short"},
      {"tampered", tampered, "altered"},
      {"one byte more", bytes + "x", "altered"},
      {"newer version", newer, "newer game"},
      {"not a replay", "{\"troop\": 1}", "not a replay"},
      {"empty", "", "cut short"},
      {"other game data", replayBytes(otherData), "made with other game data"},
      {"enemy army not the level's", replayBytes(enemyMoved), "enemy army is not level 0"},
      {"no such battlefield", replayBytes(noField), "no battlefield \"Moon\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / "bad.bsr";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // program reads them.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    // The cases are sorted by name here and on the next lines, so renaming one changes which tools
    // it is tried with.
    const bool dataOnly =
        std::string(c.name) == "other game data" || std::string(c.name) == "no such battlefield";
    const bool enemies = std::string(c.name).starts_with("enemy");
    // Ten cases by three tools, less three skipped for "code " and one for the game, make 26 runs.
    for (const std::string& tool : {std::string("sim --replay "), std::string("code "),
                                    std::string("--headless --prefs :memory: --replay ")}) {
      SCOPED_TRACE(tool);
      // A replay's code is made whatever data it names; the game finds a level's enemy army
      // only once it stands.
      if (tool == "code " && (dataOnly || enemies)) continue;
      if (tool.starts_with("--headless") && enemies) continue;
      const ProgramRun run = runProgram(tool + file + (tool == "code " ? "" : kAssets));
      EXPECT_EQ(run.status, 2) << run.out << run.err;
      EXPECT_EQ(run.out.find("result "), std::string::npos) << "no battle: " << run.out;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
  const ProgramRun missing = runProgram("sim --replay " + (dir / "none.bsr"));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no such replay file"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace bs::test
