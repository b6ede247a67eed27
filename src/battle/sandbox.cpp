/*
 * Lets the player set down two armies by pointer, releases them against each other and reports how
 * the battle went. Each frame update() checks a running battle for its end, then reads the pointer
 * and keys according to the phase, which moves from SetUp to Battle to Over. Brush strokes and
 * loaded armies both end in placeOne(), so the list of units and the coins spent stay in step. A
 * reset or change of battlefield builds the scene anew: the set-up is left in the SandboxSession
 * service with its restore flag raised, and the next controller's awake() and start() pick it up.
 */
#include "battle/sandbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "battle/battle_results.h"
#include "battle/character_placement.h"
#include "battle/replay.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/storage/prefs.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/localized.h"
#include "platform/ui/ui_system.h"
#include "units/archer.h"
#include "units/unit.h"
#include "units/walk_area.h"

namespace bs {

namespace {

constexpr const char* kGroundTag = "Battle ground";
// Placing rays start at this height and run straight down, so ground above it is not found.
constexpr float kProbeHeight = 100;
constexpr float kPickPixels = 36;   // a click this close to a unit on the screen follows it
constexpr float kDragPixels = 6;    // a press that moved less is a click, not a drag
// Below 1 so that neighbours in one formation, a full spacing apart, do not refuse each other
// through rounding: at spacing 1.5 the gap asked for is 1.35.
constexpr float kClearance = 0.9f;  // brushed units stand at least this share of the spacing apart
constexpr int kSideCount = 2;

// The index into every per-side array here: budget, spent, rotation, survivors and kSideColor. The
// player is 0, the enemy 1.
size_t sideIndex(ArmySide s) { return s == ArmySide::Enemy ? 1 : 0; }

const Vec4 kSideColor[kSideCount] = {{0.25f, 0.5f, 1, 0.35f}, {1, 0.3f, 0.25f, 0.35f}};
const Vec4 kEraseColor{1, 1, 1, 0.35f};
const Vec4 kFollowColor{1, 0.85f, 0.2f, 0.9f};
constexpr float kMarkHeight = 1.8f;  // a body without a capsule: a man's height
constexpr float kMarkGap = 0.7f;     // the follow marker floats this far over the head

/// Positions of units already standing, bucketed by cell, for the brush's clearance test.
class Occupancy {
 public:
  // The gap is also the cell size, so it must be above zero. Any point nearer than the gap then
  // lies in the same cell or one of the eight around it.
  explicit Occupancy(float gap) : gap_(gap) {}
  void add(Vec3 p) { cells_[key(cell(p.x), cell(p.z))].push_back(Vec2(p.x, p.z)); }
  // Looks through those nine cells only, so the cost does not grow with the whole army. Height is
  // ignored, and a point exactly the gap away counts as clear.
  bool clear(Vec3 p) const {
    const int cx = cell(p.x), cz = cell(p.z);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) {
        const auto it = cells_.find(key(cx + dx, cz + dz));
        if (it == cells_.end()) continue;
        for (const Vec2& q : it->second)
          if (glm::distance(q, Vec2(p.x, p.z)) < gap_) return false;
      }
    return true;
  }

 private:
  // Floor rather than a plain cast keeps the cells equally wide across zero: with a gap of 1.35,
  // -0.5 falls in cell -1 and 0.5 in cell 0.
  int cell(float v) const { return static_cast<int>(std::floor(v / gap_)); }
  // Packs x into the high 32 bits and z into the low ones. The cast through uint32_t keeps a
  // negative z from spreading its sign bits over x's half.
  static int64_t key(int x, int z) {
    return (static_cast<int64_t>(x) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(z));
  }
  float gap_;
  std::unordered_map<int64_t, std::vector<Vec2>> cells_;
};

float storedVolumeOf(World& world) {
  const Prefs* prefs = world.service<Prefs>();
  return prefs ? prefs->getFloat(kVolumeKey, 1.0f) : 1.0f;
}

}  // namespace

// ---------------------------------------------------------------- set-up

void openInSandbox(World& world, const BattleSetup& setup) {
  // Only leaves the request behind; the caller still has to load the scene. awake() then takes the
  // battlefield and the seed from it, and start() the armies.
  SandboxSession& session = world.serviceOrCreate<SandboxSession>();
  session.setup = setup;
  session.restore = true;
}

