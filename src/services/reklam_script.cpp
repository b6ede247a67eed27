#include "services/reklam_script.h"

#include <nlohmann/json.hpp>

#include "ads/vyk_global.h"
#include "platform/core/world.h"

namespace bs {

namespace {

// The live instance of one world (a world service, so that worlds never share it).
struct LiveReklamScript {
  Ref<ReklamScript> instance;
};

}  // namespace

ReklamScript* ReklamScript::instance() {
  World* w = World::current();
  const auto* live = w ? w->service<LiveReklamScript>() : nullptr;
  return live ? live->instance.get() : nullptr;
}

void ReklamScript::ShowAd() {
  VykCallTrace::report("ReklamScript.ShowAd");
  if (ReklamScript* s = instance()) s->restart();
}

void ReklamScript::InsterstitialGoster() {
  VykCallTrace::report("ReklamScript.InsterstitialGoster");
  if (ReklamScript* s = instance()) s->restart();
}

void ReklamScript::BannerGoster() { VykCallTrace::report("ReklamScript.BannerGoster"); }

void ReklamScript::BannerGizle() { VykCallTrace::report("ReklamScript.BannerGizle"); }

void ReklamScript::awake() {
  auto& live = world().serviceOrCreate<LiveReklamScript>();
  if (!live.instance.get()) {
    live.instance = Ref<ReklamScript>(this);
    // Only a root object can be kept; a nested script keeps the whole tree it sits in.
    GameObject* root = &gameObject();
    while (root->parent()) root = root->parent();
    world().keepAcrossLoads(*root);
  } else if (live.instance.get() != this) {
    world().destroy(gameObject());
  }
}

void ReklamScript::restart() {
  if (wait_ && world().routineRunning(wait_)) stopRoutine(wait_);
  wait_ = startRoutine(interstitialWait());
}

bool ReklamScript::waiting() const { return wait_ && world().routineRunning(wait_); }

Routine ReklamScript::interstitialWait() { co_await WaitSeconds{kInterstitialWait}; }

void ReklamScript::describe(nlohmann::json& out) const {
  out["ReklamScript"] = {{"live", instance() == this}, {"waiting", waiting()}};
}

}  // namespace bs
