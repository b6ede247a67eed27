// The battle watch: the start, the balance bar, victory and defeat, the game speed, and the
// ways out of a level.
#include "ads/vyk_global.h"
#include "battle/battle_results.h"
#include "battle/battle_setup.h"
#include "battle/character_placement.h"
#include "battle/enemy_army.h"
#include "battle/placement_parts.h"
#include "battle/replay.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/prefs.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "services/reklam_script.h"

namespace bs {

using namespace placement;

namespace {

// Share of the bar covered per second of frame time: a full sweep takes ten seconds during the
// battle and two seconds outside it.
constexpr float kBarSpeedBattle = 0.1f;
constexpr float kBarSpeedAfter = 0.5f;
constexpr double kPanelDelay = 0.5;
constexpr double kFadeDelay = 0.5;

}  // namespace

// The empty result past the last entry is also what ends the search loop in showSpeedInEffect.
std::optional<float> speedForIndex(int index) {
  static constexpr float kSpeeds[] = {0, 0.5f, 1, 1.5f, 2};
  if (index < 0 || index >= 5) return std::nullopt;
  return kSpeeds[index];
}

// ---------------------------------------------------------------- battle flow

void CharacterPlacement::startBattle() {
  // One battle a scene: after its end, Start would fight the survivors again.
  if (!setUp_ || battleStarted || battleOver_) return;
  // Without a single player unit the battle would be lost on its first watched frame, so the hint
  // is shown and the state stays unchanged; the player can place units and press Start again.
  if (!world().findWithTag(kKnightTag)) {
    if (GameObject* hint = hintText.get()) hint->setActive(true);
    return;
  }
  VykGlobal::StartAds().CallRefreshBanner("ban", true).CallAds("pause");
  // Has to run before any unit is enabled: it restarts the random sequence and lets a listener
  // capture the armies while they still stand as placed.
  releasingArmies(world());
  for (const Handle& h : placedUnits) {
    if (GameObject* unit = h.get()) {
      restartAnimators(*unit);
      enableUnit(*unit);
    }
  }
  if (EnemyArmy* army = world().findObjectOfType<EnemyArmy>()) army->startEnemies();
  startRoutine(battleUI());
  battleStarted = true;
  // showResults subtracts this from the same clock at the end, so time spent placing units does
  // not count towards the battle's length.
  battleStartedAt_ = world().time().timeSinceLevelLoad;
  if (GameObject* b = border.get()) world().destroy(*b);
  border = {};
}

// True means the message was recognised, even if startBattle then declined to start.
bool CharacterPlacement::onMessage(std::string_view method, const std::string&) {
  if (method != "startBattle") return false;
  startBattle();
  return true;
}

// Runs as a routine beside the battle: the placing controls slide away first, and the game panel
// appears after the delay. The handles are resolved again after the wait, because an object may
// have gone in the meantime.
Routine CharacterPlacement::battleUI() {
  if (Animator* panel = leftPanelAnimator.get())
    if (!panel->getBool("hide panel")) panel->setBool("hide panel", true);
  if (Animator* g = grid.get()) g->setBool("show", false);
  co_await WaitSeconds{kPanelDelay};
  if (Animator* panel = leftPanelAnimator.get()) panel->gameObject().setActive(false);
  if (Animator* b = buttonsAnimator.get()) b->setBool("hide", true);
  if (Animator* g = gamePanel.get()) g->setBool("show", true);
}

std::optional<float> CharacterPlacement::BattleStatus() {
  const size_t k = world().countWithTag(kKnightTag);
  const size_t e = world().countWithTag(kEnemyTag);
  // With no units on either side the share would be 0 / 0. Otherwise three knights against one
  // enemy give 3 / 4 = 0.75.
  if (k + e == 0) return std::nullopt;
  return static_cast<float>(k) / static_cast<float>(k + e);
}

// Decides the battle and moves the balance bar. While a battle runs, the bar creeps towards the
// player's share of the living units; at other times it drifts towards the side that still has
// units.
void CharacterPlacement::battleWatch() {
  const size_t knights = world().countWithTag(kKnightTag);
  const float dt = static_cast<float>(world().time().deltaTime);
  Image* bar = battleIndicator.get();
  if (battleStarted) {
    // Defeat is tested first, so if the last units of both sides fall in the same frame the battle
    // counts as lost.
    if (knights == 0) {
      if (Animator* end = endPanel.get()) end->setTrigger("defeat");
      showResults(false);
      engineLog().info("LOSE");
      endGame();
    } else if (world().countWithTag(kEnemyTag) == 0) {
      if (Animator* end = endPanel.get()) end->setTrigger("victory");
      // The results are taken before endGame, in the same frame that decided the battle, so the
      // survivor counts match the verdict.
      showResults(true);
      recordWin(world());
      engineLog().info("WIN");
      endGame();
    }
    const auto share = BattleStatus();
    if (bar && share) {
      const float s = *share;
      const float f = bar->fillAmount();
      // The step is clamped at the target so the bar does not swing around it: with dt = 0.02 a
      // step is 0.002, and a bar at 0.5 with a target of 0.501 stops at 0.501.
      if (f < s) {
        const float next = f + dt * kBarSpeedBattle;
        bar->setFillAmount(next >= s ? s : next);
      } else if (f > s) {
        const float next = f - dt * kBarSpeedBattle;
        bar->setFillAmount(next <= s ? s : next);
      }
    }
    return;
  }
  if (!bar) return;
  if (knights == 0)
    bar->setFillAmount(bar->fillAmount() - dt * kBarSpeedAfter);
  else if (world().countWithTag(kEnemyTag) == 0)
    bar->setFillAmount(bar->fillAmount() + dt * kBarSpeedAfter);
}

void CharacterPlacement::endGame() {
  engineLog().info("END:::");
  VykGlobal::StartAds().CallAds("nat").CallAds("pat");
  // Clearing battleStarted sends later battleWatch calls down the branch outside a battle, so the
  // outcome is handled once. battleOver_ then keeps startBattle from running again.
  battleStarted = false;
  battleOver_ = true;
  if (Animator* g = gamePanel.get()) g->setBool("show", false);
  // Offered once the run holds the battle's replay.
  if (Animator* end = endPanel.get())
    if (GameObject* again = end->gameObject().findChild(kWatchAgainName))
      again->setActive(canWatchAgain(world()));
}

void CharacterPlacement::watchBattleAgain() { watchAgain(world()); }

void CharacterPlacement::setSpeed() {
  const Dropdown* dropdown = speedSetting.get();
  if (!dropdown) return;
  const int index = dropdown->value();
  if (index == 0) VykGlobal::StartAds().CallAds("nat");
  // An index without a speed leaves the time scale alone. The volume below therefore follows the
  // scale actually in force, and sound is muted only when that is zero.
  if (const auto scale = speedForIndex(index)) world().setTimeScale(*scale);
  AudioListener::of(world()).setVolume(world().timeScale() != 0 ? playerVolume() : 0.0f);
}

// Sets any scale, including ones the box does not list, and keeps the sound in step with it. The
// box is not touched here; showSpeedInEffect does that.
void CharacterPlacement::runAt(float scale) {
  world().setTimeScale(scale);
  AudioListener::of(world()).setVolume(scale != 0 ? playerVolume() : 0.0f);
}

void CharacterPlacement::showSpeedInEffect() {
  // The time scale outlives scene loads, pauses and ads that hold the game: the box shows the
  // speed the game runs at, whoever set it.
  Dropdown* box = speedSetting.get();
  if (!box) return;
  const float scale = world().timeScale();
  // The loop tests whether a speed exists, not its value, so entry 0 with speed 0 does not end it.
  for (int i = 0; const auto speed = speedForIndex(i); ++i) {
    // Exact comparison works because all the listed speeds are represented exactly as floats.
    if (*speed != scale) continue;
    // Setting the value without notifying keeps this display update from acting like a choice made
    // by the player.
    if (box->value() != i) box->setValueWithoutNotify(i);
    box->refreshShownValue();
    return;
  }
  // A speed the box does not offer (a script's) is written out as it is.
  setText(box->captionText, statsNumber(scale) + "x");
}

void CharacterPlacement::showResults(bool won) {
  BattleResults* panel = results.get();
  if (!panel) return;
  BattleOutcome outcome;
  outcome.won = won;
  // A battle started 12 seconds after loading and decided at 75.4 lasted 63.4 seconds, which the
  // panel shows as "1:03".
  outcome.seconds = world().time().timeSinceLevelLoad - battleStartedAt_;
  outcome.playerSurvivors = static_cast<int>(world().countWithTag(kKnightTag));
  outcome.enemySurvivors = static_cast<int>(world().countWithTag(kEnemyTag));
  outcome.coinsLeft = coins;
  panel->show(outcome);
}

float CharacterPlacement::playerVolume() const {
  // A store that never had the settings menu's seeding plays at the slider's default, full.
  const Prefs* prefs = world().service<Prefs>();
  return prefs ? prefs->getFloat(kVolumeKey, 1.0f) : 1.0f;
}

void CharacterPlacement::clear() {
  VykGlobal::StartAds().CallAds("nat");
  // Erasing may alter placedUnits, so the loop runs over a copy; the list is emptied afterwards to
  // drop any handles that remain.
  const std::vector<Handle> units = placedUnits;
  for (const Handle& h : units)
    if (GameObject* unit = h.get()) eraseUnit(unit->transform().position(), true, false);
  placedUnits.clear();
  if (Animator* cam = cameraAnimator.get()) cam->setTrigger("shake");
}

void CharacterPlacement::reloadScene() {
  VykGlobal::StartAds().CallRefreshBanner("ban", false).CallAds("cpat");
  ReklamScript::ShowAd();
  world().loadScene(world().activeScene());
}

void CharacterPlacement::nextLevel() {
  VykGlobal::StartAds().CallRefreshBanner("ban", false).CallAds("cpat");
  ReklamScript::ShowAd();
  startRoutine(openLevel());
}

Routine CharacterPlacement::openLevel() {
  if (Animator* t = transition.get()) t->setTrigger("fade");
  co_await WaitSeconds{kFadeDelay};
  // Read after the fade. A stored index outside the level list leads to the end screen: with 10
  // levels, 9 is the last that opens and 10 does not. The sign is tested before the cast, which
  // would turn -1 into a huge number.
  const int32_t stored = storedLevel(world());
  if (levelData && stored >= 0 && static_cast<size_t>(stored) < levelData->levels.size())
    world().loadScene(levelData->levels[static_cast<size_t>(stored)].scene);
  else
    world().loadScene(kEndScreenScene);
}

void CharacterPlacement::menu() {
  VykGlobal::StartAds().CallAds("cpat");
  ReklamScript::ShowAd();
  ReklamScript::BannerGoster();
  world().loadScene(0);
}

// Starts the timer each time the object is enabled, so a hint that is shown again after hiding
// gets its full second.
void HideHintText::onEnable() { startRoutine(hideLater()); }

void HideHintText::Hide() { gameObject().setActive(false); }

Routine HideHintText::hideLater() {
  co_await WaitSeconds{1};
  Hide();
}

}  // namespace bs
