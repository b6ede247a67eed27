#pragma once
// How the world keeps a running routine: its teardown and its routine code both need it.
#include <coroutine>

#include "platform/core/world.h"

namespace bs {

/// A started routine: its owner, its coroutine chain and what it waits for.
struct World::RoutineEntry {
  RoutineId id;
  Behaviour* owner = nullptr;
  Handle ownerObject;
  std::coroutine_handle<> root;
  std::coroutine_handle<> leaf;
  WaitState wait;
  bool isInvoke = false;
  bool running = false;
  bool stopRequested = false;
  bool dead = false;
};

}  // namespace bs
