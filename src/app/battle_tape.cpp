#include "app/battle_tape.h"

#include "battle/character_placement.h"
#include "battle/level_data.h"
#include "battle/sandbox.h"
#include "camera/cam_controller.h"
#include "camera/cam_joystick.h"
#include "camera/free_camera.h"
#include "content/camera_rig.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/prefs.h"
#include "units/archer.h"

namespace bs {

namespace {

// A replay is watched rather than played: the scene's camera flies freely instead of as the
// battle's own camera moves.
void useFreeCamera(World& world) {
  GameObject* rig = world.find(kCameraRigObject);
  if (!rig || rig->getComponent<FreeCamera>()) return;
  if (auto* own = rig->getComponent<CamController>()) own->setEnabled(false);
  for (CamJoystick* stick : world.findObjectsOfType<CamJoystick>()) stick->setEnabled(false);
  rig->addComponent<FreeCamera>();
}

}  // namespace

BattleTape::BattleTape(World& world) : world_(world) {
  world_.onSceneLoaded([this](const std::string&) { sceneLoaded(); });
  speedListener_ = world_.onTimeScaleChanged([this](float s) { speedChanged(s); });
  world_.serviceOrCreate<BattleReleaseWatch>().released = [this] { released(); };
  WatchAgain& again = world_.serviceOrCreate<WatchAgain>();
  again.available = [this] { return last_.has_value(); };
  again.watch = [this] { return watchLastAgain(); };
}

bool BattleTape::watchLastAgain() {
  if (!last_) return false;
  std::string error;
  const auto scene = prepare(*last_, &error);
  if (!scene) {
    engineLog().warning("the last battle cannot be watched again: " + error);
    return false;
  }
  return world_.loadScene(*scene);
}

std::optional<std::string> BattleTape::prepare(const Replay& replay, std::string* error) {
  if (std::string problem = setupProblem(world_, replay.setup); !problem.empty()) {
    *error = problem;
    return std::nullopt;
  }
  std::string scene = kSandboxScene;
  if (replay.setup.campaign()) {
    scene = loadLevelData(world_)->levels[static_cast<size_t>(replay.setup.level)].scene;
    // Its level is the current one while it plays: the end stores the progress the battle's
    // end stored.
    if (Prefs* prefs = world_.service<Prefs>()) prefs->setInt(kLevelKey, replay.setup.level);
  } else {
    // The sandbox opens on the battlefield with both armies set down, as from a pasted code.
    openInSandbox(world_, replay.setup);
  }
  play(replay);
  return scene;
}

BattleTape::~BattleTape() {
  world_.removeTimeScaleListener(speedListener_);
  if (auto* watch = world_.service<BattleReleaseWatch>()) watch->released = nullptr;
  if (auto* again = world_.service<WatchAgain>()) *again = WatchAgain();
}

void BattleTape::play(Replay replay) {
  failure_.clear();
  pending_ = std::move(replay);
  playing_.reset();
}

void BattleTape::sceneLoaded() {
  // A load at the end of a frame: that frame was the old scene's.
  frame_ = 0;
  loadedInFrame_ = inFrame_;
  released_ = false;
  decidedThisScene_ = false;
  tape_ = Replay();
  tape_.speeds.push_back({0, world_.timeScale()});
  battleScene_ = world_.findObjectOfType<CharacterPlacement>() != nullptr ||
                 world_.findObjectOfType<BattlefieldArmies>() != nullptr;
  playing_.reset();
  if (pending_) {
    useFreeCamera(world_);
    if (auto* box = world_.findObjectOfType<SandboxController>()) box->watching = true;
    if (auto* level = world_.findObjectOfType<CharacterPlacement>()) level->watching = true;
    playing_ = std::move(pending_);
    pending_.reset();
    run_ = 0;
    runOffset_ = 0;
  }
}

void BattleTape::speedChanged(float scale) {
  if (playing_) return;  // the replay sets its own speeds
  // A change made during a frame takes effect from the next one.
  tape_.speeds.push_back({inFrame_ ? frame_ + 1 : frame_, scale});
}

void BattleTape::released() {
  const auto setup = captureSetup(world_);
  if (!setup) return;
  released_ = true;
  tape_.setup = *setup;
  tape_.releaseFrame = frame_;
  tape_.releaseInFrame = inFrame_;
  releaseTime_ = world_.time().time;
  arrowsAtRelease_ = ArrowCount::of(world_).shot;
}

double BattleTape::beforeFrame(double real) {
  frameRuns_ = !world_.suspended();
  seconds_ = frameSeconds(real);
  inFrame_ = true;
  return seconds_;
}

double BattleTape::frameSeconds(double real) {
  if (!playing_ || !frameRuns_) return real;
  const Replay& r = *playing_;
  if (run_ >= r.frames.size()) {
    // Its frames are over and no side is gone: the rest runs on the run's own clock.
    failure_ = "the replay's frames ran out before its battle was decided";
    engineLog().warning(failure_);
    playing_.reset();
    return real;
  }
  for (const SpeedChange& s : r.speeds)
    if (s.frame == frame_) world_.setTimeScale(s.scale);
  if (!released_ && frame_ == r.releaseFrame) {
    BattlefieldArmies* field = world_.findObjectOfType<BattlefieldArmies>();
    Behaviour* controller = field;
    if (!controller) controller = world_.findObjectOfType<CharacterPlacement>();
    // The sandbox set its armies down when it opened.
    const bool standing = field && field->battlefieldName() == r.setup.battlefield &&
                          field->placedArmies() == r.setup.units;
    const std::string why = standing ? std::string() : placeSetup(world_, r.setup);
    if (!why.empty() || !controller) {
      failure_ = why.empty() ? std::string("the scene has no battle controller") : why;
      engineLog().warning("the replay's set-up cannot be placed: " + failure_);
      playing_.reset();
      return real;
    }
    // A click starts a battle at the start of a frame, after the input and the UI have run,
    // exactly where the frame's queued messages are delivered.
    if (r.releaseInFrame)
      world_.postMessage(controller->gameObject().name(), "startBattle", "");
    else
      controller->onMessage("startBattle", "");
  }
  const double seconds = r.frames[run_].seconds;
  if (++runOffset_ >= r.frames[run_].count) {
    ++run_;
    runOffset_ = 0;
  }
  return seconds;
}

void BattleTape::afterFrame() {
  inFrame_ = false;
  if (!frameRuns_) return;
  if (loadedInFrame_) {
    loadedInFrame_ = false;  // the frame that loaded the scene belongs to the scene before
    return;
  }
  // A menu's frames, or a decided battle's end panel, are no battle's.
  if (!playing_ && battleScene_ && !decidedThisScene_) tape_.addFrame(seconds_);
  ++frame_;
  if (released_ && !decidedThisScene_) checkEnd();
}

void BattleTape::checkEnd() {
  const size_t knights = world_.countWithTag(armySideTag(ArmySide::Player));
  const size_t enemies = world_.countWithTag(armySideTag(ArmySide::Enemy));
  if (knights == 0 || enemies == 0)
    decide(knights > 0 && enemies == 0);
  else if (world_.time().time >= releaseTime_ + kBattleTimeLimit)
    decide(false);
}

void BattleTape::decide(bool win) {
  decidedThisScene_ = true;
  BattleTally outcome;
  outcome.win = win;
  outcome.time = world_.time().time - releaseTime_;
  outcome.knights = world_.countWithTag(armySideTag(ArmySide::Player));
  outcome.enemies = world_.countWithTag(armySideTag(ArmySide::Enemy));
  outcome.arrows = ArrowCount::of(world_).shot - arrowsAtRelease_;
  outcome.hash = survivorsHash(world_);
  Replay done = playing_ ? *playing_ : tape_;
  const std::string line = battleResultLine(done.setup, outcome);
  if (playing_ && line != playing_->result)
    engineLog().warning("the replay ended otherwise than its battle did: " + playing_->result);
  done.result = line;
  playing_.reset();
  last_ = done;
  lastOutcome_ = outcome;
  if (decided_) decided_(done, outcome);
}

}  // namespace bs
