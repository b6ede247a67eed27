/*
 * Passes text to the hooks when set, otherwise through one held string.
 */
#include "platform/input/clipboard.h"

#include "platform/core/world.h"

namespace bs {

Clipboard& Clipboard::of(World& world) { return world.serviceOrCreate<Clipboard>(); }

void Clipboard::setText(const std::string& text) {
  if (writer)
    writer(text);
  else
    held_ = text;
}

// Tests reader alone: with only writer set, setText() leaves held_ unchanged.
std::string Clipboard::text() const { return reader ? reader() : held_; }

}  // namespace bs
