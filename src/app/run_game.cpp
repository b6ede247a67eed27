#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/level_opening.h"
#include "app/script_runner.h"
#include "app/tools.h"
#include "menus/scene_flow.h"

#ifdef BS_HAVE_WINDOW
#include "platform/audio/audio_backend.h"
#include "platform/audio/mixer_backend.h"
#include "platform/core/log.h"
#include "platform/core/platform_info.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/png_io.h"
#include "platform/input/clipboard.h"
#include "platform/input/input.h"
#include "platform/render/quality_settings.h"
#include "platform/window/window.h"
#endif

namespace bs {

#ifdef BS_HAVE_WINDOW
int runWindow(GameSession& session, const std::string& scene);
#endif

namespace {

// Runs the script `script` ("-" for standard input); one that cannot be read is a bad
// argument (a folder opens as a file that holds nothing, and would run nothing).
int runScript(ScriptRunner& runner, const std::string& script) {
  if (script == "-") return runner.run(std::cin);
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(script, ec)) in.open(script);
  if (!in.is_open()) {
    std::fprintf(
        stderr, "cannot read script %s: %s\n", script.c_str(),
        std::filesystem::is_directory(script, ec) ? "it is a folder" : "no such readable file");
    return 2;
  }
  return runner.run(in);
}

int runHeadless(GameSession& session, const std::string& scene) {
  session.start(scene);
  ScriptRunner runner(session);
  const std::string& script = session.options().script;
  if (script.empty()) return 0;
  return runScript(runner, script);
}

}  // namespace

int runGame(int argc, char** argv, int first) {
  LaunchOptions options;
  if (auto status = parseLaunchOptions(argc, argv, first, options)) return *status;
  LevelOpening opening;
  if (auto status = checkLevelOpening(options, opening)) return *status;
  std::optional<Replay> replay;
  if (!options.replay.empty()) {
    std::string error;
    replay = loadReplayFile(options.replay, &error);
    if (!replay) {
      std::fprintf(stderr, "battlesim: %s\n", error.c_str());
      return 2;
    }
    // A replay plays on a copy of the player's settings: its level is never stored.
    if (options.prefsPath.empty()) options.prefsPath = ":memory:";
  }
  GameSession session(options);
  if (!options.scene.empty() && !session.world().hasScene(options.scene)) {
    std::fprintf(stderr, "battlesim: no scene named \"%s\"\n", options.scene.c_str());
    return 2;
  }
  std::string scene;
  if (options.level >= 0) {
    std::string error;
    if (!prepareLevelOpening(session, std::move(opening), error)) {
      std::fprintf(stderr, "battlesim: %s\n", error.c_str());
      return 2;
    }
  }
  if (replay) {
    std::string error;
    if (session.options().prefsPath == ":memory:" && std::filesystem::exists(defaultSettingsPath()))
      copyPrefs(defaultSettingsPath(), session.prefs(), &error);
    const auto where = session.playReplay(*replay, &error);
    if (!where) {
      std::fprintf(stderr, "battlesim: %s: %s\n", options.replay.c_str(), error.c_str());
      return 2;
    }
    scene = *where;
  }
  // The player's own game keeps its last replays beside its settings.
  session.recordBattles(options.record,
                        options.prefsPath.empty() ? defaultReplaysFolder() : std::string());
  if (options.headless) return runHeadless(session, scene);
#ifdef BS_HAVE_WINDOW
  return runWindow(session, scene);
#else
  std::fprintf(stderr, "battlesim: built without a window; use --headless\n");
  return 2;
#endif
}

}  // namespace bs

#ifdef BS_HAVE_WINDOW
namespace bs {

int runWindow(GameSession& session, const std::string& scene) {
  const LaunchOptions& o = session.options();
  Window window("Battle Sim", o.screenWidth, o.screenHeight, WindowConfig{o.gles, o.offscreen});
  if (window.noDisplay()) {
    std::fprintf(stderr,
                 "battlesim: no display to open a window on (no X11 or Wayland): run a script "
                 "with --headless, or the window under xvfb-run -a battlesim ...\n");
    return 2;
  }
  if (!window.ok()) {
    std::fprintf(stderr, "battlesim: no window (%s); try --headless\n", window.error().c_str());
    return 1;
  }
  GlRenderer renderer(window.gles());
  if (!renderer.ok()) {
    std::fprintf(stderr, "battlesim: cannot draw (%s); try --headless\n", renderer.error().c_str());
    return 1;
  }
  World& world = session.world();
  // Until the player picks a level (stored settings win), one this machine draws smoothly.
  QualitySettings& quality = QualitySettings::of(world);
  quality.startAtDefaultFor(MachineProfile::detect(renderer.name()));
  engineLog().info("Graphics: \"" + quality.names()[static_cast<size_t>(quality.qualityLevel())] +
                   "\" by default on " + std::to_string(quality.machine()->cores) + " cores" +
                   (quality.machine()->softwareRenderer ? " drawing in software" : ""));
  AudioDevice::of(world).setBackend(makeMixerBackend(world));
  window.setInputSink([&session](const InputEvent& e) {
    if (auto* input = session.world().system<Input>()) input->post(e);
  });
  // Copy and paste go through the system's clipboard while the window is open.
  Clipboard& clipboard = Clipboard::of(world);
  clipboard.writer = [&window](const std::string& text) { window.setClipboardText(text); };
  clipboard.reader = [&window] { return window.clipboardText(); };
  struct Unhook {
    Clipboard& clipboard;
    ~Unhook() {
      clipboard.writer = nullptr;
      clipboard.reader = nullptr;
    }
  } unhook{clipboard};
  window.setAppSink([&session](AppEvent e) {
    if (e == AppEvent::LowMemory)
      session.lowMemory();
    else
      session.setBackground(e == AppEvent::EnterBackground);
  });
  auto followWindowSize = [&] {
    if (auto* info = world.service<PlatformInfo>()) {
      info->screenWidth = window.width();  // pointer positions and canvases follow resizes
      info->screenHeight = window.height();
    }
  };
  auto draw = [&] {
    // In the background there may be no surface to draw on.
    if (session.background()) return;
    renderer.render(world, window.width(), window.height());
    renderer.present();
    window.setSwapInterval(QualitySettings::of(world).vSyncCount);
    window.present();
  };
  session.setScreenshot([&](const std::string& path) -> std::optional<std::string> {
    // The world as it stands drawn once more, read before the window shows (and may drop) it.
    renderer.render(world, window.width(), window.height());
    const FrameImage frame = renderer.readFrame();
    renderer.present();
    window.present();
    return writePng(path, frame);
  });
  session.setLoseContext([&]() -> std::optional<std::string> {
    renderer.contextLost();
    if (!window.recreateContext()) return "no new GL context: " + window.error();
    return std::nullopt;
  });
  followWindowSize();
  session.start(scene);

  if (!o.script.empty()) {
    // A script drives the window frame by frame, with the same fixed frame length as headless.
    session.setFrameHook([&] {
      // Closing the window ends the script as the game's quit does.
      if (!window.pump()) quitGame(world);
      followWindowSize();
      draw();
    });
    ScriptRunner runner(session);
    return runScript(runner, o.script);
  }

  double last = window.seconds();
  while (window.pump() && !gameQuitRequested(world)) {
    if (session.background()) window.waitForEvent(100);
    followWindowSize();
    const double now = window.seconds();
    session.advance(now - last);
    session.prefs().poll();  // changes a locked store held back land once it is free
    last = now;
    draw();
  }
  saveSettings(world);
  return 0;
}

}  // namespace bs
#endif
