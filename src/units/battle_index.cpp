#include "units/battle_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/phase_clock.h"
#include "platform/core/world.h"
#include "units/approach_field.h"
#include "units/archer.h"
#include "units/unit.h"

namespace bs {

float targetDistance(const Vec3& from, const Vec3& to) { return glm::distance(from, to); }

namespace {

constexpr uint32_t kLeafSize = 8;

struct Entry {
  Vec3 pos{0};
  Handle obj;
  uint32_t order = 0;  // place in the scene's tag search
};

// Covers the points [begin, end) with the box lo to hi. Links are indices into the node array, and
// a node has either two children or none.
struct Node {
  Vec3 lo{0}, hi{0};
  uint32_t begin = 0, end = 0;
  int32_t left = -1, right = -1, parent = -1;
  bool leaf() const { return left < 0; }
};

// A lower bound of targetDistance from `p` to any point of the box, a little below the exact
// value so that float rounding of the real distances can never fall under it.
float boxLowerBound(const Node& n, const Vec3& p) {
  // Only axes on which the point lies outside the box add to the sum, so a point inside gives 0.
  // Gaps of 3 and 4 give 5, lowered to 4.99995.
  double sum = 0;
  for (int a = 0; a < 3; ++a) {
    double gap = 0;
    if (p[a] < n.lo[a]) gap = double(n.lo[a]) - p[a];
    if (p[a] > n.hi[a]) gap = double(p[a]) - n.hi[a];
    sum += gap * gap;
  }
  return static_cast<float>(std::sqrt(sum) * (1.0 - 1e-5));
}

class KdTree {
 public:
  /// The points of the next build, emptied; their room is kept from build to build.
  std::vector<Entry>& refill() {
    pts_.clear();
    return pts_;
  }
  void build() {
    nodes_.clear();
    leafOf_.assign(pts_.size(), -1);
    if (pts_.empty()) return;
    nodes_.reserve(2 * pts_.size() / kLeafSize + 2);
    buildNode(0, static_cast<uint32_t>(pts_.size()), -1);
  }

  size_t size() const { return pts_.size(); }
  const std::vector<Entry>& points() const { return pts_; }
  const std::vector<Node>& nodes() const { return nodes_; }
  int32_t leafOf(uint32_t point) const { return leafOf_[point]; }

  // The nearest point that `pointOk` accepts, within nodes that `nodeOk` accepts; -1 if none.
  template <class PointOk, class NodeOk>
  int32_t nearest(const Vec3& from, PointOk pointOk, NodeOk nodeOk) const {
    // nodeOk may refuse a node only if pointOk refuses every point in it; otherwise a valid point
    // would be lost.
    if (nodes_.empty()) return -1;
    int32_t best = -1;
    float bestD = std::numeric_limits<float>::infinity();
    uint32_t bestOrder = std::numeric_limits<uint32_t>::max();
    struct Item {
      int32_t node;
      float bound;
    };
    // Median splits keep the tree about log2(n) deep; each level adds at most one entry.
    constexpr int kStackSize = 128;
    Item stack[kStackSize];
    int top = 0;
    stack[top++] = {0, boxLowerBound(nodes_[0], from)};
    while (top > 0) {
      const Item it = stack[--top];
      // A box at exactly the best distance is still opened: it may hold an equally near point with
      // a smaller order, which wins the tie.
      if (it.bound > bestD || !nodeOk(it.node)) continue;
      const Node& n = nodes_[static_cast<size_t>(it.node)];
      if (n.leaf()) {
        for (uint32_t i = n.begin; i < n.end; ++i) {
          if (!pointOk(i)) continue;
          const float d = targetDistance(from, pts_[i].pos);
          if (d < bestD || (d == bestD && pts_[i].order < bestOrder)) {
            best = static_cast<int32_t>(i);
            bestD = d;
            bestOrder = pts_[i].order;
          }
        }
        continue;
      }
      Item a{n.left, boxLowerBound(nodes_[static_cast<size_t>(n.left)], from)};
      Item b{n.right, boxLowerBound(nodes_[static_cast<size_t>(n.right)], from)};
      if (a.bound < b.bound) std::swap(a, b);
      BS_ASSERT(top + 2 <= kStackSize, "k-d tree deeper than its search stack", best);
      stack[top++] = a;  // farther first, so the nearer child is searched first
      stack[top++] = b;
    }
    return best;
  }

