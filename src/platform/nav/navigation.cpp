#include "platform/nav/navigation.h"

#include "platform/core/world.h"

namespace bs {

struct Navigation::Impl {
  NavSettings settings;
  NavStats stats;
};

Navigation::Navigation(NavSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->settings = settings;
}
Navigation::~Navigation() = default;
void Navigation::update(World&) {}
void Navigation::sceneUnloading(World&) {}
void Navigation::sceneBuilt(World& world) { bake(world); }
bool Navigation::bake(World&) { return false; }
void Navigation::clear() {}
bool Navigation::hasMesh() const { return false; }
std::optional<Vec3> Navigation::samplePosition(const Vec3&, float) const { return std::nullopt; }
std::optional<float> Navigation::pathLength(const Vec3&, const Vec3&) const { return std::nullopt; }
uint64_t Navigation::geometryHash() const { return 0; }
const NavSettings& Navigation::settings() const { return impl_->settings; }
const NavStats& Navigation::stats() const { return impl_->stats; }
int Navigation::activeAgents() const { return 0; }
int Navigation::crowdCapacity() const { return 0; }
void Navigation::step(float) {}

}  // namespace bs
