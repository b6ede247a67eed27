#pragma once
// "Troop gallery": every troop of both sides in a row on open ground, for looking at the models
// (screenshots, QA). Not part of the game's flow.
namespace bs {

class World;

/// Adds the scene "Troop gallery" to the build list.
void registerTroopGallery(World& world);

}  // namespace bs
