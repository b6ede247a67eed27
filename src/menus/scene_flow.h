#pragma once
// What every way between scenes shares: the fade-out before a load, and the game's speed on the
// way back to the menu.
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace bs {

class Animator;
class World;

/// Game seconds between firing the overlay's "fade" and loading the next scene.
inline constexpr float kFadeSeconds = 0.5f;
/// The scene the level-select menu lives in.
inline constexpr const char* kMenuScene = "menu";

/// Fires "fade" on the transition overlay (when there is one) and waits kFadeSeconds of game
/// time.
Routine fadeOut(Ref<Animator> transition);

/// Whether an interstitial ad holds the game at time scale 0 right now.
bool adHoldsTheGame(World& world);

/// Sets the time scale back to 1 unless an interstitial ad holds the game. The start scene does
/// this, so that a battle left stopped (speed 0) or fast (speed 2) never carries its speed into
/// the splash and the menu.
void resumeNormalSpeed(World& world);

/// Makes the stored settings durable: the settings file alone then holds every value. Runs
/// before the game ends, however it ends.
void saveSettings(World& world);
/// The player's quit (a quit button): the settings are made durable, then the run ends after
/// this frame.
void quitGame(World& world);
/// Whether quitGame was called in this world.
bool gameQuitRequested(const World& world);

}  // namespace bs