 private:
  // Takes its index before the children are built, so a parent has a smaller index than its
  // children; the sweep in holders relies on this. The range must not be empty, which build
  // ensures for the root and the split for the rest: 9 points become 4 and 5.
  int32_t buildNode(uint32_t begin, uint32_t end, int32_t parent) {
    const auto index = static_cast<int32_t>(nodes_.size());
    nodes_.push_back({});
    Node n;
    n.begin = begin;
    n.end = end;
    n.parent = parent;
    n.lo = n.hi = pts_[begin].pos;
    for (uint32_t i = begin + 1; i < end; ++i) {
      n.lo = glm::min(n.lo, pts_[i].pos);
      n.hi = glm::max(n.hi, pts_[i].pos);
    }
    if (end - begin <= kLeafSize) {
      for (uint32_t i = begin; i < end; ++i) leafOf_[i] = index;
      nodes_[static_cast<size_t>(index)] = n;
      return index;
    }
    const Vec3 extent = n.hi - n.lo;
    int axis = 0;
    if (extent.y > extent[axis]) axis = 1;
    if (extent.z > extent[axis]) axis = 2;
    // Splitting by count rather than by position also divides points that all coincide, so the
    // recursion ends.
    const uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(pts_.begin() + begin, pts_.begin() + mid, pts_.begin() + end,
                     [axis](const Entry& x, const Entry& y) { return x.pos[axis] < y.pos[axis]; });
    // The node is filled as a local and stored by index because the recursive calls may grow
    // nodes_ and move its elements.
    nodes_[static_cast<size_t>(index)] = n;
    const int32_t left = buildNode(begin, mid, index);
    const int32_t right = buildNode(mid, end, index);
    nodes_[static_cast<size_t>(index)].left = left;
    nodes_[static_cast<size_t>(index)].right = right;
    return index;
  }

  std::vector<Entry> pts_;
  std::vector<Node> nodes_;
  std::vector<int32_t> leafOf_;
};

// How many allies of one side hold each object of a snapshot, with the minimum per tree node.
struct HolderCounts {
  // Zero means never counted, as real epochs start at 1.
  uint64_t epoch = 0;
  std::vector<int64_t> count;    // per point of the tree
  std::vector<int64_t> nodeMin;  // per node of the tree
};

struct TagSet {
  uint64_t epoch = 0;
  KdTree tree;
  std::map<std::string, HolderCounts, std::less<>> holders;

  static constexpr uint32_t kNoPoint = std::numeric_limits<uint32_t>::max();
  /// The tree's point of object `id`, or kNoPoint.
  uint32_t pointOf(ObjectId id) const {
    if (id.index >= pointOfSlot_.size()) return kNoPoint;
    const uint32_t p = pointOfSlot_[id.index];
    return p != kNoPoint && tree.points()[p].obj.id() == id ? p : kNoPoint;
  }
  /// Builds the tree from the active objects of the list, in order, at their positions.
  void rebuild(const std::vector<GameObject*>& objects) {
    // Only the slots of the last snapshot are cleared: a table by object slot, kept from step to
    // step, costs no allocation per step.
    for (const Entry& e : tree.points()) pointOfSlot_[e.obj.id().index] = kNoPoint;
    std::vector<Entry>& entries = tree.refill();
    entries.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
      entries.push_back(
          {objects[i]->transform().position(), objects[i]->handle(), static_cast<uint32_t>(i)});
    tree.build();
    for (uint32_t i = 0; i < tree.size(); ++i) {
      const uint32_t slot = tree.points()[i].obj.id().index;
      if (slot >= pointOfSlot_.size()) pointOfSlot_.resize(size_t{slot} + 1, kNoPoint);
      pointOfSlot_[slot] = i;
    }
  }

