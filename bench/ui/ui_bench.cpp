// UI costs per frame: the pointer-over-UI query that placement asks every frame, and laying out
// a grid panel of cells (the 2D placement grid, the level pages).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace bs {
namespace {

// A scaled canvas holding a grid panel of `cells` buttons, each with an image and a text child.
GridLayoutGroup& buildGridUi(World& w, int cells) {
  w.addScene("Bench", [](World&) {});
  w.start();
  GameObject& canvas = w.createObject("Canvas");
  canvas.addComponent<RectTransform>();
  canvas.addComponent<Canvas>();
  auto& scaler = canvas.addComponent<CanvasScaler>();
  scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1920, 1080};
  scaler.matchWidthOrHeight = 0.5f;
  GameObject& panel = w.createObject("Grid", &canvas);
  auto& rt = panel.addComponent<RectTransform>();
  rt.sizeDelta = {900, 900};
  auto& grid = panel.addComponent<GridLayoutGroup>();
  grid.cellSize = {50, 50};
  grid.spacing = {6, 6};
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 16;
  for (int i = 0; i < cells; ++i) {
    GameObject& cell = w.createObject(std::to_string(i), &panel);
    cell.addComponent<RectTransform>();
    cell.addComponent<Image>();
    cell.addComponent<Button>();
    GameObject& picture = w.createObject("Picture", &cell);
    picture.addComponent<RectTransform>().stretchToParent();
    picture.addComponent<Text>().raycastTarget = false;
  }
  return grid;
}

// One pointer-over-UI query; arg 0: cells, arg 1: 1 = over the first cell (searched last),
// 0 = over empty screen.
void BM_PointerOverUi(benchmark::State& state) {
  World w;
  GridLayoutGroup& grid = buildGridUi(w, static_cast<int>(state.range(0)));
  const Vec2 first = grid.laidOutChildren().front()->screenRect().center();
  const Vec2 at = state.range(1) ? first : Vec2(5, 5);
  for (auto _ : state) benchmark::DoNotOptimize(raycastUi(w, at));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointerOverUi)->Args({64, 1})->Args({64, 0})->Args({256, 1})->Args({256, 0});

// Writing the grid's placement into every cell, as the UI step does each frame.
void BM_GridLayoutApply(benchmark::State& state) {
  World w;
  GridLayoutGroup& grid = buildGridUi(w, static_cast<int>(state.range(0)));
  for (auto _ : state) grid.apply();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridLayoutApply)->Arg(64)->Arg(256);

}  // namespace
}  // namespace bs

BENCHMARK_MAIN();
