/*
 * Connects the game to a Java sign-in, leaderboard and achievement plugin on Android. start()
 * records the object's name and calls Instance(), which fetches the plugin object and gives it
 * that name as its callback handler. Requests then go out through callPlugin, and results come
 * back by name in onMessage, which raises the matching ServiceEvent. The plugin object, callback
 * name and events are static, so all components share them. Off Android, requests do nothing.
 */
#include "services/google_play_center_wrapper.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"

#ifndef BS_GAME_SERVICES_CLASS
// Used only when the build does not define the class name itself.
#define BS_GAME_SERVICES_CLASS "org/battlesim/services/GooglePlayPlugin"
#endif

namespace bs {

namespace {

// The running world when it is on Android, else nullptr: the plugin exists only there.
World* androidWorld() {
  World* w = World::current();
  if (!w) return nullptr;
  // A world without a PlatformInfo service counts as not being on Android.
  const auto* platform = w->service<PlatformInfo>();
  return platform && platform->android ? w : nullptr;
}

void callPlugin(std::string_view method, const JavaArgs& args) {
  if (World* w = androidWorld())
    androidBridge(*w).call(GooglePlayCenterWrapper::googlePlayObject, method, args);
}

}  // namespace

// Returns the id that remove() needs. Ids only count up, so a removed subscription's id is not
// handed out again; an unknown id makes remove() do nothing.
int ServiceEvent::add(Callback fn) {
  callbacks_.emplace_back(next_, std::move(fn));
  return next_++;
}

void ServiceEvent::remove(int id) {
  std::erase_if(callbacks_, [id](const auto& c) { return c.first == id; });
}

void ServiceEvent::raise() const {
  // Because of the copy, a callback removed by an earlier one still runs in this round, and one
  // added now waits for the next raise.
  auto list = callbacks_;  // a callback may subscribe or unsubscribe
  for (auto& [id, fn] : list)
    if (fn) fn();
}

const std::string GooglePlayCenterWrapper::kPluginClass = BS_GAME_SERVICES_CLASS;
std::string GooglePlayCenterWrapper::callbackName;
JavaClass GooglePlayCenterWrapper::googlePlayClass;
JavaObject GooglePlayCenterWrapper::googlePlayObject;
// Subscriptions to these static events outlive any one component, so a subscriber must remove its
// id before anything its callback captured is destroyed.
ServiceEvent GooglePlayCenterWrapper::onSignInSucceededEvent;
ServiceEvent GooglePlayCenterWrapper::onSignInFailedEvent;
ServiceEvent GooglePlayCenterWrapper::hasSignInErrorEvent;
std::string GooglePlayCenterWrapper::app_id = "000000000000";
std::string GooglePlayCenterWrapper::leaderboard_kill_board = "CgkI000000000000EAIQAQ";

bool GooglePlayCenterWrapper::isSignedIn() {
  World* w = androidWorld();
  return w && androidBridge(*w).callBool(googlePlayObject, "isSignedIn", {});
}

void GooglePlayCenterWrapper::beginSignIn() {
  // Asks the plugin first, so an already signed-in player does not start a second sign-in.
  if (!androidWorld() || isSignedIn()) return;
  callPlugin("beginSignIn", {});
}

void GooglePlayCenterWrapper::showAcievements() { callPlugin("ShowAchievements", {}); }

void GooglePlayCenterWrapper::showLeaderboard(const std::string& leaderboardId) {
  callPlugin("ShowScore", {leaderboardId});
}

void GooglePlayCenterWrapper::unlockAchievement(const std::string& achievementId) {
  callPlugin("UnlockAchievement", {achievementId});
}

void GooglePlayCenterWrapper::SubmitScore(const std::string& leaderBoardId, int score) {
  callPlugin("SubmitScore", {leaderBoardId, score});
}

void GooglePlayCenterWrapper::SetCallbackHandler(const std::string& handlerName) {
  callPlugin("SetCallbackHandlerName", {handlerName});
}

void GooglePlayCenterWrapper::Instance() {
  if (World* w = androidWorld()) {
    AndroidBridge& java = androidBridge(*w);
    // The order matters: the class is needed to obtain the instance, and SetCallbackHandler sends
    // its call to the googlePlayObject stored just before.
    googlePlayClass = java.findClass(kPluginClass);
    googlePlayObject = java.callStaticObject(googlePlayClass, "instance", {});
    SetCallbackHandler(callbackName);
  }
  engineLog().info("*** Qantu : GooglePlayCenter Initializing () ");
}

void GooglePlayCenterWrapper::start() {
  // Must precede Instance(), which passes this name on to the plugin.
  callbackName = gameObject().name();
  engineLog().info("GooglePlayeCenter Wrapper  ");
  Instance();
}

// Returns true only for the three listener names below, which must match exactly; the message's
// second argument is ignored.
bool GooglePlayCenterWrapper::onMessage(std::string_view method, const std::string&) {
  if (method == "onSignInSucceededEventListener")
    onSignInSucceededEventListener();
  else if (method == "onSignInFailedEventListener")
    onSignInFailedEventListener();
  else if (method == "hasSignInErrorEventListener")
    hasSignInErrorEventListener();
  else
    return false;
  return true;
}

void GooglePlayCenterWrapper::describe(nlohmann::json& out) const {
  // "plugin" tells whether an instance is held, so it stays false where Instance() found no
  // Android world.
  out["GooglePlayCenterWrapper"] = {{"callbackName", callbackName},
                                    {"plugin", static_cast<bool>(googlePlayObject)}};
}

void GooglePlayCenterWrapper::onSignInSucceededEventListener() {
  engineLog().info(" *** Qantu :  Google Sign-In Successfull");
  if (!onSignInSucceededEvent.empty()) onSignInSucceededEvent.raise();
}

void GooglePlayCenterWrapper::onSignInFailedEventListener() {
  engineLog().info(" *** Qantu :  Google Sign-In Failed");
  if (!onSignInFailedEvent.empty()) onSignInFailedEvent.raise();
}

void GooglePlayCenterWrapper::hasSignInErrorEventListener() {
  engineLog().info(" *** Qantu :  Has Sign In Failed Event Listener");
  if (!hasSignInErrorEvent.empty()) hasSignInErrorEvent.raise();
}

void addGameServicesObject(World& world) {
  // The object's name matters beyond display: start() registers it as the plugin's callback
  // handler name.
  world.createObject("GooglePlayCenter").addComponent<GooglePlayCenterWrapper>();
}

}  // namespace bs
