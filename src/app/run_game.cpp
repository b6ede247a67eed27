#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/script_runner.h"
#include "app/tools.h"

#ifdef BS_HAVE_WINDOW
#include "platform/core/platform_info.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#endif

namespace bs {

#ifdef BS_HAVE_WINDOW
int runWindow(GameSession& session);
#endif

namespace {

int runHeadless(GameSession& session) {
  session.start();
  ScriptRunner runner(session);
  const std::string& script = session.options().script;
  if (script.empty()) return 0;
  if (script == "-") return runner.run(std::cin);
  std::ifstream in(script);
  if (!in) {
    std::fprintf(stderr, "cannot read script %s\n", script.c_str());
    return 2;
  }
  return runner.run(in);
}

}  // namespace

int runGame(int argc, char** argv, int first) {
  LaunchOptions options;
  if (auto err = parseLaunchOptions(argc, argv, first, options)) {
    std::fprintf(stderr, "battlesim: %s\n", err->c_str());
    return 2;
  }
  if (!options.script.empty()) options.headless = true;
  GameSession session(options);
  if (options.headless) return runHeadless(session);
#ifdef BS_HAVE_WINDOW
  return runWindow(session);
#else
  std::fprintf(stderr, "battlesim: built without a window; use --headless\n");
  return 2;
#endif
}

}  // namespace bs

#ifdef BS_HAVE_WINDOW
namespace bs {

int runWindow(GameSession& session) {
  const LaunchOptions& o = session.options();
  Window window("Battle Sim", o.screenWidth, o.screenHeight);
  if (!window.ok()) {
    std::fprintf(stderr, "battlesim: no window (%s); try --headless\n", window.error().c_str());
    return 1;
  }
  window.setInputSink([&session](const InputEvent& e) {
    if (auto* input = session.world().system<Input>()) input->post(e);
  });
  session.start();
  double last = window.seconds();
  while (window.pump()) {
    if (auto* info = session.world().service<PlatformInfo>()) {
      info->screenWidth = window.width();  // pointer positions and canvases follow resizes
      info->screenHeight = window.height();
    }
    const double now = window.seconds();
    session.world().frame(now - last);
    last = now;
    window.clear(0.45f, 0.62f, 0.80f);
    window.present();
  }
  return 0;
}

}  // namespace bs
#endif
