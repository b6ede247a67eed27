#pragma once
// A back button outside the menu: fade out, then the start scene (which leads to the menu).
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace bs {

class Animator;

/// Sits on a back button; `back` is bound to its click.
class BackToMenu : public Behaviour {
  BS_COMPONENT(BackToMenu)
  BS_HANDLES(transition)

 public:
  /// The full-screen transition overlay's animation controller (trigger "fade").
  Ref<Animator> transition;

  /// Starts goBack and returns at once. A game left stopped (time scale 0) runs again first,
  /// so that the fade and its wait do not stand still.
  void back();
  /// Fades out, waits half a second of game time and loads the start scene (build index 0).
  Routine goBack();

};

}  // namespace bs