 private:
  std::vector<uint32_t> pointOfSlot_;  // by object slot
};

// Adds in 64 bits and stops at the largest int32_t, so repeated failed searches cannot wrap the
// limit round to a negative value.
void raiseLimit(int32_t& limit, int64_t by) {
  limit = static_cast<int32_t>(
      std::min<int64_t>(int64_t{limit} + by, std::numeric_limits<int32_t>::max()));
}

}  // namespace

struct BattleIndex::Impl {
  struct Field {
    ApproachField field;
    std::vector<Handle> foes;  // the field's enemies, by their index in it
    int64_t builtAt = 0;       // the asker's step count when built
    bool built = false;
  };
  World* world;
  // Per enemy tag, own tag, reach and radius (in twentieths of a metre).
  std::map<std::tuple<std::string, std::string, int64_t, int64_t>, Field> fields;
  uint64_t epoch = 0;
  uint64_t stepFrame = 0;
  double stepTime = -1;
  std::map<std::string, TagSet, std::less<>> sets;
  SearchStats* stats = nullptr;

  // One epoch per physics step; outside physics steps every query is its own epoch.
  uint64_t currentEpoch() {
    const Time& t = world->time();
    // A frame can contain several physics steps, so the frame number alone would not tell them
    // apart; the fixed time does.
    if (t.inFixedStep && stepFrame == world->frameCount() && stepTime == t.fixedTime) return epoch;
    ++epoch;
    if (t.inFixedStep) {
      stepFrame = world->frameCount();
      stepTime = t.fixedTime;
    } else {
      stepTime = -1;
    }
    return epoch;
  }

  TagSet& set(std::string_view tag) {
    const uint64_t now = currentEpoch();
    auto it = sets.find(tag);
    if (it == sets.end()) it = sets.emplace(std::string(tag), TagSet{}).first;
    TagSet& s = it->second;
    if (s.epoch == now) return s;
    s.epoch = now;
    ++stats->snapshots;
    static const PhaseId kSnapshotPhase("search index: snapshot");
    PhaseSpan span(kSnapshotPhase);
    s.rebuild(world->findObjectsWithTag(tag));
    return s;
  }

  HolderCounts& holders(TagSet& s, std::string_view holderTag) {
    auto it = s.holders.find(holderTag);
    if (it == s.holders.end()) it = s.holders.emplace(std::string(holderTag), HolderCounts{}).first;
    HolderCounts& h = it->second;
    if (h.epoch == s.epoch) return h;
    h.epoch = s.epoch;
    h.count.assign(s.tree.size(), 0);
    for (GameObject* o : world->findObjectsWithTag(holderTag)) {
      const Unit* u = o->getComponent<Unit>();
      if (!u) continue;
      const GameObject* target = u->currentTarget.get();
      if (!target || o->getComponent<Archer>()) continue;
      const uint32_t p = s.pointOf(target->id());
      if (p != TagSet::kNoPoint && s.tree.points()[p].obj == u->currentTarget) ++h.count[p];
    }
    const auto& nodes = s.tree.nodes();
    h.nodeMin.assign(nodes.size(), 0);
    // Children come after their parent, so a backward sweep sees them first.
    for (size_t n = nodes.size(); n-- > 0;) updateNode(s, h, n);
    return h;
  }

