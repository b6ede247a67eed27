#pragma once
// The settings menu's window: four tabs of dropdowns and sliders bound to a Settings behaviour.
// The menu scene and a level's pause menu build the same window.

namespace bs {

class Button;
class GameObject;
class Settings;
class World;

/// Builds "Settings menu content" under `canvas` and points `settings` at its controls; returns
/// the close button, which the caller binds.
Button& buildSettingsMenu(World& world, GameObject& canvas, Settings& settings);

}  // namespace bs
