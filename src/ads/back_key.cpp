/*
 * Folds both keys into one answer, so pressing them together counts once.
 */
#include "ads/back_key.h"

#include "platform/input/input.h"

namespace bs {

bool backKeyWentDown(World& world) {
  const Input& input = Input::of(world);
  return input.getKeyDown(Key::Backspace) || input.getKeyDown(Key::Escape);
}

}  // namespace bs
