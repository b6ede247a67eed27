// Crowd step cost: the navigation system's frame step against the navigation library's own
// crowd (for reference) on the same mesh and agents. Both run the same number of frames from the
// same start, so they simulate the same armies crossing a 300 m field. The ratio is printed at the
// end.
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/nav/internal/nav_impl.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation.h"

namespace bs {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFrames = 600;

struct Placement {
  Vec3 start;
  Vec3 goal;
};

// Two armies in ranks 1.5 m apart, 30 m between them, each marching through the other.
std::vector<Placement> armies(int total) {
  std::vector<Placement> out;
  const int perSide = total / 2;
  const int files = 40;
  for (int side = 0; side < 2; ++side) {
    const float sign = side == 0 ? -1.0f : 1.0f;
    for (int i = 0; i < perSide; ++i) {
      const float rank = static_cast<float>(i / files), file = static_cast<float>(i % files);
      const Vec3 start(sign * (15 + rank * 1.5f), 0, file * 1.5f - 30);
      out.push_back({start, Vec3(-start.x, 0, start.z)});
    }
  }
  return out;
}

void buildField(World& w) {
  auto& s = w.createObject("Ground").addComponent<NavSurface>();
  s.size = Vec3(300, 0, 300);
  for (int i = 0; i < 6; ++i) {
    GameObject& o = w.createObject("Rock");
    o.transform().setPosition(Vec3(static_cast<float>(i) * 20 - 50, 1, 60));
    auto& ob = o.addComponent<NavObstacle>();
    ob.shape = NavObstacle::Shape::Cylinder;
    ob.radius = 2;
  }
}

struct Scene {
  std::unique_ptr<World> world;
  Navigation* nav = nullptr;
  std::vector<NavMeshAgent*> agents;
  std::vector<Placement> placements;
};

Scene makeScene(int total) {
  Scene sc;
  sc.world = std::make_unique<World>();
  sc.nav = &sc.world->addSystem<Navigation>();
  sc.placements = armies(total);
  const std::vector<Placement>& places = sc.placements;
  std::vector<NavMeshAgent*>& agents = sc.agents;
  sc.world->addScene("Field", [&places, &agents](World& w) {
    buildField(w);
    for (const Placement& p : places) {
      GameObject& o = w.createObject("Unit");
      o.transform().setPosition(p.start);
      auto& a = o.addComponent<NavMeshAgent>();
      a.setStoppingDistance(1.5f);
      agents.push_back(&a);
    }
  });
  sc.world->start();
  return sc;
}

std::map<std::string, double>& perFrameSeconds() {
  static std::map<std::string, double> m;
  return m;
}

// Our step as the game drives it: every unit sets its destination, then the system steps.
void BM_NavigationStep(benchmark::State& state) {
  Scene sc = makeScene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (size_t i = 0; i < sc.agents.size(); ++i)
      sc.agents[i]->setDestination(sc.placements[i].goal);
    sc.nav->step(kDt);
  }
  state.counters["agent_us"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(sc.agents.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  state.counters["path_requests"] = static_cast<double>(sc.nav->stats().pathRequests);
}

// The same step with its phases shared among `threads` threads.
void BM_NavigationStepThreads(benchmark::State& state) {
  Scene sc = makeScene(static_cast<int>(state.range(0)));
  WorkerPool pool(static_cast<int>(state.range(1)));
  Navigation::Impl& im = sc.nav->internals();
  for (auto _ : state) {
    for (size_t i = 0; i < sc.agents.size(); ++i)
      sc.agents[i]->setDestination(sc.placements[i].goal);
    im.begin(kDt, &pool);
    im.land();
  }
  state.counters["agent_us"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(sc.agents.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_NavigationStepThreads)
    ->Args({2000, 1})
    ->Args({2000, 2})
    ->Args({2000, 4})
    ->Args({2000, 8})
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

struct CrowdDeleter {
  void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

// The library's crowd alone, on the same mesh with the same agent parameters and goals.
void BM_BareCrowd(benchmark::State& state) {
  Scene sc = makeScene(static_cast<int>(state.range(0)));
  Navigation::Impl& im = sc.nav->internals();
  const int n = static_cast<int>(sc.placements.size());
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
  crowd->init(n, im.settings.agentRadius, im.mesh.get());
  // The same avoidance the system picks for this many agents.
  const bool large = n >= im.settings.largeCrowd;
  const dtObstacleAvoidanceParams avoid =
      nav::avoidanceParams(large ? 0 : im.settings.avoidanceQuality);
  crowd->setObstacleAvoidanceParams(0, &avoid);
  const nav::CrowdAgentParams ours = nav::agentParams(0.5f, 2, 3.5f, 8, 0);
  dtCrowdAgentParams params{};
  params.radius = ours.radius;
  params.height = ours.height;
  params.maxAcceleration = ours.maxAcceleration;
  params.maxSpeed = ours.maxSpeed;
  params.collisionQueryRange = ours.collisionQueryRange;
  params.pathOptimizationRange = ours.pathOptimizationRange;
  params.separationWeight = ours.separationWeight;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                       DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  const float ext[3] = {2, 4, 2};
  dtQueryFilter filter;
  for (const Placement& p : sc.placements) {
    dtPolyRef startRef = 0, goalRef = 0;
    float start[3], goal[3];
    const float s[3] = {p.start.x, p.start.y, p.start.z}, g[3] = {p.goal.x, p.goal.y, p.goal.z};
    im.query->findNearestPoly(s, ext, &filter, &startRef, start);
    im.query->findNearestPoly(g, ext, &filter, &goalRef, goal);
    const int idx = crowd->addAgent(start, &params);
    crowd->requestMoveTarget(idx, goalRef, goal);
  }
  for (auto _ : state) crowd->update(kDt, nullptr);
  state.counters["agent_us"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// Baking the 300 m field with its obstacles from scratch (a level load without the cache).
void BM_BakeField(benchmark::State& state) {
  World w;
  Navigation& nav = w.addSystem<Navigation>();
  w.addScene("Field", buildField);
  w.start();
  for (auto _ : state) {
    nav.clear();
    benchmark::DoNotOptimize(nav.bake(w));
  }
  state.counters["tiles"] = nav.stats().tiles;
  state.counters["polygons"] = nav.stats().polygons;
}
BENCHMARK(BM_BakeField)->Unit(benchmark::kMillisecond);

// Several repetitions: the fastest of each is compared, which filters out other load on the
// machine.
BENCHMARK(BM_NavigationStep)
    ->Arg(100)
    ->Arg(2000)
    ->Iterations(kFrames)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCrowd)
    ->Arg(100)
    ->Arg(2000)
    ->Iterations(kFrames)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

// Remembers each benchmark's fastest time per frame to print the ratio of ours to the bare crowd.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        const double t = r.real_accumulated_time / static_cast<double>(r.iterations);
        auto [it, fresh] = perFrameSeconds().emplace(r.benchmark_name(), t);
        if (!fresh) it->second = std::min(it->second, t);
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace
}  // namespace bs

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bs::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* n : {"100", "2000"}) {
    auto& m = bs::perFrameSeconds();
    const auto ours = m.find(std::string("BM_NavigationStep/") + n + "/iterations:600/repeats:5");
    const auto bare = m.find(std::string("BM_BareCrowd/") + n + "/iterations:600/repeats:5");
    if (ours != m.end() && bare != m.end())
      std::printf("navigation step / bare crowd update, %s agents: %.3f (%.0f us / %.0f us)\n", n,
                  ours->second / bare->second, ours->second * 1e6, bare->second * 1e6);
  }
  benchmark::Shutdown();
  return 0;
}
