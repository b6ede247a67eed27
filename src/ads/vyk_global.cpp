/*
 * Forwards each ad request of the game code to the ad manager of the current world, and sets that
 * manager up. The manager is searched for again at every call, so calls made before it exists or
 * after it is gone simply fall through. registerAdTemplates must run before AdManageInit, which
 * looks the manager up by template name and makes an instance once per world. Build data reaches
 * the manager through the template's builder, which reads the VykAdSettings service and the editor
 * record.
 */
#include "ads/vyk_global.h"

#include "ads/vyk_ad_manager.h"
#include "ads/vyk_tools.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace bs {

namespace {

// No pointer is kept between calls, so a change of world cannot leave a stale one. Callers must
// expect null.
VykAdManager* liveManager() {
  World* w = World::current();
  return w ? w->findObjectOfType<VykAdManager>() : nullptr;
}

// The once-flag of the manager's creation, kept with the world it belongs to.
struct VykInitState {
  bool isInit = false;
};

// The editor record of this build, with the launch overrides applied. A record that cannot
// be read leaves the defaults, and its error (already logged) goes to `error`.
VykAdEditor loadEditorRecord(const World& world, std::optional<AssetError>& error) {
  // A set editorFile wins over the packaged asset, and if that file fails to load the asset is not
  // tried in its place.
  VykAdEditor editor;
  const auto* settings = world.service<VykAdSettings>();
  std::optional<Asset> asset;
  AssetError err;
  if (settings && !settings->editorFile.empty()) {
    asset = Assets::loadFile(settings->editorFile, &err);
    if (!asset) error = err;
  } else if (const auto* assets = world.service<Assets>()) {
    asset = assets->load("Ad/VykAdEditor", &err);
    if (!asset) error = err;
  }
  // Going back to a fresh record drops whatever the reader had filled in before it met the error.
  if (asset && !readAdEditor(asset->file, asset->data, editor, err)) {
    engineLog().error(err.text());
    error = err;
    editor = VykAdEditor{};
  }
  // Applied last, so the override also takes effect on the defaults left by a failed read.
  if (settings && !settings->channel.empty()) {
    if (auto c = VykType::fromName<VykType::Channel>(settings->channel))
      editor.channel = *c;
    else
      engineLog().error("ads: unknown channel \"" + settings->channel + "\"; keeping " +
                        VykType::nameOf(editor.channel));
  }
  return editor;
}

}  // namespace

void VykCallTrace::report(const std::string& text) {
  World* w = World::current();
  const VykCallTrace* trace = w ? w->service<VykCallTrace>() : nullptr;
  if (trace && trace->call) trace->call(text);
}

VykResolve& VykResolve::CallAds(const std::string& key, AdCallback callBack,
                                AdCallback failCallBack) {
  // Reported before the manager is looked up, so a trace hears the call even when no manager
  // exists.
  VykCallTrace::report("CallAds(\"" + key + "\")");
  if (VykAdManager* m = liveManager()) {
    m->journal.event(m->now(), "CallAds(\"" + key + "\")");
    // An empty callback stays empty instead of becoming a wrapper that would call it. The wrapper
    // holds a Ref because the manager may be gone when the ad ends; then the journal entry is
    // skipped but the game's callback still runs.
    if (callBack)
      callBack = [cb = std::move(callBack), key, self = Ref<VykAdManager>(m)] {
        if (VykAdManager* live = self.get()) live->journal.event(live->now(), "callback " + key);
        cb();
      };
    m->ShowAD(key, std::move(callBack), std::move(failCallBack));
  }
  return *this;
}

VykResolve& VykResolve::CallRefreshBanner(const std::string& key, bool isShow) {
  const std::string call =
      "CallRefreshBanner(\"" + key + "\", " + (isShow ? "true" : "false") + ")";
  VykCallTrace::report(call);
  if (VykAdManager* m = liveManager()) {
    m->journal.event(m->now(), call);
    m->ShowBannerAble(key, isShow);
  }
  return *this;
}

VykResolve VykGlobal::StartAds() { return VykResolve{}; }

VykType::Channel VykGlobal::GetChannel() {
  VykAdManager* m = liveManager();
  return m ? m->channel : VykType::Channel::NONE;
}

void VykGlobal::MoreGame() {
  if (VykAdManager* m = liveManager()) m->ShowMoreGame();
}

bool VykGlobal::IsRewardAdAvaliable(const std::string& key) {
  VykAdManager* m = liveManager();
  return m && m->IsRewardAdAvaliable(key);
}

void VykGlobal::ShowToast(const std::string& msg) {
  if (VykAdManager* m = liveManager()) m->ShowToast(msg);
}

bool VykInit::isInit(const World& world) {
  const auto* state = world.service<VykInitState>();
  return state && state->isInit;
}

void VykInit::AdManageInit(World& world) {
  if (isInit(world)) return;
  // The flag is set before the template lookup, so a missing template is logged once and later
  // calls return at once.
  world.provide(std::make_shared<VykInitState>(VykInitState{true}));
  GameObject* t = world.findTemplate(kManagerTemplate);
  if (!t) {
    engineLog().error(std::string("ads: no \"") + kManagerTemplate + "\" template; ads are off");
    return;
  }
  world.instantiate(*t).setName(kManagerTemplate);
}

void VykInit::AdManageInit() {
  if (World* w = World::current()) AdManageInit(*w);
}

void registerAdTemplates(World& world) {
  if (!world.hasTemplate("VykAdBridge"))
    world.registerTemplate("VykAdBridge", [](GameObject& root) { root.addComponent<VykBridge>(); });
  registerToolsTemplates(world);
  if (!world.hasTemplate(VykInit::kManagerTemplate))
    world.registerTemplate(VykInit::kManagerTemplate, [](GameObject& root) {
      auto& m = root.addComponent<VykAdManager>();
      // Runs inside the builder, so VykAdSettings has to be provided before the template is built.
      m.adEditor = loadEditorRecord(root.world(), m.editorError);
      if (const auto* settings = root.world().service<VykAdSettings>())
        m.recordsRoot = settings->recordsFolder;
    });
}

}  // namespace bs
