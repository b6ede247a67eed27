// Joints: hinge and cone-twist constraints between a body and another body or the world, built
// once both bodies are simulated in the same world.
#include "platform/physics/internal/physics_impl.h"

namespace bs {

// Builds the Bullet constraint for one joint from the two bodies' current poses and hooks it into
// their world. Returning false leaves the entry without a constraint, and the callers then keep it
// in pendingJoints for another try. That covers a body that is not simulated yet, a joint to
// itself, and bodies of different worlds.
bool PhysicsWorld::Impl::buildJoint(PhysicsJointEntry& j) {
  Joint& joint = *j.joint;
  PhysicsBodyEntry* a = bodyEntryOf(joint.gameObject().getComponent<Rigidbody>());
  if (!a) return false;
  PhysicsBodyEntry* b = nullptr;
  const Ref<Rigidbody> other = joint.connectedBody();
  if (other.object()) {  // names an object: it must be simulated
    b = bodyEntryOf(other.get());
    if (!b || b == a) return false;
  }
  // A parked body is held by the parked collision world, not by its dynamics world, so its group
  // must come back before a constraint can act on it.
  if (a->parked) unparkGroup(*a);
  if (b && b->parked) unparkGroup(*b);
  if (b && b->world != a->world) {
    // The joint may be tried again many times; refused keeps the log to one message.
    if (!j.refused)
      engineLog().error("physics: joint on '" + joint.gameObject().name() +
                        "' joins bodies of worlds stepped apart (the separate layer); not built");
    j.refused = true;
    return false;
  }
  const Transform& t = *a->transform;
  const Vec3 pivot = t.transformPoint(joint.anchor());
  Vec3 axis = t.transformDirection(joint.axis());
  // A zero axis cannot be normalized, so the object's right axis stands in.
  if (glm::length(axis) < 1e-6f) axis = t.right();
  axis = glm::normalize(axis);
  Vec3 second{0};
  if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint))
    second = t.transformDirection(cone->swingAxis());
  // Removes the part of second along axis so the two are perpendicular: axis (1,0,0) with swing
  // axis (1,1,0) leaves (0,1,0). A hinge arrives here with zero and takes the fallback below, as
  // does a swing axis parallel to axis.
  second -= axis * glm::dot(second, axis);
  if (glm::length(second) < 1e-6f) {
    // Crossing with a nearly parallel vector gives almost nothing, so a steep axis (|y| of 0.9 or
    // more) uses right instead of up.
    second = glm::cross(axis, std::abs(axis.y) < 0.9f ? kUp : kRight);
  }
  second = glm::normalize(second);
  const Vec3 third = glm::cross(axis, second);
  btTransform frame;
  frame.setOrigin(toBt(pivot));
  const bool hinge = dynamic_cast<HingeJoint*>(&joint) != nullptr;
  // Cone-twist frames twist about x; hinge frames turn about z.
  const btMatrix3x3 basis = hinge ? btMatrix3x3(second.x, third.x, axis.x, second.y, third.y,
                                                axis.y, second.z, third.z, axis.z)
                                  : btMatrix3x3(axis.x, second.x, third.x, axis.y, second.y,
                                                third.y, axis.z, second.z, third.z);
  frame.setBasis(basis);
  // The same world frame is expressed in each body's local space, so the joint is satisfied by the
  // present poses.
  const btTransform inA = a->body->getWorldTransform().inverse() * frame;
  std::unique_ptr<btTypedConstraint> c;
  if (auto* h = dynamic_cast<HingeJoint*>(&joint)) {
    std::unique_ptr<btHingeConstraint> hc;
    if (b)
      hc = std::make_unique<btHingeConstraint>(*a->body, *b->body, inA,
                                               b->body->getWorldTransform().inverse() * frame);
    else
      hc = std::make_unique<btHingeConstraint>(*a->body, inA);
    // Without useLimits the hinge keeps Bullet's default, which turns freely.
    if (h->useLimits()) hc->setLimit(glm::radians(h->lowerLimit()), glm::radians(h->upperLimit()));
    c = std::move(hc);
  } else if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint)) {
    std::unique_ptr<btConeTwistConstraint> cc;
    if (b)
      cc = std::make_unique<btConeTwistConstraint>(*a->body, *b->body, inA,
                                                   b->body->getWorldTransform().inverse() * frame);
    else
      cc = std::make_unique<btConeTwistConstraint>(*a->body, inA);
    // Bullet's first span turns about the frame's z (our swing 2), the second about y.
    cc->setLimit(glm::radians(cone->swingLimit2()), glm::radians(cone->swingLimit1()),
                 glm::radians(cone->twistLimit()));
    c = std::move(cc);
  } else {
    return false;
  }
  j.constraint = std::move(c);
  j.a = a;
  j.b = b;
  a->joints.push_back(&j);
  if (b) b->joints.push_back(&j);
  // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
  a->world->addConstraint(j.constraint.get(), !joint.enableCollision());
  j.inWorld = true;
  a->body->activate(true);
  if (b) b->body->activate(true);
  return true;
}

// Does nothing for a joint still pending, so callers need not check. The world holds only a raw
// pointer, so the constraint leaves it before being destroyed.
void PhysicsWorld::Impl::unbuildJoint(PhysicsJointEntry& j) {
  if (!j.constraint) return;
  if (j.inWorld) j.a->world->removeConstraint(j.constraint.get());
  j.inWorld = false;
  for (PhysicsBodyEntry* b : {j.a, j.b})
    if (b) std::erase(b->joints, &j);
  j.constraint.reset();
  j.a = j.b = nullptr;
}

void PhysicsWorld::Impl::retryPendingJoints() {
  if (pendingJoints.empty()) return;
  // The list is moved out first, so joints that fail again can be appended while looping.
  auto waiting = std::move(pendingJoints);
  pendingJoints.clear();
  for (auto* j : waiting)
    if (!buildJoint(*j)) pendingJoints.push_back(j);
}

void PhysicsAccess::addJoint(PhysicsWorld& p, Joint& j) {
  if (j.entry_) return;
  PhysicsWorld::Impl& m = p.impl();
  auto [id, added] = m.jointPool.add();
  j.entry_ = id;
  j.physics_ = &p;
  PhysicsJointEntry* e = &added;
  e->joint = &j;
  m.joints.push_back(e);
  if (!m.buildJoint(*e)) m.pendingJoints.push_back(e);
}

void PhysicsAccess::removeJoint(PhysicsWorld& p, Joint& j) {
  PhysicsJointEntry* e = entry(j);
  if (!e) return;
  PhysicsWorld::Impl& m = p.impl();
  // The entry's memory goes back to the pool last, after the bodies and both lists have dropped
  // their pointers to it.
  m.unbuildJoint(*e);
  std::erase(m.pendingJoints, e);
  std::erase(m.joints, e);
  m.jointPool.remove(j.entry_);
  unbind(j);
}

// Rebuilds from scratch, so the bodies' poses at this moment become the new rest pose. Leaving the
// pending list first keeps a joint that fails again from being listed twice.
void PhysicsAccess::jointChanged(Joint& j) {
  PhysicsJointEntry* e = entry(j);
  if (!e) return;
  PhysicsWorld::Impl& m = j.physics_->impl();
  m.unbuildJoint(*e);
  std::erase(m.pendingJoints, e);
  if (!m.buildJoint(*e)) m.pendingJoints.push_back(e);
}

}  // namespace bs
