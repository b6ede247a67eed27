#pragma once
// Generational slot pools: objects kept in place in fixed chunks and reached by handles that
// read as empty once their object is gone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/assert.h"

namespace bs {

/// A handle into a SlotPool of T: slot index plus generation; generation 0 is the empty handle.
template <class T>
struct SlotId {
  uint32_t index = 0;
  uint32_t generation = 0;
  /// Whether the handle names a slot (its object may still have gone since).
  explicit operator bool() const { return generation != 0; }
  bool operator==(const SlotId&) const = default;
};

/// Owns objects of one type in generational slots, as the world keeps its objects. An object
/// keeps its address while it lives (slots sit in chunks that never move), so other code may
/// point at it for its lifetime; a removed object's slot moves to its next generation and is
/// reused, and every handle to the removed object reads as empty.
template <class T, size_t kChunkSlots = 64>
class SlotPool {
 public:
  SlotPool() = default;
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;
  ~SlotPool() { clear(); }

  /// What add made: the handle and the object.
  struct Added {
    SlotId<T> id;
    T& object;
  };

  /// Makes an object in a free slot (the last one freed first).
  template <class... Args>
  Added add(Args&&... args) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = slots_++;
      if (index / kChunkSlots == chunks_.size()) chunks_.emplace_back(kChunkSlots);
    }
    Slot& s = slot(index);
    T& object = s.value.emplace(std::forward<Args>(args)...);
    ++live_;
    return {{index, s.generation}, object};
  }

  /// The object of `id`, or nullptr for an empty handle or a removed object.
  T* get(SlotId<T> id) {
    if (id.index >= slots_) return nullptr;
    Slot& s = slot(id.index);
    return s.generation == id.generation && s.value ? &*s.value : nullptr;
  }
  const T* get(SlotId<T> id) const { return const_cast<SlotPool*>(this)->get(id); }

  /// Destroys the object of `id`; its handles read as empty from now on.
  void remove(SlotId<T> id) {
    BS_ASSERT(get(id) != nullptr, "removing an object its pool does not hold");
    Slot& s = slot(id.index);
    s.value.reset();
    if (++s.generation == 0) s.generation = 1;  // 0 stays the empty handle's
    free_.push_back(id.index);
    --live_;
  }

  /// Destroys every object, in slot order.
  void clear() {
    for (uint32_t i = 0; i < slots_; ++i) {
      Slot& s = slot(i);
      if (!s.value) continue;
      s.value.reset();
      if (++s.generation == 0) s.generation = 1;
      free_.push_back(i);
    }
    live_ = 0;
  }

  /// How many objects live.
  size_t size() const { return live_; }

 private:
  struct Slot {
    std::optional<T> value;
    uint32_t generation = 1;
  };
  Slot& slot(uint32_t index) { return chunks_[index / kChunkSlots][index % kChunkSlots]; }

  // Each chunk is made at its full size and never resized, so its slots never move.
  std::vector<std::vector<Slot>> chunks_;
  std::vector<uint32_t> free_;
  uint32_t slots_ = 0;  // slots ever used: the chunks' filled part
  size_t live_ = 0;
};

}  // namespace bs
