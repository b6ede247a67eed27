// `battlesim bench --render --units N`: the game's troops fighting on a fixed field under a
// fixed battle camera, drawn in a 1280x720 window, timing the frames against a bare draw of the
// same triangles.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/tools.h"
#include "content/troop_catalogue.h"
#include "content/unit_templates.h"
#include "platform/anim/animation.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/mixer_backend.h"
#include "platform/core/log.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/quality_settings.h"
#include "platform/render/renderer.h"
#include "units/walk_area.h"

#ifdef BS_HAVE_WINDOW
#include "content/models.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/png_io.h"
#include "platform/window/window.h"
#endif

namespace bs {

#ifdef BS_HAVE_WINDOW
namespace {

using Clock = std::chrono::steady_clock;

// The same field whatever the armies' size, so that the camera sees the same ground and both
// near and far units (both levels of detail) at every count.
constexpr float kFieldX = 96, kFieldZ = 60;

// Lays out the bench scene around the origin: ground, camera, light and two opposed armies. The
// world runs it as the scene's builder, so the troop templates must be registered before, and the
// troop list must not be empty.
void buildRenderField(World& world, int units) {
  GameObject& ground = world.createObject("Ground");
  ground.setTag("Battle ground");
  // The box is 1 high, so its top lies at y = 0, the height the units are set down at.
  ground.transform().setPosition(Vec3(0, -0.5f, 0));
  ground.addComponent<BoxCollider>(Vec3(kFieldX + 20, 1, kFieldZ + 20));
  GameObject& look = world.createObject("Ground mesh");
  const MaterialPtr mat = sharedMaterial(world, "Ground/Forest", Vec4(1));
  mat->texture = groundTexture("Forest");
  look.addComponent<MeshRenderer>(tiledGround(Vec3(kFieldX + 20, 1, kFieldZ + 20), 6.0f), mat)
      .castShadows = false;
  auto& surface = world.createObject("Nav surface").addComponent<NavSurface>();
  surface.shape = NavSurface::Shape::Plane;
  surface.size = Vec3(kFieldX + 20, 1, kFieldZ + 20);
  // 10 units smaller than the ground on each side: 96 by 60 inside 116 by 80.
  auto& area = world.createObject("Walk area").addComponent<WalkArea>();
  area.area = Vec3(kFieldX, 10, kFieldZ);

  GameObject& cam = world.createObject("Main Camera");
  cam.setTag(std::string(Camera::kMainCameraTag));
  cam.addComponent<Camera>().backgroundColor = Vec4(0.55f, 0.72f, 0.90f, 1);
  cam.transform().setPosition(Vec3(0, 38, -62));
  cam.transform().lookAt(Vec3(0, 0, 0));
  GameObject& light = world.createObject("Directional Light");
  light.transform().setEulerAngles({50, -30, 0});
  light.addComponent<Light>();
  RenderSettings::of(world).ambientLight = Vec4(0.42f, 0.45f, 0.52f, 1);

  // Each side on its half, in rows spaced to fill it; the troop kinds take turns.
  const auto& specs = troopSpecs(world);
  // An odd count loses one unit: 101 puts 50 on each side. A count of 1 still gives one a side, so
  // two in all.
  const int perSide = std::max(1, units / 2);
  for (int s = 0; s < 2; ++s) {
    const bool player = s == 0;
    // 6 units stay free beside the middle line, so each army has x from 6 to 48 and the two start
    // at least 12 apart.
    const float halfX = kFieldX / 2 - 6;
    // Side of a square cell when the half field is shared out evenly. For 100 a side: sqrt(42 * 60
    // / 100) = 5.02, then 42 / 5.02 = 8.4 gives 9 rows, and rounding 100 / 9 up gives 12 columns.
    const float spacing = std::sqrt(halfX * kFieldZ / static_cast<float>(perSide));
    const int rows = std::max(1, static_cast<int>(std::ceil(halfX / spacing)));
    const int cols = std::max(1, (perSide + rows - 1) / rows);
    for (int i = 0; i < perSide; ++i) {
      const TroopSpec& t = specs[static_cast<size_t>(i) % specs.size()];
      const GameObject* tpl = world.findTemplate(player ? t.name : enemyTemplateName(t));
      if (!tpl) continue;
      // Centre of the row's strip: with 9 rows the first is at 6 + 0.5 * 42 / 9 = 8.3 and the last
      // at 45.7, mirrored to negative x for the enemy.
      const float x =
          (6 + (static_cast<float>(i / cols) + 0.5f) * halfX / static_cast<float>(rows)) *
          (player ? 1.0f : -1.0f);
      const float z =
          ((static_cast<float>(i % cols) + 0.5f) / static_cast<float>(cols) - 0.5f) * kFieldZ;
      world.instantiate(*tpl, Vec3(x, 0, z), quatFromEuler(Vec3(0, player ? -90.0f : 90.0f, 0)));
    }
  }
}

}  // namespace

// Sets up window, renderer and world, times the frames, then prints one line of figures and, if
// asked, writes a picture and prints a second line by parts. Status 1 means that something could
// not be opened, drawn or written; an unknown quality name gives 2. Window, renderer and world are
// declared in that order and so destroyed in reverse: the world goes first, the window with its GL
// context last.
int runRenderBench(int argc, char** argv, int first) {
  int units = 0, frames = 120;
  bool render = false, gles = false, passes = false, sound = false;
  double renderScale =
      1;  // not the machine's default: figures of one scale compare across machines
  std::string quality, screenshot;
  CommandLine line("battlesim bench --render",
                   "Times the drawing of N units fighting, in a 1280x720 window.");
  line.flag("--render", render, "Times the drawing (this tool)")
      .required()
      .whole("--units", units, 1, 20000, "N", "Units on the field, half a side")
      .required()
      .whole("--frames", frames, 2, 100000, "F", "Frames to time (default 120)")
      .text("--quality", quality, "NAME", "The quality level (default: the machine's)")
      .flag("--gles", gles, "Draws through OpenGL ES 3.0 (EGL)")
      .flag("--passes", passes, "Adds a line with the milliseconds of each part of a frame")
      .real("--render-scale", renderScale, kMinRenderScale, 1, "S",
            "The scene's fraction of the window's resolution (default 1)")
      .text("--screenshot", screenshot, "FILE.png", "Writes the last frame")
      .flag("--sound", sound,
            "Plays the battle's sounds (SDL_AUDIODRIVER=disk writes them to SDL_DISKAUDIOFILE)");
  if (auto status = line.parse(argc, argv, first)) return *status;
  Window window("Battle Sim bench", 1280, 720, WindowConfig{gles});
  if (!window.ok()) {
    std::fprintf(stderr, "bench: no window (%s); run it under xvfb-run\n", window.error().c_str());
    return 1;
  }
  // Without this, showing a frame could wait for the display's refresh and cap the fps.
  window.setSwapInterval(0);
  GlRenderer renderer(gles);
  if (!renderer.ok()) {
    std::fprintf(stderr, "bench: cannot draw (%s)\n", renderer.error().c_str());
    return 1;
  }
  // Each return from here on has to remove this sink again.
  const int sink = engineLog().addSink([](LogLevel level, const std::string& text) {
    if (level != LogLevel::Info) std::fprintf(stderr, "%s\n", text.c_str());
  });
  World world(1);
  world.provide(std::make_shared<Assets>(Assets::defaultRoot()));
  auto info = std::make_shared<PlatformInfo>();
  info->screenWidth = window.width();
  info->screenHeight = window.height();
  world.provide(info);
  registerUnitTemplates(world);
  // Must come before the scene starts: buildRenderField() takes the troop index modulo the size of
  // this list.
  if (troopSpecs(world).empty()) {
    std::fprintf(stderr, "bench: no troops in %s\n", Assets::defaultRoot().c_str());
    engineLog().removeSink(sink);
    return 1;
  }
  world.addSystem<PhysicsWorld>();
  world.addSystem<Navigation>();
  world.addSystem<Animation>();
  if (sound) {
    world.addSystem<AudioSystem>();
    AudioDevice::of(world).setBackend(makeMixerBackend(world));
  }
  world.addScene("Render bench", [units](World& w) { buildRenderField(w, units); });
  world.start("Render bench");
  // The level this machine starts at, unless one is asked for.
  QualitySettings::of(world).startAtDefaultFor(MachineProfile::detect(renderer.name()));
  if (!quality.empty()) {
    const auto names = QualitySettings::of(world).names();
    const auto it = std::find(names.begin(), names.end(), quality);
    if (it == names.end()) {
      std::fprintf(stderr, "bench: no quality level \"%s\"\n", quality.c_str());
      engineLog().removeSink(sink);
      return 2;
    }
    QualitySettings::of(world).setQualityLevel(static_cast<int>(it - names.begin()));
  }
  // Set after the level, so the scale asked for holds whatever a level change does to it.
  QualitySettings::of(world).renderScale = static_cast<float>(renderScale);

  const int warmUp = 5;
  double renderSeconds = 0, wallSeconds = 0, bareMs = 0;
  int drawCalls = 0;
  // The first 5 frames go the whole way but are not counted, which keeps first-time costs out of
  // the figures.
  for (int f = 0; f < warmUp + frames; ++f) {
    window.pump();
    const auto began = Clock::now();
    // A fixed step: the counted frames simulate the same stretch of battle however slow the
    // machine is, 2 seconds for the default 120.
    world.frame(1.0 / 60.0);
    // The middle counted frame, f = 65 by default. With at least 2 frames asked for, it is always
    // past the warm-up.
    const bool capture = f == warmUp + frames / 2;
    if (capture) renderer.captureNextFrame();
    const auto drawBegan = Clock::now();
    renderer.render(world, window.width(), window.height());
    // Waits for the GPU, so `drawn` marks the end of the drawing and not just of its submission.
    renderer.finish();
    const auto drawn = Clock::now();
    if (capture) {
      // The middle one of three bare draws: the rasteriser's own cost, without luck.
      std::vector<double> bare;
      for (int k = 0; k < 3; ++k) bare.push_back(renderer.bareDraw());
      std::sort(bare.begin(), bare.end());
      bareMs = bare[1];
    }
    // The clock is read again so that the bare draws above count in neither sum.
    const auto presentBegan = Clock::now();
    renderer.present();
    window.present();
    const auto shown = Clock::now();
    if (f < warmUp) continue;
    // Only drawing counts here, which becomes frame_ms; fps comes from wallSeconds, so the two are
    // not each other's inverse.
    renderSeconds += std::chrono::duration<double>(drawn - drawBegan).count();
    // The whole frame as the player gets it: simulated, drawn and shown in the window.
    wallSeconds += std::chrono::duration<double>((drawn - began) + (shown - presentBegan)).count();
    drawCalls = renderer.stats().drawCalls;
  }
  std::printf("render units=%d fps=%.1f frame_ms=%.2f draw_calls=%d bare_ms=%.2f scale=%.2f\n",
              units, wallSeconds > 0 ? frames / wallSeconds : 0, 1000.0 * renderSeconds / frames,
              drawCalls, bareMs, renderScale);
  if (!screenshot.empty()) {
    // The last frame has already been presented, so the same world is drawn once more and read
    // before any present.
    renderer.render(world, window.width(), window.height());
    if (const auto failed = writePng(screenshot, renderer.readFrame())) {
      std::fprintf(stderr, "bench: %s\n", failed->c_str());
      engineLog().removeSink(sink);
      return 1;
    }
  }
  if (passes) {
    // Where a frame's time goes: a few more frames, the GPU waited for after each part.
    const int timed = 10;
    GlPassTimes sum;
    double simMs = 0, presentMs = 0, blitMs = 0;
    // Switched on only now: waiting after each part slows a frame down and would spoil the figures
    // printed above.
    renderer.setPassTiming(true);
    for (int f = 0; f < timed; ++f) {
      window.pump();
      const auto began = Clock::now();
      world.frame(1.0 / 60.0);
      const auto simulated = Clock::now();
      renderer.render(world, window.width(), window.height());
      const GlPassTimes& t = renderer.passTimes();
      // Adds a tenth of this frame's times to each total, so after the ten frames the sums are
      // means: 8 ms in each frame adds 0.8 ten times.
      for (auto [total, part] : {std::pair{&sum.shadows, t.shadows},
                                 {&sum.opaque, t.opaque},
                                 {&sum.sky, t.sky},
                                 {&sum.effects, t.effects},
                                 {&sum.ui, t.ui},
                                 {&sum.resolve, t.resolve}}) {
        total->wall += part.wall / timed;
        total->cpu += part.cpu / timed;
      }
      const auto presentBegan = Clock::now();
      renderer.present();
      renderer.finish();
      const auto blitted = Clock::now();
      window.present();
      renderer.finish();
      simMs += std::chrono::duration<double, std::milli>(simulated - began).count() / timed;
      blitMs += std::chrono::duration<double, std::milli>(blitted - presentBegan).count() / timed;
      // Counted from presentBegan too, so present_ms includes the blit: 2.0 with a blit of 1.2
      // leaves 0.8 for the window.
      presentMs +=
          std::chrono::duration<double, std::milli>(Clock::now() - presentBegan).count() / timed;
    }
    // Counts of the last of the ten frames, not means.
    const GlRenderStats& st = renderer.stats();
    // Each part as wall-clock/processor milliseconds.
    std::printf(
        "render passes shadows_ms=%.1f/%.1f opaque_ms=%.1f/%.1f sky_ms=%.1f/%.1f "
        "effects_ms=%.1f/%.1f ui_ms=%.1f/%.1f resolve_ms=%.1f/%.1f present_ms=%.1f (blit %.1f) "
        "sim_ms=%.1f "
        "triangles=%zu shadow_triangles=%zu instances=%zu billboards=%zu\n",
        sum.shadows.wall, sum.shadows.cpu, sum.opaque.wall, sum.opaque.cpu, sum.sky.wall,
        sum.sky.cpu, sum.effects.wall, sum.effects.cpu, sum.ui.wall, sum.ui.cpu, sum.resolve.wall,
        sum.resolve.cpu, presentMs, blitMs, simMs, st.triangles, st.shadowTriangles, st.instances,
        st.billboards);
  }
  engineLog().removeSink(sink);
  return 0;
}
#else
int runRenderBench(int, char**, int) {
  std::fprintf(stderr, "bench: built without a window\n");
  return 2;
}
#endif

}  // namespace bs