void SandboxController::awake() {
  levelData_ = loadLevelData(world());
  SandboxSession& session = world().serviceOrCreate<SandboxSession>();
  // Taken whether or not a restore is asked for, as the session always names a battlefield.
  battlefield_ = session.setup.battlefield;
  budget = session.budget;
  // Must read the flag before start() lowers it, or a restored set-up would lose its seed and the
  // battle would draw other random numbers.
  seed_ = session.restore ? session.setup.seed : world().random().seed();
}

void SandboxController::start() {
  SandboxSession& session = world().serviceOrCreate<SandboxSession>();
  if (session.restore) {
    // Lowered before placing, so the request is used once even when the armies cannot be set down.
    session.restore = false;
    const std::string why = placeSetup(world(), session.setup);
    if (!why.empty()) say(why);
  }
  if (GameObject* p = battlePanel.get()) p->setActive(false);
  if (GameObject* p = resultsPanel.get()) p->setActive(false);
  if (GameObject* p = setupPanel.get(); p && watching) p->setActive(false);
  selectTroop(0);
  showCounts();
}

void SandboxController::update() {
  // Runs first because it may move the phase to Over, which the button check below then sees in
  // the same frame.
  if (phase == Phase::Battle) watchBattle();
  // The run holds the battle's replay only once its own watch has seen the end too.
  if (GameObject* again = watchAgainButton.get(); again && phase == Phase::Over)
    if (const bool can = canWatchAgain(world()); again->activeSelf() != can) again->setActive(can);
  inputStep();
  showFollow();
}

// Reads the player's catalogue for units of both sides, which relies on the two catalogues listing
// the same troops in the same order. The static "?" lets the function return a reference even when
// there is no name.
const std::string& SandboxController::troopName(int troop) const {
  static const std::string none = "?";
  if (troop < 0 || static_cast<size_t>(troop) >= playerTroops.size()) return none;
  const GameObject* t = playerTroops[static_cast<size_t>(troop)].deployableTroops.get();
  return t ? t->name() : none;
}

void SandboxController::say(const std::string& textOrKey,
                            std::vector<std::pair<std::string, std::string>> args) {
  Text* t = hintText.get();
  if (!t) return;
  if (args.empty())
    showText(*t, textOrKey);
  else
    localize(*t, textOrKey, std::move(args));
}

// Turn, budget and coins spent are kept per side, so switching over and back loses none of them;
// the selected troop, tool and spacing are shared by both.
void SandboxController::switchSide() {
  side = side == ArmySide::Player ? ArmySide::Enemy : ArmySide::Player;
  if (Text* t = sideCaption.get())
    localize(*t, side == ArmySide::Player ? "sandbox.side.player" : "sandbox.side.enemy");
  if (GameObject* buttons = troopButtons.get()) {
    const Vec4 tint =
        side == ArmySide::Player ? Vec4(0.75f, 0.85f, 1, 1) : Vec4(1, 0.78f, 0.75f, 1);
    for (Transform* child : buttons->transform().children())
      if (Image* image = child->gameObject().getComponent<Image>()) image->color = tint;
  }
  showCounts();
}

// An index outside the catalogue leaves the selection as it was. Buttons are matched by their
// object's name, \"3\" for troop 3, not by their place among the children.
void SandboxController::selectTroop(int index) {
  if (index < 0 || static_cast<size_t>(index) >= playerTroops.size()) return;
  selected = index;
  if (GameObject* buttons = troopButtons.get())
    for (Transform* child : buttons->transform().children()) {
      GameObject& b = child->gameObject();
      if (Outline* mark = b.getComponent<Outline>())
        mark->setEnabled(b.name() == std::to_string(index));
    }
}

void SandboxController::switchTool() {
  tool = tool == Tool::Brush ? Tool::Eraser : Tool::Brush;
  if (Text* t = modeCaption.get())
    localize(*t, tool == Tool::Brush ? "sandbox.tool.brush" : "sandbox.tool.eraser");
}

void SandboxController::setSpacing(int index) {
  if (index >= 0 && static_cast<size_t>(index) < kSpacings.size())
    spacing = kSpacings[static_cast<size_t>(index)];
}

