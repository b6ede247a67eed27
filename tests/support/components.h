#pragma once
// Objects and components that a test expects to exist: a missing one fails the test with a
// message instead of a null dereference.
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace bs::test {

/// What `found` points to; throws (gtest reports the test as failed) when it is null.
template <class T>
T& need(T* found) {
  if (!found)
    throw std::runtime_error("expected a " + std::string(typeid(T).name()) + ", found none");
  return *found;
}

/// The first component T of `obj`; throws (gtest reports the test as failed) when `obj` is
/// null or has none.
template <class T>
T& need(const GameObject* obj) {
  if (!obj) throw std::runtime_error("expected an object, found none");
  T* c = obj->getComponent<T>();
  if (!c) throw std::runtime_error("no " + std::string(typeid(T).name()) + " on " + obj->name());
  return *c;
}

template <class T>
T& need(const GameObject& obj) {
  return need<T>(&obj);
}

/// The first component T of the object of `handle`; throws when it is gone or has none.
template <class T>
T& need(const Handle& handle) {
  return need<T>(handle.get());
}

}  // namespace bs::test
