#pragma once
// The game-services wrapper: sign-in, achievements and the leaderboard through the Java
// game-services plugin on Android, and the plugin's sign-in callbacks as static events.
// Off Android every operation returns without effect.
#include <functional>
#include <string>
#include <vector>

#include "platform/android/android_bridge.h"
#include "platform/core/component.h"

namespace bs {

/// A list of callbacks without arguments; adding one twice calls it twice.
class ServiceEvent {
 public:
  using Callback = std::function<void()>;
  /// Adds a callback; returns its id for remove.
  int add(Callback fn);
  void remove(int id);
  /// Calls the callbacks in the order they were added.
  void raise() const;
  bool empty() const { return callbacks_.empty(); }

 private:
  std::vector<std::pair<int, Callback>> callbacks_;
  int next_ = 1;
};

/// The wrapper's behaviour; its object receives the plugin's callbacks by name.
class GooglePlayCenterWrapper : public Behaviour {
  BS_COMPONENT(GooglePlayCenterWrapper)

 public:
  /// The plugin's entry class in JNI form (a build setting).
  static const std::string kPluginClass;

  static std::string callbackName;  // the object that receives the callbacks
  static JavaClass googlePlayClass;
  static JavaObject googlePlayObject;
  static ServiceEvent onSignInSucceededEvent;
  static ServiceEvent onSignInFailedEvent;
  static ServiceEvent hasSignInErrorEvent;
  static std::string app_id;                  // the game's application id (configuration)
  static std::string leaderboard_kill_board;  // the game's leaderboard id (configuration)

  static bool isSignedIn();
  /// Starts a sign-in unless one is already made; the result comes as a callback.
  static void beginSignIn();
  static void showAcievements();
  static void showLeaderboard(const std::string& leaderboardId);
  static void unlockAchievement(const std::string& achievementId);
  static void SubmitScore(const std::string& leaderBoardId, int score);
  static void SetCallbackHandler(const std::string& handlerName);
  /// Obtains the plugin instance (on Android) and registers the callback object.
  static void Instance();

  void start() override;
  bool onMessage(std::string_view method, const std::string& arg) override;
  void describe(nlohmann::json& out) const override;

  // The plugin's callbacks, by name.
  void onSignInSucceededEventListener();
  void onSignInFailedEventListener();
  void hasSignInErrorEventListener();
};

/// Puts the wrapper's object ("GooglePlayCenter") into the scene being built.
void addGameServicesObject(World& world);

}  // namespace bs