  // The children's minima must be current before an inner node is updated. Leaves hold at least
  // one point, so the starting maximum is always replaced.
  static void updateNode(const TagSet& s, HolderCounts& h, size_t n) {
    const Node& node = s.tree.nodes()[n];
    int64_t m = std::numeric_limits<int64_t>::max();
    if (node.leaf()) {
      for (uint32_t i = node.begin; i < node.end; ++i) m = std::min(m, h.count[i]);
    } else {
      m = std::min(h.nodeMin[static_cast<size_t>(node.left)],
                   h.nodeMin[static_cast<size_t>(node.right)]);
    }
    h.nodeMin[n] = m;
  }
};

BattleIndex::BattleIndex(World& world) : impl_(std::make_unique<Impl>()) {
  impl_->world = &world;
  impl_->stats = &stats_;
}

// Defined here because destroying the unique_ptr needs the complete Impl.
BattleIndex::~BattleIndex() = default;

BattleIndex& BattleIndex::of(World& world) { return world.serviceOrCreate<BattleIndex>(world); }

bool BattleIndex::anyWithTag(std::string_view tag) { return impl_->set(tag).tree.size() > 0; }

Handle BattleIndex::nearest(std::string_view tag, const Vec3& from) {
  TagSet& s = impl_->set(tag);
  const int32_t i = s.tree.nearest(
      from, [](uint32_t) { return true; }, [](int32_t) { return true; });
  return i < 0 ? Handle() : s.tree.points()[static_cast<size_t>(i)].obj;
}

Handle BattleIndex::nearestHeldBelow(std::string_view tag, std::string_view holderTag,
                                     const Vec3& from, int64_t limit) {
  TagSet& s = impl_->set(tag);
  HolderCounts& h = impl_->holders(s, holderTag);
  // The stored minimum lets the search skip a whole subtree in which every object is already held
  // `limit` times or more.
  const int32_t i = s.tree.nearest(
      from, [&](uint32_t p) { return h.count[p] < limit; },
      [&](int32_t n) { return h.nodeMin[static_cast<size_t>(n)] < limit; });
  return i < 0 ? Handle() : s.tree.points()[static_cast<size_t>(i)].obj;
}

int64_t BattleIndex::fewestHolders(std::string_view tag, std::string_view holderTag) {
  TagSet& s = impl_->set(tag);
  if (s.tree.size() == 0) return -1;
  // Node 0 is the root, so its minimum covers the whole snapshot.
  return impl_->holders(s, holderTag).nodeMin[0];
}

void BattleIndex::targetTaken(std::string_view holderTag, const Handle& target, bool archer) {
  countHolder(holderTag, target, archer, 1);
}

void BattleIndex::targetDropped(std::string_view holderTag, const Handle& target, bool archer) {
  countHolder(holderTag, target, archer, -1);
}

void BattleIndex::countHolder(std::string_view holderTag, const Handle& target, bool archer,
                              int64_t by) {
  const GameObject* t = target.get();
  if (archer || !t) return;
  // Counts built later in this step read the new target from the unit itself.
  const uint64_t now = impl_->currentEpoch();
  auto sit = impl_->sets.find(t->tag());
  if (sit == impl_->sets.end() || sit->second.epoch != now) return;
  TagSet& s = sit->second;
  auto hit = s.holders.find(holderTag);
  if (hit == s.holders.end() || hit->second.epoch != now) return;
  const uint32_t p = s.pointOf(t->id());
  if (p == TagSet::kNoPoint || !(s.tree.points()[p].obj == target)) return;
  HolderCounts& h = hit->second;
  h.count[p] += by;
  for (int32_t n = s.tree.leafOf(p); n >= 0; n = s.tree.nodes()[static_cast<size_t>(n)].parent)
    Impl::updateNode(s, h, static_cast<size_t>(n));
}

Handle BattleIndex::findTarget(Unit& unit) {
  ++stats_.searches;
  if (!enabled_) return referenceFindTarget(unit);
  const Vec3 from = unit.gameObject().transform().position();
  if (!unit.spread) return nearest(unit.attackTag, from);
  // Pass p of the scan accepts the nearest candidate held fewer than limit + p times, so the
  // first pass that succeeds is the one whose limit exceeds the fewest holders of any candidate.
  constexpr int64_t kPasses = 300;
  const std::string& ownTag = unit.gameObject().tag();
  const int64_t fewest = fewestHolders(unit.attackTag, ownTag);
  // Works out at once how many passes of the scan would fail. With a limit of 3 and at least 5
  // holders on every candidate, the passes with limits 3, 4 and 5 fail, so refused is 5 - 3 + 1 =
  // 3 and the limit rises to 6. Without candidates every pass fails.
  const int64_t refused =
      fewest < 0 ? kPasses : std::max<int64_t>(0, fewest - unit.maxAlliesPerEnemy + 1);
  if (refused >= kPasses) {
    // A failed search still leaves the limit 300 higher, as the scan does after its 300 passes.
    raiseLimit(unit.maxAlliesPerEnemy, kPasses);
    engineLog().error("Infinite loop");
    return {};
  }
  raiseLimit(unit.maxAlliesPerEnemy, refused);
  return nearestHeldBelow(unit.attackTag, ownTag, from, unit.maxAlliesPerEnemy);
}

std::optional<BattleIndex::Approach> BattleIndex::approach(std::string_view tag,
                                                           std::string_view ownTag,
                                                           const Vec3& from, float reach,
                                                           float radius, int64_t step) {
  TagSet& foes = impl_->set(tag);
  TagSet& own = impl_->set(ownTag);
  if (foes.tree.size() == 0) return std::nullopt;
  // Troops of one reach and size share a field; the field follows the battle a few times a
  // second, which is enough to lead the way around a melee.
  constexpr double kFieldLife = 0.25;
  const auto quantum = [](float v) { return static_cast<int64_t>(std::lround(v * 20)); };
  auto& field =
      impl_->fields[{std::string(tag), std::string(ownTag), quantum(reach), quantum(radius)}];
  const double stepSeconds = impl_->world->time().fixedDeltaTime;
  if (!field.built || step < field.builtAt ||
      static_cast<double>(step - field.builtAt) * stepSeconds >= kFieldLife) {
    std::vector<Vec3> foePos, ownPos;
    field.foes.clear();
    for (const Entry& e : foes.tree.points()) {
      foePos.push_back(e.pos);
      field.foes.push_back(e.obj);
    }
    std::vector<bool> engaged;
    for (const Entry& e : own.tree.points()) {
      ownPos.push_back(e.pos);
      const int32_t n = foes.tree.nearest(
          e.pos, [](uint32_t) { return true; }, [](int32_t) { return true; });
      engaged.push_back(
          n >= 0 && targetDistance(e.pos, foes.tree.points()[static_cast<size_t>(n)].pos) <= reach);
    }
    field.field.build(foePos, ownPos, engaged, reach, radius);
    field.built = true;
    field.builtAt = step;
  }
  constexpr float kAhead = 3.0f;
  const ApproachField::Way way = field.field.route(from, kAhead);
  if (way.foe < 0) return std::nullopt;
  const Handle& target = field.foes[static_cast<size_t>(way.foe)];
  if (!target.get()) return std::nullopt;
  return Approach{target, way.waypoint};
}

// The scan covers the unit's whole side, so a hold of its own on the target counts too. Allies
// without a target and archers are left out.
bool referenceCanAttack(const Unit& unit, const Handle& target) {
  int64_t count = 0;
  for (GameObject* o : unit.world().findObjectsWithTag(unit.gameObject().tag())) {
    const Unit* ally = o->getComponent<Unit>();
    if (ally && ally->currentTarget.get() && ally->currentTarget == target &&
        !o->getComponent<Archer>())
      ++count;
  }
  return count < unit.maxAlliesPerEnemy;
}

Handle referenceFindTarget(Unit& unit) {
  const Vec3 from = unit.gameObject().transform().position();
  std::vector<std::pair<Handle, Vec3>> candidates;
  for (GameObject* o : unit.world().findObjectsWithTag(unit.attackTag))
    candidates.emplace_back(o->handle(), o->transform().position());
  auto nearestIn = [&](const std::vector<std::pair<Handle, Vec3>>& list) {
    size_t best = 0;
    // The strict comparison keeps the earlier candidate on equal distances, and erasing keeps the
    // list in order; the tree reproduces this with Entry::order.
    for (size_t i = 1; i < list.size(); ++i)
      if (targetDistance(from, list[i].second) < targetDistance(from, list[best].second)) best = i;
    return best;
  };
  if (!unit.spread) return candidates.empty() ? Handle() : candidates[nearestIn(candidates)].first;
  for (int pass = 0; pass < 300; ++pass) {
    auto list = candidates;
    for (size_t k = 0; k < candidates.size(); ++k) {
      // The inner loop runs once per candidate and removes one each time, so the list is never
      // empty here.
      const size_t i = nearestIn(list);
      if (referenceCanAttack(unit, list[i].first)) return list[i].first;
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    raiseLimit(unit.maxAlliesPerEnemy, 1);
  }
  engineLog().error("Infinite loop");
  return {};
}

}  // namespace bs
