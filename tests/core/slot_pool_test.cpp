// Generational slot pools: handles that read as empty once their object is gone, slots reused
// under a new generation, objects that keep their address while the pool grows.
#include "platform/core/slot_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bs {
namespace {

// Counts live instances, so that a test sees every object destroyed exactly once.
struct Counted {
  explicit Counted(std::string n, int* alive) : name(std::move(n)), live(alive) { ++*live; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() { --*live; }
  std::string name;
  int* live;
};

// The name of the object a handle reaches, or "(none)".
template <class Pool>
std::string nameAt(Pool& pool, SlotId<Counted> id) {
  const Counted* c = pool.get(id);
  return c ? c->name : "(none)";
}

TEST(SlotPool, HandlesReadEmptyOnceTheirObjectIsRemovedAndTheSlotIsReused) {
  int alive = 0;
  SlotPool<Counted> pool;
  const auto added = pool.add("a", &alive);
  const SlotId<Counted> a = added.id;
  const SlotId<Counted> b = pool.add("b", &alive).id;
  ASSERT_EQ(pool.get(a), &added.object);
  EXPECT_EQ(nameAt(pool, a), "a");
  EXPECT_EQ(nameAt(pool, b), "b");

  pool.remove(a);
  EXPECT_EQ(pool.get(a), nullptr);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(pool.size(), 1u);

  // The freed slot comes back under its next generation: the old handle still reads empty.
  const SlotId<Counted> c = pool.add("c", &alive).id;
  EXPECT_EQ(c.index, a.index);
  EXPECT_NE(c.generation, a.generation);
  EXPECT_EQ(pool.get(a), nullptr);
  EXPECT_EQ(nameAt(pool, c), "c");
  EXPECT_EQ(nameAt(pool, b), "b");
}

TEST(SlotPool, EmptyAndOutOfRangeHandlesResolveToNothing) {
  int alive = 0;
  SlotPool<Counted> pool;
  EXPECT_FALSE(SlotId<Counted>{});
  EXPECT_EQ(pool.get(SlotId<Counted>{}), nullptr);
  const SlotId<Counted> a = pool.add("a", &alive).id;
  EXPECT_TRUE(a);
  EXPECT_EQ(pool.get(SlotId<Counted>{a.index + 1000, a.generation}), nullptr);
  EXPECT_EQ(pool.get(SlotId<Counted>{a.index, 0}), nullptr);
}

TEST(SlotPool, ObjectsKeepTheirAddressWhileThePoolGrows) {
  int alive = 0;
  SlotPool<Counted, 4> pool;  // small chunks: growing crosses many of them
  std::vector<SlotId<Counted>> ids;
  std::vector<const Counted*> addresses;
  for (int i = 0; i < 100; ++i) {
    ids.push_back(pool.add(std::to_string(i), &alive).id);
    addresses.push_back(pool.get(ids.back()));
  }
  for (int i = 0; i < 100; i += 3) pool.remove(ids[static_cast<size_t>(i)]);
  for (int i = 0; i < 50; ++i) pool.add("more", &alive);
  for (int i = 0; i < 100; ++i) {
    const Counted* now = pool.get(ids[static_cast<size_t>(i)]);
    if (i % 3 == 0) {
      EXPECT_EQ(now, nullptr) << i;
    } else {
      EXPECT_EQ(now, addresses[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(nameAt(pool, ids[static_cast<size_t>(i)]), std::to_string(i));
    }
  }
  EXPECT_EQ(static_cast<size_t>(alive), pool.size());
}

TEST(SlotPool, ClearAndTeardownDestroyEveryObjectOnce) {
  int alive = 0;
  {
    SlotPool<Counted> pool;
    const SlotId<Counted> a = pool.add("a", &alive).id;
    pool.add("b", &alive);
    pool.clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.get(a), nullptr);
    pool.add("c", &alive);
    pool.add("d", &alive);
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace bs
