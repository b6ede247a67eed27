/*
 * Queues picture requests in call order until take hands them over. Asking twice for one sprite
 * queues it twice.
 */
#include "platform/render/portraits.h"

#include "platform/core/world.h"

namespace bs {

Portraits& Portraits::of(World& world) { return world.serviceOrCreate<Portraits>(); }

void Portraits::request(std::string sprite, std::string templateName, Vec4 top, Vec4 bottom) {
  pending_.push_back({std::move(sprite), std::move(templateName), top, bottom});
}

// Leaves the queue empty, so a request is handed out once.
std::vector<Portraits::Request> Portraits::take() { return std::exchange(pending_, {}); }

}  // namespace bs