void SandboxController::setBudget(int index) {
  if (index < 0 || static_cast<size_t>(index) >= kBudgets.size()) return;
  auto& b = budget[sideIndex(side)];
  // Index 0 means no limit, not a limit of 0 coins. Units already standing stay when the new
  // budget is lower: with 700 spent, a budget of 500 shows -200 left and the brush adds nothing
  // more.
  b = index == 0 ? std::nullopt : std::optional<int32_t>(kBudgets[static_cast<size_t>(index)]);
  // The session keeps a copy because this controller goes with its scene, and awake() reads the
  // budget back after a reload.
  world().serviceOrCreate<SandboxSession>().budget = budget;
  showCounts();
}

void SandboxController::turn() {
  // The angle adds up without wrapping at 360, and units already standing keep the turn they were
  // placed with.
  rotation[sideIndex(side)] += levelData_ ? levelData_->rotationStep : 45;
}

// Entries of units that fell stay in the list with a handle that yields null, so the list's size
// can exceed this count during a battle.
size_t SandboxController::count(ArmySide s) const {
  size_t n = 0;
  for (const SandboxUnit& u : units)
    if (u.side == s && u.unit.get()) ++n;
  return n;
}

// The single place where units are created. It checks the troop, its template and the field's
// limit, but neither budget nor clearance: brush() tests those first, while armies set down from
// placements go without.
bool SandboxController::placeOne(ArmySide s, int troop, Vec3 point, int32_t turnDegrees) {
  std::vector<Troop>& troops = catalogue(s);
  if (troop < 0 || static_cast<size_t>(troop) >= troops.size()) return false;
  const GameObject* tmpl = troops[static_cast<size_t>(troop)].deployableTroops.get();
  if (!tmpl || units.size() >= kMostUnits) return false;
  GameObject& unit =
      world().instantiate(*tmpl, point, quatFromEuler(Vec3(0, static_cast<float>(turnDegrees), 0)));
  // Units stand frozen through the set-up until startBattle() releases them.
  freezeUnit(unit, false);
  // Formations of hundreds meet here: the ranks behind a front find their way round to it.
  if (Unit* u = unit.getComponent<Unit>()) u->wayRound = true;
  units.push_back({unit.handle(), troop, s, turnDegrees});
  // Counted even without a budget, so that one chosen later takes in what already stands.
  spent[sideIndex(s)] += troops[static_cast<size_t>(troop)].troopCosts;
  return true;
}

int SandboxController::brush(Vec3 a, Vec3 b) {
  if (phase != Phase::SetUp) return 0;
  // Sorting the corners lets a drag run in any direction.
  Vec3 lo = glm::min(a, b), hi = glm::max(a, b);
  // The rectangle is cut to the walk area; one wholly outside it ends up with its low edge past
  // its high edge and places nothing.
  if (const WalkArea* area = world().findObjectOfType<WalkArea>()) {
    lo = glm::max(lo, area->center - area->area * 0.5f);
    hi = glm::min(hi, area->center + area->area * 0.5f);
    if (lo.x > hi.x || lo.z > hi.z) return 0;
  }
  const float s = spacing;
  // A pointer a few pixels short of a whole number of spacings still gets that row.
  constexpr float kSlack = 0.1f;
  // A drag 4.4 wide at spacing 1.5 gives 2.93, with the slack 3.03, so 3 gaps and 4 columns. These
  // span 4.5, and centring lets them overhang the rectangle by 0.05 at each end. A plain click has
  // no width and gives one column and one row, hence one unit.
  const int nx = static_cast<int>(std::floor((hi.x - lo.x) / s + kSlack)) + 1;
  const int nz = static_cast<int>(std::floor((hi.z - lo.z) / s + kSlack)) + 1;
  // The formation sits in the middle of the rectangle.
  const float x0 = lo.x + ((hi.x - lo.x) - static_cast<float>(nx - 1) * s) / 2;
  const float z0 = lo.z + ((hi.z - lo.z) - static_cast<float>(nz - 1) * s) / 2;
  Occupancy taken(s * kClearance);
  // Units of both sides count as obstacles.
  for (const SandboxUnit& u : units)
    if (const GameObject* o = u.unit.get()) taken.add(o->transform().position());
  const size_t k = sideIndex(side);
  // With no valid troop selected the cost is 0, and placeOne() turns each point down instead.
  const int cost =
      catalogue(side).empty() || static_cast<size_t>(selected) >= catalogue(side).size()
          ? 0
          : catalogue(side)[static_cast<size_t>(selected)].troopCosts;
  int placed = 0;
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < nz; ++j) {
      if (units.size() >= kMostUnits) break;
      // Spending the budget exactly is allowed. The break leaves only the current column, but
      // nothing changes between columns, so each later one stops at this test at once.
      if (budget[k] && spent[k] + cost > *budget[k]) break;
      const Vec3 probe(x0 + static_cast<float>(i) * s, kProbeHeight,
                       z0 + static_cast<float>(j) * s);
      // A point fails alone: where the ray meets nothing, or something without the ground tag, the
      // formation keeps a hole and the filling goes on.
      const auto hit = raycast(world(), Ray{probe, Vec3(0, -1, 0)});
      if (!hit || !hit->gameObject || !hit->gameObject->compareTag(kGroundTag)) continue;
      if (!taken.clear(hit->point)) continue;
      if (!placeOne(side, selected, hit->point, rotation[k])) continue;
      taken.add(hit->point);
      ++placed;
    }
  }
  showCounts();
  return placed;
}

