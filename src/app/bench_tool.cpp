// `battlesim bench`: N against N on a flat field, timing the whole step, the physics, the crowd
// and the target search.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/options.h"
#include "app/tools.h"
#include "battle/level_data.h"
#include "content/troop_catalogue.h"
#include "content/unit_templates.h"
#include "platform/anim/animation.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/core/phase_clock.h"
#include "platform/core/system.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/ragdoll.h"
#include "platform/render/camera.h"
#include "units/battle_index.h"
#include "units/delete_particles.h"
#include "units/ragdoll_rest.h"
#include "units/unit.h"
#include "units/unit_factory.h"
#include "units/walk_area.h"

namespace bs {

namespace {

using Clock = std::chrono::steady_clock;

struct BenchOptions {
  int units = 0;
  int archerPercent = 0;
  double seconds = 20;
  uint64_t seed = 1;
  /// Seconds a ragdoll stays before it removes itself; 0 leaves the dead without one.
  double ragdollSeconds = 3;
  /// Search by scanning every candidate instead of the shared index.
  bool scan = false;
  /// Fight with the game's troop templates (true) or the plain built-in units.
  bool content = true;
  /// Threads of the engine's worker pool.
  int threads = WorkerPool::defaultThreads();
  /// Real seconds of one frame: the game's own frame time unless `--frame-ms` says otherwise.
  double frameSeconds = 1.0 / 60.0;
  /// Prints where the frames' time went, phase by phase, after the bench line.
  bool phases = false;
};

// Times the systems added between two markers on the main thread: in the physics step, and in
// the rest of the frame (the crowd starts at the frame's beginning and lands after the physics
// steps; a step running on a worker meanwhile counts only where the main thread waits for it).
struct SpanTimer {
  Clock::time_point began;
  double fixedSeconds = 0;
  double frameSeconds = 0;
};
class SpanStart final : public System {
 public:
  explicit SpanStart(SpanTimer& t) : timer_(&t) {}
  void beginFrame(World&) override { timer_->began = Clock::now(); }
  void fixedStep(World&, double) override { timer_->began = Clock::now(); }
  void fixedStepsDone(World&) override { timer_->began = Clock::now(); }
  void update(World&) override { timer_->began = Clock::now(); }

 private:
  SpanTimer* timer_;
};
class SpanStop final : public System {
 public:
  explicit SpanStop(SpanTimer& t) : timer_(&t) {}
  void beginFrame(World&) override { timer_->frameSeconds += since(); }
  void fixedStep(World&, double) override { timer_->fixedSeconds += since(); }
  void fixedStepsDone(World&) override { timer_->frameSeconds += since(); }
  void update(World&) override { timer_->frameSeconds += since(); }

