#pragma once
// The game's own low-poly models and textures, made in code: scenery pieces, ground textures
// and the extra meshes that troops are assembled from.
#include <string>

#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace bs {

class GameObject;
class World;

/// Registers the extra meshes once: "Ball", "Pill" and "Rod" (coarse sphere, capsule and
/// cylinder of the built-ins' sizes), "Cone" (height 1 from its base at y 0, diameter 1), "Rock 0"
/// to "Rock 3" (faceted, about 1 unit across, resting on y 0), "Bow" (an arc 1 unit tall in the
/// YZ plane, bulging toward +Z) and "Blade" (a flat wedge 1 unit long along +Y).
void registerModelMeshes();

/// The mesh of a name after registerModelMeshes (nullptr when unknown).
MeshPtr modelMesh(const std::string& name);

/// The ground texture of a theme ("Forest" grass, "Desert" sand), made on first use; its name.
std::string groundTexture(const std::string& theme);

/// Registers the drawn UI sprites made in code ("coin").
void registerUiSprites();

/// A ground plane `size.x` by `size.z` whose texture repeats every `tile` world units.
MeshPtr tiledGround(Vec3 size, float tile);

/// A drawn part: a child of `parent` with a mesh renderer, placed in the parent's space.
GameObject& modelPart(GameObject& parent, const char* name, const MeshPtr& mesh,
                      const MaterialPtr& material, Vec3 position, Vec3 scale,
                      Vec3 eulerDegrees = Vec3(0));

/// A tree (trunk and stacked crowns) `height` tall under `parent`, its foot at the origin.
void addTree(GameObject& parent, float height, float width, int variant);
/// A saguaro cactus `height` tall.
void addCactus(GameObject& parent, float height, int variant);
/// A rock filling a box of `size`, resting on the origin.
void addRock(GameObject& parent, Vec3 size, Vec4 color, int variant);

}  // namespace bs