int SandboxController::eraseArea(Vec3 a, Vec3 b) {
  if (phase != Phase::SetUp) return 0;
  const Vec3 lo = glm::min(a, b), hi = glm::max(a, b);
  int erased = 0;
  // Refunds, destroys and drops each matching unit in one pass, so the counts shown afterwards no
  // longer include it. Only x and z are compared, never height.
  std::erase_if(units, [&](const SandboxUnit& u) {
    GameObject* o = u.unit.get();
    if (!o) return true;
    if (u.side != side) return false;
    const Vec3 p = o->transform().position();
    // A click erases the unit under it: the rectangle grows by half the spacing.
    const float pad = spacing / 2;
    // At spacing 1.5 a click reaches units up to 0.75 away along each axis, edges included, which
    // is the area showMarker() draws.
    if (p.x < lo.x - pad || p.x > hi.x + pad || p.z < lo.z - pad || p.z > hi.z + pad) return false;
    // The index needs no check here, since placeOne() accepted it when the unit was set down.
    spent[sideIndex(u.side)] -= catalogue(u.side)[static_cast<size_t>(u.troop)].troopCosts;
    world().destroy(*o);
    ++erased;
    return true;
  });
  showCounts();
  return erased;
}

void SandboxController::clearSide(ArmySide s) {
  if (phase != Phase::SetUp) return;
  std::erase_if(units, [&](const SandboxUnit& u) {
    GameObject* o = u.unit.get();
    // Entries whose object is already gone are dropped whichever side they belonged to.
    if (o && u.side != s) return false;
    if (o) world().destroy(*o);
    return true;
  });
  // The whole side goes, so its spending is simply set to zero instead of refunded unit by unit.
  spent[sideIndex(s)] = 0;
  showCounts();
}

// Reads where the units stand now, so it gives the set-up only until the release; afterwards they
// have moved or fallen. Height is left out, as placeArmyUnit() finds it again from the ground.
std::vector<ArmyPlacement> SandboxController::army() const {
  std::vector<ArmyPlacement> out;
  for (const SandboxUnit& u : units) {
    const GameObject* o = u.unit.get();
    if (!o) continue;
    const Vec3 p = o->transform().position();
    out.push_back({u.troop, p.x, p.z, static_cast<float>(u.rotation), u.side});
  }
  return out;
}

std::string SandboxController::placeArmyUnit(const ArmyPlacement& p) {
  if (p.troop < 0 || static_cast<size_t>(p.troop) >= catalogue(p.side).size())
    return "no troop " + std::to_string(p.troop) + " (" + std::to_string(catalogue(p.side).size()) +
           " troops)";
  // The turn is stored as an integer, so 45.5 is refused rather than silently cut to 45.
  if (!std::isfinite(p.x) || !std::isfinite(p.z) || !std::isfinite(p.rotation) ||
      p.rotation != std::round(p.rotation))
    return "position and rotation must be finite, the rotation whole degrees";
  if (units.size() >= kMostUnits)
    return "the field holds at most " + std::to_string(kMostUnits) + " units";
  // Unlike the brush, this takes any surface the ray meets and uses it only for the height: x and
  // z stay exactly as given. With nothing below, the unit goes to height 0.
  const auto hit = raycast(world(), Ray{Vec3(p.x, kProbeHeight, p.z), Vec3(0, -1, 0)});
  const Vec3 at = hit ? Vec3(p.x, hit->point.y, p.z) : Vec3(p.x, 0, p.z);
  if (!placeOne(p.side, p.troop, at, static_cast<int32_t>(p.rotation))) return "not placed";
  return {};
}