 private:
  double since() const {
    return std::chrono::duration<double>(Clock::now() - timer_->began).count();
  }
  SpanTimer* timer_;
};

/// CPU seconds the calling thread has used: unlike the wall time, a busy machine's other work
/// hardly moves it, so it shows what the main thread does on a shared machine.
double threadCpuSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// The process's peak resident memory in MB.
double peakRssMb() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

constexpr float kSpacing = 2.0f;  // one unit per 2 x 2 cell, as on the placement grid
constexpr float kGap = 30.0f;     // between the two armies' front rows
constexpr float kMargin = 20.0f;

/// Troop kinds drawn in proportion to their weights.
struct TroopMix {
  std::vector<const TroopSpec*> kinds;
  std::vector<double> upTo;  // running sums of the weights
  void add(const TroopSpec& t, double weight) {
    kinds.push_back(&t);
    upTo.push_back((upTo.empty() ? 0 : upTo.back()) + weight);
  }
  bool empty() const { return kinds.empty(); }
  const TroopSpec& draw(Random& r) const {
    const double x = r.range(0.0f, 1.0f) * upTo.back();
    const auto at = std::upper_bound(upTo.begin(), upTo.end(), x) - upTo.begin();
    return *kinds[std::min(static_cast<size_t>(at), kinds.size() - 1)];
  }
};

/// How many units of each troop the levels' enemy armies hold; 1 each when there is no level
/// data, so that every troop still fights.
std::vector<double> levelWeights(World& world) {
  const auto& specs = troopSpecs(world);
  std::vector<double> weights(specs.size(), 0);
  if (const auto data = loadLevelData(world))
    for (const EnemyArmyLevel& level : data->levels)
      for (const Handle& h : level.units)
        if (const GameObject* templ = h.get())
          for (size_t i = 0; i < specs.size(); ++i)
            if (templ->name() == enemyTemplateName(specs[i])) weights[i] += 1;
  if (std::all_of(weights.begin(), weights.end(), [](double w) { return w == 0; }))
    std::fill(weights.begin(), weights.end(), 1.0);
  return weights;
}

// The field grows with the armies so that the density stays the same.
void buildField(World& world, const BenchOptions& o) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(double(o.units))));
  const float block = float(columns) * kSpacing;
  const float side = 2 * block + kGap + 2 * kMargin;

  GameObject& ground = world.createObject("Ground");
  ground.setTag("Battle ground");
  ground.transform().setPosition(Vec3(0, -0.5f, 0));
  ground.addComponent<BoxCollider>(Vec3(side, 1, side));
  auto& surface = world.createObject("Nav surface").addComponent<NavSurface>();
  surface.shape = NavSurface::Shape::Plane;
  surface.size = Vec3(side, 1, side);

  auto& area = world.createObject("Walk area").addComponent<WalkArea>();
  area.center = Vec3(0);
  area.area = Vec3(side - kMargin, 10, side - kMargin);

  GameObject& cam = world.createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.addComponent<Camera>();
  cam.transform().setPosition(Vec3(0, 60, -side / 2));

  GameObject& ragdoll = world.createTemplate("Bench ragdoll");
  buildRagdoll(ragdoll);
  setRagdollLayers(ragdoll);
  ragdoll.addComponent<RagdollRest>();
  ragdoll.addComponent<DeleteParticles>().lifetime = static_cast<float>(o.ragdollSeconds);
  GameObject& arrow = world.createTemplate("Bench arrow");
  buildArrow(arrow);

  // The game's troops, melee and ranged apart, as often as the levels field them.
  TroopMix melee, ranged;
  if (o.content) {
    const std::vector<double> weights = levelWeights(world);
    const auto& specs = troopSpecs(world);
    for (size_t i = 0; i < specs.size(); ++i)
      if (weights[i] > 0) (specs[i].ranged ? ranged : melee).add(specs[i], weights[i]);
  }

  Random pick(o.seed);
  for (int s = 0; s < 2; ++s) {
    const bool player = s == 0;
    const float front = kGap / 2;
    for (int i = 0; i < o.units; ++i) {
      UnitBlueprint b;
      b.tag = player ? "Knight" : "Enemy";
      b.attackTag = player ? "Enemy" : "Knight";
      b.archer = pick.range(0, 100) < o.archerPercent;
      b.lives = b.archer ? 60 : 100;
      b.damage = b.archer ? 8 : 15;
      b.speed = pick.range(3.0f, 4.0f);
      b.stoppingDistance = b.archer ? 12 : 1.5f;
      b.spread = player && !b.archer;
      if (o.ragdollSeconds > 0) b.ragdoll = ragdoll.handle();
      b.arrow = arrow.handle();
      b.dust = true;
      const int row = i / columns;
      const int col = i % columns;
      const float x = (front + float(row) * kSpacing) * (player ? 1.0f : -1.0f);
      const float z = (float(col) - float(columns - 1) / 2) * kSpacing;
      const Vec3 at(x, 0, z);
      const Quat facing = quatFromEuler(Vec3(0, player ? -90.0f : 90.0f, 0));
      if (o.content) {
        const TroopMix& kinds = (b.archer && !ranged.empty()) || melee.empty() ? ranged : melee;
        const TroopSpec& t = kinds.draw(pick);
        const GameObject* templ = world.findTemplate(player ? t.name : enemyTemplateName(t));
        if (!templ) continue;
        GameObject& u = world.instantiate(*templ, at, facing);
        if (Unit* unit = u.getComponent<Unit>()) unit->spread = player && !t.ranged;
        continue;
      }
      GameObject& u = world.createObject(b.tag);
      u.transform().setPosition(at);
      u.transform().setRotation(facing);
      buildUnit(u, b);
    }
  }
}

// One line per phase: the main thread's and the workers' seconds in it (spans nest, so a
// phase's seconds include those of the phases inside it), its longest span and its spans.
void printPhases() {
  for (const PhaseTotal& p : PhaseClock::totals())
    std::printf(
        "phase main_seconds=%.3f worker_seconds=%.3f longest_ms=%.3f spans=%llu name=\"%s\"\n",
        p.mainSeconds, p.workerSeconds, p.longestSeconds * 1000,
        static_cast<unsigned long long>(p.spans), p.name.c_str());
}

}  // namespace

