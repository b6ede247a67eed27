/*
 * Builds one run of the game and drives it frame by frame. The constructor opens the settings and
 * assets and hands them, with the other services, to the world; start() then loads a scene. Each
 * frame passes through the tape, which may replace its length, then the world, then the tape
 * again. A decided battle comes back through battleDecided, which prints the result and writes
 * replay files. The log sink and the world's callbacks all write to one output, so the order of
 * set-up and teardown matters.
 */
#include "app/session.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "ads/vyk_ad_manager.h"
#ifndef BS_PLAYER_BUILD
#include "app/asset_reload.h"
#endif
#include "content/ad_test_scene.h"
#include "content/game.h"
#include "content/level_scenes.h"
#include "platform/assets/strings.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/log.h"
#include "platform/core/platform_info.h"
#include "platform/core/workers.h"
#ifdef BS_HAVE_WINDOW
#include "platform/window/window.h"
#endif

namespace bs {

namespace {
constexpr size_t kRecentLines = 4096;
}

// The ad framework's launch services (commands_ads.cpp).
void provideAdServices(World& world, const LaunchOptions& options, RunOutput& output);

// A null out_ prints nothing, yet the line is still counted and stored, so containsSince works for
// silent runs too.
void RunOutput::line(const std::string& text) {
  if (out_) {
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  ++count_;
  // Until the buffer is full, ringStart_ stays 0 and lines are appended. After that it marks the
  // oldest line, which the next one overwrites.
  if (recent_.size() < kRecentLines) {
    recent_.push_back(text);
  } else {
    recent_[ringStart_] = text;
    ringStart_ = (ringStart_ + 1) % kRecentLines;
  }
}

// Walks back from the newest line over those printed after `since`, an earlier value of count().
// Lines the ring has overwritten are no longer found. With a full ring and ringStart_ 0, the
// newest line is at (0 + 4096 - 1) % 4096 = 4095 and k = 1 gives 4094. An empty buffer skips the
// loop, so the modulo never sees zero.
bool RunOutput::containsSince(uint64_t since, const std::string& needle) const {
  const uint64_t fresh = count_ - since;
  const size_t n = recent_.size();
  for (uint64_t k = 0; k < fresh && k < n; ++k) {
    // k-th newest line
    const size_t newest = (ringStart_ + n - 1) % n;
    const size_t idx = (newest + n - static_cast<size_t>(k)) % n;
    if (recent_[idx].find(needle) != std::string::npos) return true;
  }
  return false;
}

// Narrowing to float first drops the digits a float gains when widened: 0.1f arrives as
// 0.10000000149 and prints as "0.1". to_chars writes no terminator, hence the string built from a
// range.
std::string shortestDecimal(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
  return std::string(buf, r.ptr);
}

std::string defaultSettingsPath() {
#ifdef BS_HAVE_WINDOW
  if (const std::string folder = platformStorageFolder(); !folder.empty())
    return folder + "prefs.db";
#endif
  return Prefs::defaultPath();
}

std::string defaultReplaysFolder() {
  return (std::filesystem::path(defaultSettingsPath()).parent_path() / "replays").string();
}

// The folder is kept and only the last extension counts: "out/a.tar.gz" with 2 becomes
// "out/a.tar-2.gz".
std::string numberedFile(const std::string& file, int n) {
  const std::filesystem::path p(file);
  std::filesystem::path out = p;
  out.replace_filename(p.stem().string() + "-" + std::to_string(n) + p.extension().string());
  return out.string();
}

// Merges rather than replaces: a key that only `to` holds stays as it is. Both checks come before
// the first write, so a failure leaves `to` unchanged.
bool copyPrefs(const std::string& from, Prefs& to, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(from, ec)) {
    *error = "no settings file " + from;
    return false;
  }
  const Prefs source(from, PrefsAccess::ReadOnly);
  if (!source.problem().empty()) {
    *error = "settings file " + from + " cannot be read: " + source.problem();
    return false;
  }
  for (const auto& [key, value] : source.all()) {
    if (const auto* i = std::get_if<int32_t>(&value)) to.setInt(key, *i);
    if (const auto* f = std::get_if<float>(&value)) to.setFloat(key, *f);
    if (const auto* s = std::get_if<std::string>(&value)) to.setString(key, *s);
  }
  return true;
}

GameSession::GameSession(LaunchOptions options, std::FILE* out)
    : options_(std::move(options)), output_(out) {
  // The log sink comes first, so that a corrupt settings file is reported in the output.
  // A run hears its own thread: tools play several runs at once, one per thread.
  logSink_ = engineLog().addSink(
      [this](LogLevel, const std::string& text) { output_.line("log " + text); },
      SinkScope::ThisThread);
  prefs_ = std::make_shared<Prefs>(options_.prefsPath.empty() ? defaultSettingsPath()
                                                              : options_.prefsPath);
  assets_ = std::make_shared<Assets>(options_.assetsRoot.empty() ? Assets::defaultRoot()
                                                                 : options_.assetsRoot);
  world_ = std::make_unique<World>(options_.seed);
  world_->provide(prefs_);
  world_->provide(assets_);
  auto strings = std::make_shared<Strings>(*assets_);
  // Chinese until the player has chosen; an unknown stored language is ignored.
  if (prefs_->hasKey(Strings::kPrefsKey)) {
    const std::string language = prefs_->getString(Strings::kPrefsKey);
    if (!strings->setLanguage(language))
      engineLog().warning("stored language '" + language + "' is unknown: texts stay Chinese");
  }
  world_->provide(strings);
  world_->provide(std::make_shared<LaunchOptions>(options_));
  world_->provide(std::make_shared<WorkerPool>(
      options_.threads > 0 ? options_.threads : WorkerPool::defaultThreads()));
  auto platform = std::make_shared<PlatformInfo>();
#ifdef __ANDROID__
  platform->android = true;  // on a device the Java side is real
#else
  platform->android = options_.android;
#endif
  platform->screenWidth = options_.screenWidth;
  platform->screenHeight = options_.screenHeight;
  // LC_ALL wins over LANG, and an empty variable counts as unset.
  const char* lang = std::getenv("LC_ALL");
  if (!lang || !*lang) lang = std::getenv("LANG");
  platform->language = PlatformInfo::languageFromLocale(lang ? lang : "");
  world_->provide(platform);
  world_->onTimeScaleChanged([this](float s) { output_.line("timescale " + shortestDecimal(s)); });
  world_->onSceneLoaded([this](const std::string& name) { output_.line("scene " + name); });
  world_->provide(std::make_shared<LevelSceneOptions>(LevelSceneOptions{options_.mobile}));
  provideAdServices(*world_, options_, output_);
  registerGame(*world_);
  tape_ = std::make_unique<BattleTape>(*world_);
  tape_->onDecided(
      [this](const Replay& replay, const BattleTally& outcome) { battleDecided(replay, outcome); });
}

// The tape is built on the world, so it goes first. The sink goes last, so messages logged during
// teardown still reach output_, and it must be gone before output_ is destroyed because it
// captures `this`.
GameSession::~GameSession() {
  tape_.reset();
  world_.reset();
  engineLog().removeSink(logSink_);
}

void GameSession::start(const std::string& scene) {
  // The scene is loaded before the ad manager is looked up, because the lookup searches the
  // world's objects.
  world_->start(scene.empty() ? options_.scene : scene);
  // The ad debugger is for builds whose editor record logs, or when asked for.
  const auto* ads = world_->findObjectOfType<VykAdManager>();
  if (options_.adDebug || (ads && ads->isLog)) installAdDebugger(*world_);
#ifndef BS_PLAYER_BUILD
  // The packaged game never watches its files.
  if (!options_.noReload) installAssetReload(*world_);
#endif
}

std::optional<std::string> GameSession::playReplay(const Replay& replay, std::string* error) {
  return tape_->prepare(replay, error);
}

void GameSession::recordBattles(std::string file, std::string folder) {
  recordFile_ = std::move(file);
  keepFolder_ = std::move(folder);
}

// The two destinations are independent: a failed write to the record file is logged and the folder
// copy still goes ahead. A failed folder copy returns before old replays are pruned.
void GameSession::battleDecided(const Replay& replay, const BattleTally&) {
  output_.line(replay.result);
  if (!recordFile_.empty()) {
    // The first battle keeps the plain name; with recorded_ at 1 the second gets "-2". The count
    // rises even when a write fails, so the numbers stay in step with the battles.
    const std::string file =
        recorded_ == 0 ? recordFile_ : numberedFile(recordFile_, recorded_ + 1);
    if (std::string error = writeReplayFile(file, replay); !error.empty()) engineLog().error(error);
    ++recorded_;
  }
  if (keepFolder_.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(keepFolder_, ec);
  // Named by the time it ended, so that the names sort oldest first.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  char name[64];
  // Padding to 20 digits makes the order by name the order by time, which the pruning below relies
  // on.
  std::snprintf(
      name, sizeof name, "replay-%020lld.bsr",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
  if (std::string error = writeReplayFile((fs::path(keepFolder_) / name).string(), replay);
      !error.empty()) {
    engineLog().warning(error + ": the replay is not kept");
    return;
  }
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(keepFolder_, ec)) {
    const std::string n = entry.path().filename().string();
    // Only names of this pattern are candidates for removal, so other files in the folder are left
    // alone.
    if (entry.is_regular_file(ec) && n.starts_with("replay-") && n.ends_with(".bsr"))
      kept.push_back(entry.path());
  }
  std::sort(kept.begin(), kept.end());
  // Written as a sum because kept.size() - kKeptReplays would wrap below zero. With 23 files,
  // indices 0 to 2 go; with 5, 0 + 20 < 5 is false and nothing does.
  for (size_t i = 0; i + kKeptReplays < kept.size(); ++i) fs::remove(kept[i], ec);
}

void GameSession::setBackground(bool background) {
  // A repeated notice changes nothing, so the pause and the flush happen once per switch.
  if (background == world_->suspended()) return;
  world_->setSuspended(background);
  AudioDevice::of(*world_).backend().setPaused(background);
  // A phone may end an app in the background without another word: changes a locked store
  // still holds back are written now, not at some later frame.
  if (background && !prefs_->flush(Prefs::kCloseWait))
    engineLog().error("Stored settings " + prefs_->path() + ": " +
                      std::to_string(prefs_->pendingChanges()) +
                      " change(s) are not yet written as the app goes to the background (" +
                      prefs_->lastError() + ")");
}

void GameSession::lowMemory() {
  world_->lowMemory();
  if (lowMemoryHook_) lowMemoryHook_();
}

void GameSession::advance(double realSeconds) {
  const double seconds = tape_->beforeFrame(realSeconds);
  world_->frame(seconds);
  tape_->afterFrame();
}

// The settings poll and the frame hook belong to this method alone; a caller of advance() gets
// neither.
void GameSession::frame() {
  advance(frameSeconds());
  prefs_->poll();  // changes a locked store held back land once it is free
  if (frameHook_) frameHook_();
}

}  // namespace bs