void SandboxController::clearArmies() {
  clearSide(ArmySide::Player);
  clearSide(ArmySide::Enemy);
}

// Adds to whatever already stands; call clearArmies() first to replace it. It stops at the first
// placement refused, and the units set down before that one remain.
std::string SandboxController::placeArmy(const std::vector<ArmyPlacement>& placements) {
  if (placements.size() > kMostUnits)
    return "an army holds at most " + std::to_string(kMostUnits) + " units, not " +
           std::to_string(placements.size());
  for (size_t i = 0; i < placements.size(); ++i) {
    if (std::string why = placeArmyUnit(placements[i]); !why.empty()) {
      showCounts();
      return "placement " + std::to_string(i) + " (troop " + std::to_string(placements[i].troop) +
             ", " + std::string(armySideName(placements[i].side)) + "): " + why;
    }
  }
  showCounts();
  return {};
}

BattleSetup SandboxController::setup() const {
  BattleSetup s;
  s.battlefield = battlefield_;
  s.units = army();
  // The same seed that startBattle() feeds to the random numbers, so the set-up describes the
  // battle that will be fought.
  s.seed = seed_;
  s.dataHash = gameDataHash(world());
  return s;
}

void SandboxController::showCounts() {
  Text* t = countsText.get();
  if (!t) return;
  auto line = [&](ArmySide s) {
    const size_t k = sideIndex(s);
    std::string v = std::to_string(count(s));
    // With a budget the coins left follow the count: 12 units with 650 of 1000 spent read \"12
    // (350)\".
    if (budget[k]) v += " (" + std::to_string(*budget[k] - spent[k]) + ")";
    return v;
  };
  std::string player = line(ArmySide::Player), enemy = line(ArmySide::Enemy);
  // During the battle this runs every frame: the text is laid out again only when it changed.
  if (shownCounts_ == player + "/" + enemy) return;
  // Has to come before the call below, which moves both strings away.
  shownCounts_ = player + "/" + enemy;
  localize(*t, "sandbox.counts", {{"player", std::move(player)}, {"enemy", std::move(enemy)}});
}

// ---------------------------------------------------------------- input

std::optional<Vec3> SandboxController::groundUnderPointer() const {
  // Gives nothing without a main camera, or when the first thing under the pointer does not carry
  // the ground tag.
  const Camera* camera = Camera::main(world());
  if (!camera) return std::nullopt;
  const auto hit = raycast(world(), camera->screenPointToRay(Input::of(world()).mousePosition()));
  if (!hit || !hit->gameObject || !hit->gameObject->compareTag(kGroundTag)) return std::nullopt;
  return hit->point;
}

void SandboxController::showMarker(Vec3 a, Vec3 b, bool shown) {
  GameObject* marker = brushMarker.get();
  if (!marker) return;
  if (marker->activeSelf() != shown) marker->setActive(shown);
  if (!shown) return;
  const Vec3 lo = glm::min(a, b), hi = glm::max(a, b);
  // Half a spacing on every side makes the marker of a plain click one spacing square, and a drag
  // of 3 by 0 at spacing 1.5 shows as 4.5 by 1.5.
  const float pad = spacing / 2;
  marker->transform().setPosition(
      Vec3((lo.x + hi.x) / 2, std::max(a.y, b.y) + 0.05f, (lo.z + hi.z) / 2));
  marker->transform().setLocalScale(Vec3(hi.x - lo.x + 2 * pad, 0.05f, hi.z - lo.z + 2 * pad));
  const Vec4 color = tool == Tool::Eraser ? kEraseColor : kSideColor[sideIndex(side)];
  for (Renderer* r : marker->getComponentsInChildren<Renderer>()) r->material().color = color;
}