int runBenchTool(int argc, char** argv, int first) {
  BenchOptions o;
  std::string searchWay = "index", troops = "content";
  double frameMs = o.frameSeconds * 1000;
  CommandLine line("battlesim bench", "Fights N against N on a flat field and times it.");
  line.whole("--units", o.units, 1, 100000, "N", "Units on each side")
      .required()
      .whole("--archers", o.archerPercent, 0, 100, "PCT", "Share of archers in % (default 0)")
      .real("--seconds", o.seconds, 1e-3, 3600, "S", "Game seconds to fight (default 20)")
      .whole("--seed", o.seed, 0, INT64_MAX, "S", "Seeds the battle (default 1)")
      .real("--ragdolls", o.ragdollSeconds, 0, 3600, "SECONDS",
            "How long the built-in units' dead lie as ragdolls (default 3; 0: none)")
      .oneOf("--search", searchWay, {"index", "scan"},
             "Target search through the shared index or by scanning")
      .oneOf("--troops", troops, {"content", "builtin"},
             "The game's troop templates or plain built-in units")
      .flag("--phases", o.phases, "Also print the seconds of each phase of the frame per thread");
  addThreadsOption(line, o.threads);
  addFrameMsOption(line, frameMs, "Length of a frame (default 16.667, the game's)");
  if (auto status = line.parse(argc, argv, first)) return *status;
  o.scan = searchWay == "scan";
  o.content = troops == "content";
  o.frameSeconds = frameMs / 1000.0;
  const int sink = engineLog().addSink([](LogLevel level, const std::string& text) {
    if (level != LogLevel::Info) std::fprintf(stderr, "%s\n", text.c_str());
  });

  World world(o.seed);
  world.provide(std::make_shared<WorkerPool>(o.threads));
  if (o.content) {
    world.provide(std::make_shared<Assets>(Assets::defaultRoot()));
    registerUnitTemplates(world);
    if (troopSpecs(world).empty()) {
      std::fprintf(stderr, "bench: no troops in %s\n", Assets::defaultRoot().c_str());
      engineLog().removeSink(sink);
      return 2;  // a broken catalogue is a bad argument, as for sim
    }
  }
  SpanTimer physicsTimer, navTimer;
  world.addSystem<SpanStart>(physicsTimer);
  PhysicsWorld& physics = world.addSystem<PhysicsWorld>();
  configureBattlePhysics(physics);
  world.addSystem<SpanStop>(physicsTimer);
  world.addSystem<Animation>();
  world.addSystem<SpanStart>(navTimer);
  world.addSystem<Navigation>();
  world.addSystem<SpanStop>(navTimer);
  world.addScene("Bench", [&o](World& w) { buildField(w, o); });
  world.start("Bench");
  BattleIndex::of(world).setEnabled(!o.scan);
  SearchStats& search = BattleIndex::of(world).stats();
  search.timing = true;

  // Frames of the game's own length; a step's wall time is the frame's divided by its steps.
  PhaseClock::enable(o.phases);
  const Time& clock = world.time();
  const double began = clock.time;
  double unitSteps = 0;
  double wall = 0;
  double mainCpu = 0;
  size_t awakePeak = 0;
  while (clock.time - began < o.seconds - 1e-9) {
    const size_t knights = world.countWithTag("Knight");
    const size_t enemies = world.countWithTag("Enemy");
    if (knights == 0 || enemies == 0) break;
    const double stepsBefore = clock.fixedTime;
    const auto start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    world.frame(o.frameSeconds);
    mainCpu += threadCpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    unitSteps += double(knights + enemies) *
                 std::round((clock.fixedTime - stepsBefore) / clock.fixedDeltaTime);
    awakePeak = std::max(awakePeak, physics.stats().awakeBodies);
  }
  const double simSeconds = clock.time - began;
  const double perUnit = unitSteps > 0 ? 1e6 / unitSteps : 0;
  std::printf(
      "bench units=%d sim_seconds=%.2f wall_seconds=%.3f realtime_factor=%.2f "
      "step_us_per_unit=%.3f nav_us_per_unit=%.3f search_share=%.4f "
      "physics_us_per_unit=%.3f awake_bodies=%zu threads=%d peak_rss_mb=%.1f "
      "main_cpu_seconds=%.3f\n",
      o.units, simSeconds, wall, wall > 0 ? simSeconds / wall : 0, wall * perUnit,
      navTimer.frameSeconds * perUnit, wall > 0 ? search.seconds / wall : 0,
      physicsTimer.fixedSeconds * perUnit, awakePeak, WorkerPool::threadsOf(world), peakRssMb(),
      mainCpu);
  if (o.phases) printPhases();
  PhaseClock::enable(false);
  engineLog().removeSink(sink);
  return 0;
}

}  // namespace bs
