/*
 * Rebuilds the counts from zero on every call by walking the world's mesh renderers and particle
 * systems, and draws nothing itself.
 */
#include "platform/render/render_system.h"

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

namespace bs {

void RenderSystem::render(World& world) {
  stats_ = {};
  stats_.hasCamera = Camera::main(world) != nullptr;
  for (MeshRenderer* r : world.findObjectsOfType<MeshRenderer>()) {
    // The mesh test must come before triangleCount() below; a renderer without a mesh adds to
    // neither count.
    if (!r->enabled() || !r->mesh) continue;
    ++stats_.renderers;
    stats_.triangles += r->mesh->triangleCount();
  }
  for (ParticleSystem* p : world.findObjectsOfType<ParticleSystem>())
    stats_.particles += p->particleCount();
}

}  // namespace bs