void SandboxController::inputStep() {
  const Input& in = Input::of(world());
  const Vec2 pointer = in.mousePosition();
  const bool overUi = isPointerOverUi(world());
  // While a replay waits for its release, clicks and keys are ignored altogether.
  if (phase == Phase::SetUp && watching) return;
  if (phase == Phase::SetUp) {
    // No ground over the interface means that pressing a button never starts a stroke.
    const std::optional<Vec3> ground = overUi ? std::nullopt : groundUnderPointer();
    if (in.getMouseButtonDown(0) && ground) dragStart_ = *ground;
    // Runs in the same frame as the press, so the end point is valid as soon as there is a start.
    // When the pointer leaves the ground, the last point found stays.
    if (dragStart_ && ground) dragEnd_ = *ground;
    // The release needs no ground under it: a drag let go over a panel still works, up to its last
    // ground point.
    if (dragStart_ && in.getMouseButtonUp(0)) {
      if (tool == Tool::Brush)
        brush(*dragStart_, dragEnd_);
      else
        eraseArea(*dragStart_, dragEnd_);
      dragStart_.reset();
    }
    if (in.getMouseButtonDown(1) && !overUi) turn();
    if (dragStart_)
      showMarker(*dragStart_, dragEnd_, true);
    else if (ground)
      showMarker(*ground, *ground, true);
    else
      showMarker(Vec3(0), Vec3(0), false);
    // Everything below serves the battle and the time after it, when the pointer only chooses whom
    // to follow.
    return;
  }
  // In the battle the marker floats over the followed unit's head, where the camera sees it.
  if (const GameObject* followed = following.get()) {
    // The brush's marker is free once the set-up ends, so it is reused here with its own size and
    // colour. A body 2 high puts it 2.7 above the unit's position, one without a capsule 2.5.
    GameObject* marker = brushMarker.get();
    if (marker && !marker->activeSelf()) marker->setActive(true);
    if (marker) {
      const auto* body = followed->getComponent<CapsuleCollider>();
      const float height = (body ? body->height() : kMarkHeight) + kMarkGap;
      marker->transform().setPosition(followed->transform().position() + Vec3(0, height, 0));
      marker->transform().setLocalScale(Vec3(0.8f, 0.15f, 0.8f));
      for (Renderer* r : marker->getComponentsInChildren<Renderer>())
        r->material().color = kFollowColor;
    }
  } else {
    showMarker(Vec3(0), Vec3(0), false);
  }
  // In the battle a click (a press released where it went down) follows the unit under it.
  if (in.getMouseButtonDown(0)) pressAt_ = pointer;
  if (in.getMouseButtonUp(0) && !overUi && glm::distance(pointer, pressAt_) < kDragPixels) {
    GameObject* unit = unitAtScreen(pointer);
    // A click on no unit passes an empty handle, which ends the following.
    follow(unit ? unit->handle() : Handle{});
  }
  if (in.getKeyDown(Key::Escape)) follow({});
}

GameObject* SandboxController::unitAtScreen(Vec2 screen) const {
  const Camera* camera = Camera::main(world());
  if (!camera) return nullptr;
  GameObject* best = nullptr;
  // Starting from the limit means a unit 36 pixels away or more is never chosen. Distance on the
  // screen alone decides, so a unit hidden behind something can be picked too.
  float bestDistance = kPickPixels;
  for (const SandboxUnit& u : units) {
    GameObject* o = u.unit.get();
    if (!o) continue;
    // The middle of the body, about a unit above its feet.
    const Vec3 p = camera->worldToScreenPoint(o->transform().position() + Vec3(0, 1, 0));
    // A point behind the camera can still project onto the screen, so it is left out.
    if (p.z <= 0) continue;
    const float d = glm::distance(Vec2(p.x, p.y), screen);
    if (d < bestDistance) {
      bestDistance = d;
      best = o;
    }
  }
  return best;
}

void SandboxController::follow(Handle unit) {
  following = unit;
  showFollow();
}

// The pointer leads into the units list and holds only until the list next changes.
const SandboxUnit* SandboxController::findUnit(const GameObject& unit) const {
  for (const SandboxUnit& u : units)
    if (u.unit.get() == &unit) return &u;
  return nullptr;
}

std::string SandboxController::describeUnit(const GameObject& unit) const {
  const SandboxUnit* u = findUnit(unit);
  if (!u) return {};
  const Unit* fighter = unit.getComponent<Unit>();
  const float lives = fighter ? fighter->lives : 0;
  // Without a starting value the current lives stand in for the most, so the label shows a full
  // figure instead of a division by 0 lives.
  const float most = fighter && fighter->startLives > 0 ? fighter->startLives : lives;
  char life[48];
  std::snprintf(life, sizeof life, "%.0f/%.0f", static_cast<double>(std::max(lives, 0.0f)),
                static_cast<double>(most));
  return troopName(u->troop) + " · " +
         tr(*this, u->side == ArmySide::Player ? "sandbox.side.player" : "sandbox.side.enemy") +
         " · " + tr(*this, "sandbox.life") + " " + life;
}

