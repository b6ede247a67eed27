#pragma once
// The unit, ragdoll, arrow and effect templates of the game, built from the troop data.

#include <string>

#include "platform/core/math.h"
#include "platform/render/material.h"

namespace bs {

class World;

/// The world's shared material `name`, made with the standard shader and `color` on first use.
MaterialPtr sharedMaterial(World& world, const std::string& name, Vec4 color);

/// Effect templates (each removes itself after its lifetime).
inline constexpr const char* kHitSparksTemplate = "Hit sparks";
inline constexpr const char* kDustCloudTemplate = "Dust cloud";

/// Loads assets/troops.json and registers, per troop, its player template (tag "Knight") and
/// its enemy template (tag "Enemy"), a ragdoll per body shape, the arrows and the effects.
/// A broken troop file is logged and registers no troop.
void registerUnitTemplates(World& world);
/// Reads troops.json again and builds the troop templates anew from it at their next use (the
/// troop figures, ragdolls and stats), as a saved catalogue reloads while the game runs.
void reloadTroopTemplates(World& world);

}  // namespace bs
