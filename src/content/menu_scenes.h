#pragma once
// The start scene (the splash) and the menu scene with the level-select and settings menus.

namespace bs {

class World;

/// Name of the start scene, build index 0.
inline constexpr const char* kStartScene = "Start";
/// Name of the object that carries the menu and settings behaviours in the menu scene.
inline constexpr const char* kMenuObject = "Menu";

/// Builds the start scene: the splash with its spinner, which loads the menu after 3 seconds.
void buildStartScene(World& world);
/// Builds the menu scene "menu".
void buildMenuScene(World& world);
/// Registers the level-select menu's page and level button templates.
void registerMenuTemplates(World& world);
/// Adds a canvas "Navigation" with a back button ("Navigation/Back button") that fades out and
/// returns to the start scene, for scenes other than the menu.
void addBackToMenuButton(World& world);

}  // namespace bs