void SandboxController::showFollow() {
  Text* label = followLabel.get();
  GameObject* unit = following.get();
  // A fallen unit's handle yields null; clearing it here ends the following even when the scene
  // has no label.
  if (!unit) following = {};
  if (!label) return;
  GameObject& o = label->gameObject();
  const bool shown = unit != nullptr;
  if (o.activeSelf() != shown) o.setActive(shown);
  if (unit) label->text = describeUnit(*unit);
}

// ---------------------------------------------------------------- battle

void SandboxController::startBattle() {
  if (phase != Phase::SetUp) return;
  // With one side empty, watchBattle() would declare the battle over on its first look.
  if (count(ArmySide::Player) == 0 || count(ArmySide::Enemy) == 0) {
    say("sandbox.needBoth");
    return;
  }
  SandboxSession& session = world().serviceOrCreate<SandboxSession>();
  // Taken while every unit still stands where it was placed; reset() and setBattlefield() return
  // to this copy once the battle has begun.
  session.setup = setup();
  // The battle draws its random numbers from the set-up's seed and its physics steps from the
  // release, whatever ran before: its code fights it again.
  world().random().reseed(seed_);
  world().restartFixedSteps();
  releasingArmies(world());
  // Units are released in placing order, which army() preserves, so the same armies set down again
  // are released in the same order.
  for (const SandboxUnit& u : units) {
    if (GameObject* o = u.unit.get()) {
      // Animations have been running for however long the set-up took; restarting them gives each
      // battle the same starting pose.
      restartAnimators(*o);
      releaseUnit(*o);
    }
  }
  phase = Phase::Battle;
  dragStart_.reset();
  began_ = world().time().time;
  // The counter runs on from battle to battle, so the outcome takes the difference: 120 here and
  // 340 at the end make 220 arrows.
  arrowsBefore_ = ArrowCount::of(world()).shot;
  if (GameObject* p = setupPanel.get()) p->setActive(false);
  if (GameObject* p = battlePanel.get()) p->setActive(true);
  say("");
  engineLog().info("sandbox battle started: " + std::to_string(count(ArmySide::Player)) +
                   " against " + std::to_string(count(ArmySide::Enemy)) + " on " + battlefield_);
}

void SandboxController::watchBattle() {
  showCounts();
  const size_t knights = world().countWithTag(armySideTag(ArmySide::Player));
  const size_t enemies = world().countWithTag(armySideTag(ArmySide::Enemy));
  // The battle goes on while both sides have someone carrying their tag.
  if (knights != 0 && enemies != 0) return;
  SandboxOutcome o;
  // Should both sides be gone in the same frame, this is no win for the player.
  o.win = knights > 0 && enemies == 0;
  o.seconds = world().time().time - began_;
  o.knights = knights;
  o.enemies = enemies;
  o.arrows = ArrowCount::of(world()).shot - arrowsBefore_;
  for (const SandboxUnit& u : units)
    if (u.unit.get()) ++o.survivors[sideIndex(u.side)][u.troop];
  outcome_ = o;
  phase = Phase::Over;
  if (GameObject* p = battlePanel.get()) p->setActive(false);
  if (GameObject* p = resultsPanel.get()) p->setActive(true);
  if (Text* t = resultsTitle.get())
    localize(*t, o.win ? "sandbox.playerWins" : "sandbox.enemyWins");
  if (BattleResults* account = results.get()) {
    BattleOutcome shown;
    shown.won = o.win;
    shown.seconds = o.seconds;
    shown.playerSurvivors = static_cast<int>(o.knights);
    shown.enemySurvivors = static_cast<int>(o.enemies);
    // Coins are reported only when the player has a budget; index 0 is the player's side.
    if (budget[0]) shown.coinsLeft = *budget[0] - spent[0];
    account->show(shown);
  }
  if (Text* t = resultsText.get()) {
    std::string lines;
    for (ArmySide s : {ArmySide::Player, ArmySide::Enemy}) {
      std::string troops;
      // The map is ordered by troop index, so troops are listed in catalogue order; a side without
      // survivors gets no line.
      for (const auto& [troop, n] : o.survivors[sideIndex(s)])
        troops += (troops.empty() ? "" : ", ") + troopName(troop) + " " + std::to_string(n);
      if (troops.empty()) continue;
      lines += tr(*this, s == ArmySide::Player ? "sandbox.side.player" : "sandbox.side.enemy") +
               ": " + troops + "\n";
    }
    lines += tr(*this, "sandbox.arrows") + " " + std::to_string(o.arrows);
    t->text = lines;
  }
}

bool SandboxController::onMessage(std::string_view method, const std::string&) {
  if (method != "startBattle") return false;
  startBattle();
  // True means the message was recognised, even if startBattle() declined to start.
  return true;
}

void SandboxController::togglePause() {
  // The world's time scale itself says whether the game is paused, so a pause chosen in the speed
  // box is resumed from here as well.
  if (world().timeScale() != 0) {
    speedBeforePause = world().timeScale();
    world().setTimeScale(0);
  } else {
    world().setTimeScale(speedBeforePause > 0 ? speedBeforePause : 1);
  }
  const float scale = world().timeScale();
  if (Dropdown* d = speedSetting.get()) {
    // Comparing floats exactly works for speeds taken from this table; any other scale leaves the
    // box as it is.
    const auto it = std::find(kSpeeds.begin(), kSpeeds.end(), scale);
    if (it != kSpeeds.end()) {
      // Set without notifying, so that the box does not report a choice the player never made.
      d->setValueWithoutNotify(static_cast<int>(it - kSpeeds.begin()));
      d->refreshShownValue();
    }
  }
  if (Text* t = pauseCaption.get()) localize(*t, scale == 0 ? "sandbox.resume" : "sandbox.pause");
  AudioListener::of(world()).setVolume(scale != 0 ? storedVolumeOf(world()) : 0.0f);
}

void SandboxController::setSpeed() {
  const Dropdown* d = speedSetting.get();
  if (!d || d->value() < 0 || static_cast<size_t>(d->value()) >= kSpeeds.size()) return;
  // The first entry is 0, so the box can pause too; caption and sound are therefore set just as in
  // togglePause().
  const float scale = kSpeeds[static_cast<size_t>(d->value())];
  world().setTimeScale(scale);
  if (Text* t = pauseCaption.get()) localize(*t, scale == 0 ? "sandbox.resume" : "sandbox.pause");
  AudioListener::of(world()).setVolume(scale != 0 ? storedVolumeOf(world()) : 0.0f);
}

void SandboxController::reset() {
  SandboxSession& session = world().serviceOrCreate<SandboxSession>();
  // During the set-up the army as it stands; afterwards the one the battle started from.
  if (phase == Phase::SetUp) session.setup = setup();
  session.restore = true;
  // The time scale belongs to the world and not to the scene, so a paused or slowed battle would
  // otherwise hand its speed to the new set-up.
  world().setTimeScale(1);
  world().loadScene(kSandboxScene);
}

void SandboxController::setBattlefield(const std::string& name) {
  SandboxSession& session = world().serviceOrCreate<SandboxSession>();
  if (phase == Phase::SetUp) session.setup = setup();
  // Must follow the copy above, which writes the current battlefield into the session.
  session.setup.battlefield = name;
  session.restore = true;
  world().loadScene(kSandboxScene);
}

void SandboxController::nextBattlefield() {
  if (!levelData_ || levelData_->levels.empty()) return;
  // The battlefields are the level scenes, each once, in the order the levels first use them.
  std::vector<std::string> fields;
  // Levels using scenes A, B, A, C give the list A, B, C; from C the next is A again. A
  // battlefield not in the list leads to the first.
  for (const EnemyArmyLevel& l : levelData_->levels)
    if (std::find(fields.begin(), fields.end(), l.scene) == fields.end()) fields.push_back(l.scene);
  const auto it = std::find(fields.begin(), fields.end(), battlefield_);
  const size_t next =
      it == fields.end() ? 0 : (static_cast<size_t>(it - fields.begin()) + 1) % fields.size();
  setBattlefield(fields[next]);
}

// The result can be dropped, because update() shows the button only while there is a battle to
// watch.
void SandboxController::watchBattleAgain() { watchAgain(world()); }

void SandboxController::menu() {
  // Restored for the same reason as in reset(): the start scene should not inherit a pause.
  world().setTimeScale(1);
  world().loadScene(0);
}

}  // namespace bs
