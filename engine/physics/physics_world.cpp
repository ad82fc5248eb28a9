/*
 * Runs the physics of a world on top of Bullet and answers its spatial queries. Colliders and
 * bodies register here: a body owns one rigid body with a compound shape of its solid colliders,
 * and static colliders and triggers are objects of their own. A step reads node changes into
 * Bullet, integrates forces, simulates, writes poses back, compares touching pairs with those of
 * the last step and then calls the handlers. Objects carry a tag and a user pointer that lead back
 * to the component, which the filters, the contact scan and the queries all rely on. Transform
 * versions tell the step's own writes from those of game code.
 */
#include "engine/physics/physics_world.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/bullet_glue.hpp"

namespace engine {

using bullet::from_bt;
using bullet::kTagBody;
using bullet::kTagCollider;
using bullet::to_bt;

namespace {

// Friction of the standalone colliders. A body with friction 0.2 on such a ground gets min(0.6,
// 0.2) = 0.2.
constexpr float kFriction = 0.6f;
// A manifold point at most this far apart counts as touching (Bullet keeps points a little beyond).
constexpr float kTouchDistance = 0.01f;
// A body slower than both speeds for long enough is put to sleep by Bullet, after which integrate
// and write_back pass over it.
constexpr float kLinearSleepSpeed = 0.1f;
constexpr float kAngularSleepSpeed = 0.1f;

// The smaller friction of the two sides: a frictionless body slides on any ground.
btScalar combined_friction(const btCollisionObject* a, const btCollisionObject* b) {
  return btMin(a->getFriction(), b->getFriction());
}

Vec3 abs_scale(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// The order of the arguments does not matter: serials 7 and 3 give the same key as 3 and 7, with 3
// in the high half. Keys sort by the lower serial first.
std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

// A root node has depth 0; its children have 1.
int depth_of(const Node& n) {
  int d = 0;
  for (const Node* p = n.parent_node(); p; p = p->parent_node()) ++d;
  return d;
}

// A body's shape. Re-posing its parts goes through one pass that takes each child's box once, for the
// child tree and for the compound's own box alike; moving children one by one and then recomputing the
// compound's box takes every moved child's box twice. The boxes and their order of merging are those of
// the stock recalculation, so collisions see the very same floats.
class PartCompound final : public btCompoundShape {
 public:
  // Bullet's arguments are the child box tree, switched on, and room for four children at first.
  PartCompound() : btCompoundShape(true, 4) {}

  // The box starts inside out, so the first child merged replaces both corners. A pass is
  // begin_poses, then move_child or keep_child for each child, then end_poses.
  void begin_poses() {
    box_min_ = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    box_max_ = btVector3(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    moved_ = false;
  }
  // Each child once, in child order, moved or kept.
  void move_child(int i, const btTransform& t) {
    btCompoundShapeChild& child = m_children[i];
    child.m_transform = t;
    btVector3 lo, hi;
    child.m_childShape->getAabb(t, lo, hi);
    // The tree must learn the new box as well, or collision tests would look for the child where
    // it was.
    if (m_dynamicAabbTree) {
      ATTRIBUTE_ALIGNED16(btDbvtVolume) bounds = btDbvtVolume::FromMM(lo, hi);
      m_dynamicAabbTree->update(child.m_node, bounds);
    }
    merge(lo, hi);
    moved_ = true;
  }
  // A child that stays still has to be merged: the box is rebuilt from nothing, and a child left
  // out would fall outside it.
  void keep_child(int i) {
    const btCompoundShapeChild& child = m_children[i];
    btVector3 lo, hi;
    child.m_childShape->getAabb(child.m_transform, lo, hi);
    merge(lo, hi);
  }
  // The compound's box changes only when a child moved, as with the stock path.
  bool end_poses() {
    if (!moved_) return false;
    m_localAabbMin = box_min_;
    m_localAabbMax = box_max_;
    return true;
  }

 private:
  void merge(const btVector3& lo, const btVector3& hi) {
    for (int k = 0; k < 3; ++k) {
      if (box_min_[k] > lo[k]) box_min_[k] = lo[k];
      if (box_max_[k] < hi[k]) box_max_[k] = hi[k];
    }
  }
  btVector3 box_min_, box_max_;
  bool moved_ = false;
};

}  // namespace

void register_physics_types() {
  type_of<Body>();
  type_of<Collider>();
  type_of<BoxCollider>();
  type_of<SphereCollider>();
  type_of<CapsuleCollider>();
}

// ---------------------------------------------------------------- internals

struct PhysicsWorld::PairRecord {
  // The pair_key of the two serials. Both pairs_ and scan_ are sorted by it, which is what lets
  // scan_contacts compare them in one walk.
  std::uint64_t key = 0;
  int order = 0;  // manifold order, so the first manifold of a pair wins
  // The collider with the lower serial is a. Handles are held because a record lives until the
  // next step, and a collider may be destroyed in between.
  Handle<Collider> a, b;
  bool trigger = false;
  // Whether at least one side had a body that was awake or kinematic; without one, a lasting touch
  // sends no Stay.
  bool awake = false;
  Vec3 point, normal, relative_velocity;  // normal from b toward a; velocity a minus b
};

// One change of a touching pair, waiting for dispatch_events. It keeps its own copy of the contact
// data and handles to the colliders, since an earlier handler may destroy one before its turn
// comes.
struct PhysicsWorld::Event {
  enum Kind : std::uint8_t { Enter, Stay, Exit };
  Kind kind = Enter;
  bool trigger = false;
  Handle<Collider> a, b;
  Vec3 point, normal, relative_velocity;
};

namespace {

// A factor per axis, 0 for a frozen one and 1 for a free one: freezing y alone gives (1, 0, 1).
btVector3 free_rotation_axes(int constraints) {
  return btVector3((constraints & kFreezeRotationX) ? 0 : 1, (constraints & kFreezeRotationY) ? 0 : 1,
                   (constraints & kFreezeRotationZ) ? 0 : 1);
}

void hold_rotation(Body& b, btRigidBody& rb, int constraints) {
  if ((constraints & kFreezeRotation) == 0 || b.is_kinematic()) return;
  // The cast holds because add_body creates each rigid body as a HeldRigidBody.
  static_cast<HeldRigidBody&>(rb).hold_rotation(free_rotation_axes(constraints));
}

}  // namespace

struct PhysicsWorld::Impl {
  // Pairs the broadphase may form: our rules replace Bullet's group and mask bits.
  struct Filter : btOverlapFilterCallback {
    const PhysicsWorld* owner = nullptr;
    // Bullet asks when two boxes come to overlap, and the answer stands for as long as that pair
    // lives. A change to the rules therefore has to go through refresh_pairs to take effect on
    // boxes that already overlap.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return owner->objects_may_collide(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                        static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
  };

  // Penetration recovery runs through split impulses only (the penetration threshold is 0), so it
  // never adds momentum; here each body's recovery speed is capped before it is applied.
  class Solver : public btSequentialImpulseConstraintSolver {
   public:
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int count,
                                           const btContactSolverInfo& info) override {
      for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
        btSolverBody& sb = m_tmpSolverBodyPool[i];
        const btRigidBody* rb = sb.m_originalBody;
        // Solver bodies without an original body stand for things that do not move, and have no
        // limit to read.
        if (!rb || rb->getUserIndex() != kTagBody) continue;
        const float limit = static_cast<const Body*>(rb->getUserPointer())->max_depenetration_velocity_;
        // Written as a negation so that an infinite limit and a NaN both leave the solver's result
        // alone.
        if (!(limit < kInfinity)) continue;
        const float speed = sb.m_pushVelocity.length();
        if (limit <= 0.0f) {
          sb.m_pushVelocity.setZero();
          sb.m_turnVelocity.setZero();
        } else if (speed > limit) {
          // Both velocities shrink by one factor, which keeps the direction of the recovery: a
          // limit of 2 against a speed of 5 gives 0.4.
          const float k = limit / speed;
          sb.m_pushVelocity *= k;
          sb.m_turnVelocity *= k;
        }
      }
      // The base class applies the push velocities to the transforms, so the cap has to come
      // first.
      return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, count, info);
    }
  };

  // Child shapes of bodies carry their collider; the layer rules apply per collider pair.
  static bool child_pair(const btCollisionShape* s0, const btCollisionShape* s1) {
    // The callback is a plain function without a world argument, so the world is taken from the
    // colliders, whose pointers add_collider puts on their shapes. A pair that cannot be judged
    // this way is let through.
    const auto* a = static_cast<const Collider*>(s0->getUserPointer());
    const auto* b = static_cast<const Collider*>(s1->getUserPointer());
    if (!a || !b || !a->physics_ || a->physics_ != b->physics_) return true;
    return a->physics_->colliders_may_collide(*a, *b);
  }

  explicit Impl(const PhysicsWorld* owner) : dispatcher(&config), dynamics(&dispatcher, &broadphase, &solver, &config) {
    filter.owner = owner;
  }

  // The order of these members matters: the dynamics world is built from the four before it and
  // must be destroyed before them.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  Solver solver;
  btDiscreteDynamicsWorld dynamics;
  Filter filter;
  std::vector<Collider*> rebuild;  // colliders whose scale changed, rebuilt after the sync pass
  std::vector<Body*> mass_scratch;  // the bodies whose mass is being updated
};

// These four read the node as it is now, not as it was when the ray hit. A hit without a collider
// gives null, and -1 for the layer.
Node* RayHit::node() const { return collider ? &collider->node() : nullptr; }
Node* RayHit::root() const { return collider ? &collider->transform().root().node() : nullptr; }
int RayHit::layer() const { return collider ? collider->node().layer() : -1; }
Body* RayHit::body() const { return collider ? collider->attached_body() : nullptr; }

// Starts with all layers colliding, takes out the pairs the layer table names, and then replaces
// Bullet's gravity, box updates, pair filter and friction rule by the engine's own.
PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(this)) {
  for (auto& row : collide_matrix_) row = kAllLayers;
  // The matrix is kept symmetric by writing both rows; colliders_may_collide reads one of them and
  // depends on it.
  for (const auto& [a, b] : LayerTable::instance().ignored_pairs()) {
    collide_matrix_[a] &= ~layer_bit(b);
    collide_matrix_[b] &= ~layer_bit(a);
  }
  auto& w = impl_->dynamics;
  w.setGravity(btVector3(0, 0, 0));  // gravity is ours, per body (see integrate)
  w.setForceUpdateAllAabbs(false);   // static objects are refreshed by hand when they move
  w.getPairCache()->setOverlapFilterCallback(&impl_->filter);
  // Bullet gives overlap as a negative distance, so with a threshold of 0 any real overlap takes
  // the split path.
  btContactSolverInfo& info = w.getSolverInfo();
  info.m_splitImpulse = 1;
  info.m_splitImpulsePenetrationThreshold = 0.0f;
  // These three are globals of Bullet, shared by all worlds in the process. Each world sets the
  // same functions, and they keep no state of their own.
  gCompoundChildShapePairCallback = &Impl::child_pair;
  gCompoundCompoundChildShapePairCallback = &Impl::child_pair;
  gCalculateCombinedFrictionCallback = &combined_friction;
  // Bullet resets each body's world inverse inertia when it moves; held rotation axes go back out of
  // it right before the contacts are solved.
  w.setInternalTickCallback(
      [](btDynamicsWorld* world, btScalar) {
        // The world pointer is the one passed at the end of this call; the true after it makes
        // Bullet call before the tick rather than after.
        auto* self = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
        for (Body* b : self->bodies_) hold_rotation(*b, *b->rigid_, b->constraints_);
      },
      this, true);
  pairs_.reserve(64);
  scan_.reserve(64);
  events_.reserve(64);
}

PhysicsWorld::~PhysicsWorld() {
  // Components normally leave before their world's systems; detach any that did not.
  for (Collider* c : std::vector<Collider*>(colliders_)) {
    remove_collider(*c);
    c->physics_ = nullptr;
  }
  for (Body* b : std::vector<Body*>(bodies_)) {
    remove_body(*b);
    b->physics_ = nullptr;
  }
}

// A sleeping body is passed over by integrate and feels the new gravity once it is awake.
void PhysicsWorld::set_gravity(Vec3 g) {
  if (!is_finite(g)) {
    log_warning("physics: gravity {} rejected", fmt::streamed(g));
    return;
  }
  gravity_ = g;
}

// ---------------------------------------------------------------- filtering

bool PhysicsWorld::objects_may_collide(const btCollisionObject* a, const btCollisionObject* b) const {
  // The tag says what the user pointer is: a Collider for a standalone object, a Body for a
  // compound. An object with neither tag pairs with nothing.
  const int ta = a->getUserIndex(), tb = b->getUserIndex();
  if ((ta != kTagCollider && ta != kTagBody) || (tb != kTagCollider && tb != kTagBody)) return false;
  const Collider* ca = ta == kTagCollider ? static_cast<const Collider*>(a->getUserPointer()) : nullptr;
  const Collider* cb = tb == kTagCollider ? static_cast<const Collider*>(b->getUserPointer()) : nullptr;
  // A trigger stands alone and may still belong to a body, so the owner is looked up for both
  // kinds.
  const Body* ba = ca ? ca->body_ : static_cast<const Body*>(a->getUserPointer());
  const Body* bb = cb ? cb->body_ : static_cast<const Body*>(b->getUserPointer());
  // Keeps a body's triggers from meeting its own compound and one another.
  if (ba && ba == bb) return false;
  if ((ba && !ba->detect_collisions_) || (bb && !bb->detect_collisions_)) return false;
  const bool trigger = (ca && ca->trigger_) || (cb && cb->trigger_);
  if (trigger) {
    if (!ba && !bb) return false;  // two static objects never meet
  } else {
    // Without a trigger, a standalone collider is static, as a solid collider with a body is part
    // of its compound. One side must be a body that is not kinematic; kinematic against static or
    // kinematic forms no pair.
    const bool dynamic_a = !ca && !ba->kinematic_;
    const bool dynamic_b = !cb && !bb->kinematic_;
    if (!dynamic_a && !dynamic_b) return false;
  }
  if (ca && cb) return colliders_may_collide(*ca, *cb);
  return true;  // a body's parts are filtered one by one (Impl::child_pair)
}

// Judges by the layer and serial stored on the collider, not by the node, so a layer change counts
// here once sync_in has copied it. The empty test spares the lookup in worlds that ignore no
// pairs.
bool PhysicsWorld::colliders_may_collide(const Collider& a, const Collider& b) const {
  if (!(collide_matrix_[a.layer_ & 31] & layer_bit(b.layer_))) return false;
  if (!ignored_pairs_.empty() && ignored_pairs_.count(pair_key(a.serial_, b.serial_)) != 0) {
    return false;
  }
  return true;
}

// A layer out of range collides with nothing; the mutator below warns about it instead.
bool PhysicsWorld::layers_collide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (collide_matrix_[a] & layer_bit(b)) != 0;
}

void PhysicsWorld::set_layers_collide(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    log_warning("physics: layers {} and {} are not both in 0..31", a, b);
    return;
  }
  // Leaving early matters: a real change makes all live objects give up their pairs and contact
  // caches.
  if (layers_collide(a, b) == collide) return;
  if (collide) {
    collide_matrix_[a] |= layer_bit(b);
    collide_matrix_[b] |= layer_bit(a);
  } else {
    collide_matrix_[a] &= ~layer_bit(b);
    collide_matrix_[b] &= ~layer_bit(a);
  }
  // Overlapping boxes were paired, or refused, under the old rule, so the filter has to be asked
  // again for standalone objects and compounds alike.
  for (Collider* c : colliders_) {
    if (c->object_) refresh_pairs(c->object_.get());
  }
  for (Body* body : bodies_) refresh_pairs(body->rigid_.get());
}

void PhysicsWorld::ignore_collision(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  // A collider not yet registered gets its serial here, so that a pair can be ignored before
  // either side is enabled; add_collider keeps a serial that is set.
  if (a.serial_ == 0) a.serial_ = next_serial_++;
  if (b.serial_ == 0) b.serial_ = next_serial_++;
  const std::uint64_t key = pair_key(a.serial_, b.serial_);
  const bool present = ignored_pairs_.count(key) != 0;
  if (ignore == present) return;
  if (ignore) {
    ignored_pairs_.insert(key);
    // Each side remembers the other, so forgetting a collider removes its pairs without a scan.
    a.ignored_with_.push_back(b.serial_);
    b.ignored_with_.push_back(a.serial_);
  } else {
    // The entries in ignored_with_ stay behind. Forgetting a collider then erases a key that is
    // not there, which does nothing.
    ignored_pairs_.erase(key);
  }
  refresh_pairs_of(a);
  refresh_pairs_of(b);
}

bool PhysicsWorld::is_collision_ignored(const Collider& a, const Collider& b) const {
  // Serial 0 means the collider has never been registered or named in a pair.
  if (a.serial_ == 0 || b.serial_ == 0) return false;
  return !ignored_pairs_.empty() && ignored_pairs_.count(pair_key(a.serial_, b.serial_)) != 0;
}

// Destroys and re-creates the object's broadphase entry: its pairs (and their contact caches) go, and
// the filter decides afresh.
void PhysicsWorld::refresh_pairs(btCollisionObject* object) {
  // An object that is not in the world has no broadphase handle and so no pairs to refresh.
  if (object && object->getBroadphaseHandle()) impl_->dynamics.refreshBroadphaseProxy(object);
}

// A solid part has no object of its own, so the whole body is refreshed in its place.
void PhysicsWorld::refresh_pairs_of(Collider& c) {
  if (!c.registered_) return;
  if (c.object_) {
    refresh_pairs(c.object_.get());
  } else if (c.body_) {
    refresh_pairs(c.body_->rigid_.get());
  }
}

// Covers the compound and then the body's triggers, which are members with an object of their own.
void PhysicsWorld::refresh_pairs_of(Body& b) {
  if (!b.registered_) return;
  refresh_pairs(b.rigid_.get());
  for (Collider* c : b.members_) {
    if (c->object_) refresh_pairs(c->object_.get());
  }
}

// ---------------------------------------------------------------- colliders

Body* PhysicsWorld::body_for(const Collider& c) const {
  // Searches upward from the collider's own node, and the first registered body of this world
  // wins. One that is not registered is looked past, which remove_body uses to hand colliders on
  // to an outer body.
  if (!c.can_join_body()) return nullptr;
  for (const Node* n = &c.node(); n; n = n->parent_node()) {
    for (const auto& comp : n->components()) {
      auto* b = dynamic_cast<Body*>(comp.get());
      if (b && b->registered_ && b->physics_ == this) return b;
    }
  }
  return nullptr;
}

// Builds the shape at the present scale, finds the owning body and puts the collider in the world,
// as a part of that body or as an object of its own. If the placement is not finite or no shape
// can be made, the collider stays unregistered and the step does not look at it again until
// something adds it anew.
void PhysicsWorld::add_collider(Collider& c) {
  if (c.registered_) return;
  if (c.serial_ == 0) c.serial_ = next_serial_++;
  const Vec3 scale = abs_scale(c.transform().world_scale());
  Vec3 p;
  Quat q;
  c.shape_pose(p, q);
  if (!is_finite(p) || !is_finite(q) || !is_finite(scale)) {
    log_warning("collider '{}': its node's placement is not finite; it takes no part in physics", c.name());
    return;
  }
  std::unique_ptr<btCollisionShape> shape = c.make_shape(scale);
  if (!shape) return;
  c.shape_ = std::move(shape);
  // Leads child_pair from a Bullet shape back to its collider.
  c.shape_->setUserPointer(&c);
  c.scale_ = scale;
  c.layer_ = c.node().layer();
  c.body_ = body_for(c);
  // The members list holds solid colliders and triggers alike; the parts list, filled by add_part,
  // holds the solid ones.
  if (c.body_) {
    c.member_index_ = static_cast<int>(c.body_->members_.size());
    c.body_->members_.push_back(&c);
  }
  c.registered_ = true;
  c.registry_index_ = static_cast<int>(colliders_.size());
  colliders_.push_back(&c);
  if (c.body_ && !c.trigger_) {
    add_part(*c.body_, c);
  } else {
    add_standalone(c);
  }
  // Placed as the node stands now, so sync_in has nothing to do for it until the node changes.
  c.synced_version_ = c.transform().version();
}

void PhysicsWorld::add_standalone(Collider& c) {
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(c.shape_.get());
  object->setUserPointer(&c);
  object->setUserIndex(kTagCollider);
  object->setFriction(kFriction);
  object->setRestitution(0.0f);
  // A body's trigger moves with its body and is kinematic to Bullet; anything else that stands
  // alone is static.
  int flags = c.body_ ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object->setCollisionFlags(flags);
  Vec3 p;
  Quat q;
  c.shape_pose(p, q);
  object->setWorldTransform(to_bt(p, normalize(q)));
  object->setInterpolationWorldTransform(object->getWorldTransform());
  c.object_ = std::move(object);
  // Adding computes the box and asks the filter about overlaps at once, so the shape, transform,
  // flags and user pointer must be set by now.
  impl_->dynamics.addCollisionObject(c.object_.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // A body's trigger is always live so it meets sleeping and static colliders alike.
  c.object_->forceActivationState(c.body_ ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
}

// Undoes add_collider and does nothing for a collider that is not registered. The serial and the
// ignored pairs stay, so a rebuild keeps them.
void PhysicsWorld::remove_collider(Collider& c) {
  if (!c.registered_) return;
  if (c.object_) {
    impl_->dynamics.removeCollisionObject(c.object_.get());
    c.object_.reset();
  } else if (c.body_ && c.part_index_ >= 0) {
    remove_part(*c.body_, c);
  }
  // The shape may be freed now that neither an object nor a compound points to it.
  c.shape_.reset();
  const auto i = static_cast<std::size_t>(c.registry_index_);
  // The last entry fills the gap: removing B from A, B, C, D leaves A, D, C, with D's index set to
  // 1. The collider's own index is cleared afterwards, because it may be the last entry itself.
  colliders_[i] = colliders_.back();
  colliders_[i]->registry_index_ = static_cast<int>(i);
  colliders_.pop_back();
  c.registry_index_ = -1;
  c.registered_ = false;
  if (c.body_ && c.member_index_ >= 0) {
    auto& members = c.body_->members_;
    const auto m = static_cast<std::size_t>(c.member_index_);
    members[m] = members.back();
    members[m]->member_index_ = static_cast<int>(m);
    members.pop_back();
  }
  c.member_index_ = -1;
  c.body_ = nullptr;
}

// Chooses the body anew as well as the shape, scale and layer. The collider moves to the end of
// colliders_, so this must not be called while that list is being walked.
void PhysicsWorld::rebuild_collider(Collider& c) {
  remove_collider(c);
  if (c.is_active_and_enabled()) add_collider(c);
}

void PhysicsWorld::forget_collider(Collider& c) {
  // Serials are never reused, so a partner's stale entry naming this collider is harmless.
  for (std::uint32_t other : c.ignored_with_) ignored_pairs_.erase(pair_key(c.serial_, other));
  c.ignored_with_.clear();
}

namespace {

// The frame a body's parts are posed in, taken once per body for all its parts rather than per part:
// the same floats, without a quaternion inverse per bone collider and step.
struct PartFrame {
  // Inverse of the body node's rotation.
  Quat inverse_rotation;
  // World position of the body's node.
  Vec3 origin;
  // Centre of mass in the node's frame. Bullet places a rigid body by its centre of mass, so the
  // parts are posed relative to that.
  Vec3 com;
};

// A part's shape pose (sp, sq: world) in the body's frame.
void pose_in(const PartFrame& f, Vec3 sp, Quat sq, Vec3& position, Quat& rotation) {
  rotation = normalize(f.inverse_rotation * sq);
  // With no rotation, origin (10, 0, 0) and centre of mass (0, 1, 0), a part at (10, 3, 0) lands
  // at (0, 2, 0).
  position = f.inverse_rotation * (sp - f.origin) - f.com;
}

}  // namespace

// For a single part; update_parts makes the frame once and poses all parts with it.
void PhysicsWorld::part_pose(const Body& b, const Collider& c, Vec3& position, Quat& rotation) const {
  Vec3 sp;
  Quat sq;
  c.shape_pose(sp, sq);
  pose_in({inverse(b.transform().rotation()), b.transform().position(), b.com_}, sp, sq, position, rotation);
}

void PhysicsWorld::add_part(Body& b, Collider& c) {
  // Bullet appends a child at the end, so the index in parts_ equals the child index. collider_of
  // depends on this to name the part that was hit.
  c.part_index_ = static_cast<int>(b.parts_.size());
  b.parts_.push_back(&c);
  Vec3 p;
  Quat q;
  part_pose(b, c, p, q);
  b.compound_->addChildShape(to_bt(p, q), c.shape_.get());
  // Mass and centre of mass follow at the next sync_in, so a run of added parts costs one update.
  mark_mass_dirty(b);
  impl_->dynamics.updateSingleAabb(b.rigid_.get());
  b.rigid_->activate(true);
}

void PhysicsWorld::remove_part(Body& b, Collider& c) {
  // Bullet moves the last child into the freed slot; the parts list mirrors it.
  const auto i = static_cast<std::size_t>(c.part_index_);
  b.compound_->removeChildShapeByIndex(c.part_index_);
  b.parts_[i] = b.parts_.back();
  b.parts_[i]->part_index_ = static_cast<int>(i);
  b.parts_.pop_back();
  c.part_index_ = -1;
  // Removing a child by index leaves the compound's box as it was; it is shrunk here by hand.
  b.compound_->recalculateLocalAabb();
  mark_mass_dirty(b);
  impl_->dynamics.updateSingleAabb(b.rigid_.get());
  // A sleeping body may have rested on the part that is gone.
  b.rigid_->activate(true);
}

// ---------------------------------------------------------------- bodies

void PhysicsWorld::mark_mass_dirty(Body& b) {
  if (b.mass_dirty_) return;
  b.mass_dirty_ = true;
  // A body may be on the list with its flag already cleared, as update_mass resets the flag alone.
  // The index keeps it from being listed twice.
  if (b.mass_list_index_ < 0) {
    b.mass_list_index_ = static_cast<int>(mass_dirty_.size());
    mass_dirty_.push_back(&b);
  }
}

// Empties the list into `out` (its capacity reused), so updating masses may mark bodies again.
void PhysicsWorld::take_mass_list(std::vector<Body*>& out) {
  out.clear();
  out.swap(mass_dirty_);
  for (Body* b : out) b->mass_list_index_ = -1;
}

// Creates the rigid body, registers it, then takes over the colliders below the node and computes
// the mass from them. The order matters: body_for finds registered bodies alone, and the mass
// needs the parts.
void PhysicsWorld::add_body(Body& b) {
  if (b.registered_) return;
  if (b.serial_ == 0) b.serial_ = next_serial_++;
  const Vec3 p = b.transform().position();
  const Quat q = b.transform().rotation();
  if (!is_finite(p) || !is_finite(q)) {
    log_warning("body '{}': its node's placement is not finite; it takes no part in physics", b.name());
    return;
  }
  b.compound_ = std::make_unique<PartCompound>();
  // Bullet takes a mass of 0 for a body that forces cannot move.
  btRigidBody::btRigidBodyConstructionInfo info(b.kinematic_ ? 0.0f : b.mass_, nullptr, b.compound_.get(),
                                                to_bt(b.kinematic_ ? Vec3::zero() : b.inertia_));
  info.m_friction = b.friction_;
  info.m_restitution = 0.0f;
  // Bullet's damping is off because integrate applies the body's own.
  info.m_linearDamping = 0.0f;
  info.m_angularDamping = 0.0f;
  info.m_linearSleepingThreshold = kLinearSleepSpeed;
  info.m_angularSleepingThreshold = kAngularSleepSpeed;
  b.rigid_ = std::make_unique<HeldRigidBody>(info);
  btRigidBody& rb = *b.rigid_;
  rb.setUserPointer(&b);
  rb.setUserIndex(kTagBody);
  rb.setFlags(0);  // no gyroscopic term: angular velocity changes only by the documented law and contacts
  // Stays zero until update_mass, at the end, knows the parts; the transform below is therefore
  // the node's.
  b.com_ = Vec3::zero();
  b.clear_forces();
  b.has_move_position_ = b.has_move_rotation_ = false;
  b.pre_step_velocity_ = Vec3::zero();
  rb.setCenterOfMassTransform(to_bt(p, normalize(q)));
  if (b.kinematic_) rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  b.registered_ = true;
  b.set_constraints(b.constraints_);
  impl_->dynamics.addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  rb.forceActivationState(b.kinematic_ ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  b.depth_ = depth_of(b.node());
  b.registry_index_ = static_cast<int>(bodies_.size());
  bodies_.push_back(&b);
  // The new body stands at the end whatever its depth; sync_in sorts before the order is used.
  bodies_sorted_ = false;
  b.synced_version_ = b.transform().version();
  claim_colliders_for(b);
  update_mass(b);
}

void PhysicsWorld::claim_colliders_for(Body& b) {
  // Colliders already live below the body belonged to an outer body or stood alone; they join it now.
  for (Collider* c : b.node().get_components_in_children<Collider>()) {
    // A collider under an inner body keeps that one, since body_for meets it first.
    if (c->registered_ && c->body_ != &b && body_for(*c) == &b) rebuild_collider(*c);
  }
}

void PhysicsWorld::reattach_colliders_of(Body& b) {
  // Copied: rebuilding takes each one off the list (and may put it on another body's).
  const std::vector<Collider*> mine = b.members_;
  for (Collider* c : mine) rebuild_collider(*c);
}

void PhysicsWorld::remove_body(Body& b) {
  if (!b.registered_) return;
  b.registered_ = false;  // its colliders now look past it
  // Must come before the rigid body and compound are freed: taking each part off still works on
  // both.
  reattach_colliders_of(b);
  impl_->dynamics.removeRigidBody(b.rigid_.get());
  b.rigid_.reset();
  b.compound_.reset();
  b.parts_.clear();
  b.clear_forces();
  // Taking the parts off has marked the mass as changed, so the body is on the list by now and
  // must leave it before it may be deleted.
  if (b.mass_list_index_ >= 0) {
    const auto i = static_cast<std::size_t>(b.mass_list_index_);
    mass_dirty_[i] = mass_dirty_.back();
    mass_dirty_[i]->mass_list_index_ = static_cast<int>(i);
    mass_dirty_.pop_back();
    b.mass_list_index_ = -1;
  }
  b.members_.clear();
  const auto i = static_cast<std::size_t>(b.registry_index_);
  bodies_[i] = bodies_.back();
  bodies_[i]->registry_index_ = static_cast<int>(i);
  bodies_.pop_back();
  bodies_sorted_ = false;
  b.registry_index_ = -1;
}

// Needs a live rigid body. The body leaves the world and enters it again, which drops its old
// pairs and lets the filter judge it by its new kind; it starts from rest.
void PhysicsWorld::set_body_kinematic(Body& b) {
  btRigidBody& rb = *b.rigid_;
  auto& w = impl_->dynamics;
  w.removeRigidBody(&rb);
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  if (b.kinematic_) {
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setMassProps(b.mass_, to_bt(b.inertia_));
  }
  rb.updateInertiaTensor();
  // Bullet derives a kinematic body's velocity from the gap between these two transforms; making
  // them equal gives zero for the first step.
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  w.addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  rb.forceActivationState(b.kinematic_ ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  for (Collider* c : colliders_) {
    if (c->body_ == &b && c->object_) refresh_pairs(c->object_.get());
  }
}

// Computes mass, centre of mass and inertia from the parts, then shifts the rigid body and its
// children so that the shapes stay put in the world. Needs a live rigid body.
void PhysicsWorld::update_mass(Body& b) {
  b.mass_dirty_ = false;
  btRigidBody& rb = *b.rigid_;
  const Vec3 node_p = b.transform().position();
  const Quat node_q = b.transform().rotation();
  const Quat inv = inverse(node_q);
  const std::size_t n = b.parts_.size();

  // Part poses in the body's frame (relative to the node origin) and their volumes.
  float total = 0.0f;
  Vec3 weighted;
  for (Collider* c : b.parts_) {
    Vec3 sp;
    Quat sq;
    c->shape_pose(sp, sq);
    // The floor keeps total above zero for flat or empty shapes, as it is divided by below.
    const float v = std::max(c->volume(c->scale_), 1e-9f);
    total += v;
    weighted += (inv * (sp - node_p)) * v;
  }
  // A density is turned into a mass once and then cleared, so later changes of the parts keep that
  // mass: density 2 over a volume of 3 gives 6.
  if (b.pending_density_ > 0.0f && total > 0.0f) {
    b.mass_ = b.pending_density_ * total;
    b.pending_density_ = 0.0f;
  }
  // The mean of the part positions weighted by volume: volume 1 at x = 0 and volume 3 at x = 4
  // give x = 12 / 4 = 3.
  const Vec3 com = n > 0 ? weighted / total : Vec3::zero();

  Vec3 inertia = Vec3::one();
  if (n > 0) {
    btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (Collider* c : b.parts_) {
      Vec3 sp;
      Quat sq;
      c->shape_pose(sp, sq);
      // Mass is shared by volume: of a mass of 8, volumes 1 and 3 get 2 and 6.
      const float m = b.mass_ * std::max(c->volume(c->scale_), 1e-9f) / total;
      btVector3 local;
      c->shape_->calculateLocalInertia(m, local);
      const btMatrix3x3 r(to_bt(normalize(inv * sq)));
      btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
      // Turns the part's inertia from its own axes to those of the body.
      btMatrix3x3 turned = r * diag * r.transpose();
      const btVector3 d = to_bt(inv * (sp - node_p) - com);
      const float dd = d.dot(d);
      // The parallel axis theorem moves each part's inertia to the common centre of mass. Mass 2
      // at distance 3 along x adds 0 about x and 18 about y and z.
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) sum[i][j] += turned[i][j] + m * ((i == j ? dd : 0.0f) - d[i] * d[j]);
      }
    }
    // The rigid body keeps the node's axes and Bullet takes one value per axis, so the diagonal
    // alone is used. The floor keeps the inverse finite.
    inertia = {std::max(sum[0][0], 1e-6f), std::max(sum[1][1], 1e-6f), std::max(sum[2][2], 1e-6f)};
  }
  b.com_ = com;
  b.inertia_ = inertia;
  if (b.kinematic_) {
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
  } else {
    rb.setMassProps(b.mass_, to_bt(inertia));
  }
  // The node stays where it is; the centre-of-mass frame (the rigid body's) moves under it.
  const btTransform t = to_bt(node_p + node_q * com, normalize(node_q));
  // Also recomputes the world inertia, so it follows setMassProps.
  rb.setCenterOfMassTransform(t);
  // The parts are posed relative to the centre of mass, which may have moved, so all of them are
  // written again.
  update_parts(b, true);
  impl_->dynamics.updateSingleAabb(&rb);
}

// With all set, poses each part. Without it, as in sync_in, leaves out the parts that cannot have
// moved and queues those whose scale changed. Whatever the branch, each child is passed to the
// compound once, or its box would come out too small.
void PhysicsWorld::update_parts(Body& b, bool all) {
  auto& compound = static_cast<PartCompound&>(*b.compound_);
  compound.begin_poses();
  const PartFrame frame{inverse(b.transform().rotation()), b.transform().position(), b.com_};
  for (std::size_t i = 0; i < b.parts_.size(); ++i) {
    Collider* c = b.parts_[i];
    const int child = static_cast<int>(i);
    if (!all && abs_scale(c->transform().world_scale()) != c->scale_) {
      impl_->rebuild.push_back(c);  // rebuilt (shape, pose and mass) after the sync pass
      compound.keep_child(child);
      continue;
    }
    if (!all && &c->node() == &b.node()) {  // fixed in the body's frame
      compound.keep_child(child);
      continue;
    }
    Vec3 sp, p;
    Quat sq, q;
    c->shape_pose(sp, sq);
    pose_in(frame, sp, sq, p, q);
    // A bad pose is dropped and the part stays where it last was.
    if (!is_finite(p) || !is_finite(q)) {
      compound.keep_child(child);
      continue;
    }
    compound.move_child(child, to_bt(p, q));
  }
  // Bullet refreshes the boxes of active bodies during the step, but not those of sleeping ones.
  if (compound.end_poses() && b.rigid_->getActivationState() == ISLAND_SLEEPING) {
    impl_->dynamics.updateSingleAabb(b.rigid_.get());
  }
}

// The inverse of the offset in place_body: a rigid body at (0, 5, 0) with centre of mass (0, 1, 0)
// and no rotation puts the node at (0, 4, 0).
void PhysicsWorld::body_to_node_frame(const Body& b, Vec3& position, Quat& rotation) const {
  const btTransform& t = b.rigid_->getWorldTransform();
  rotation = from_bt(t.getRotation());
  position = from_bt(t.getOrigin()) - rotation * b.com_;
}

// Moves the rigid body to a node placement. A placement that is not finite is refused and the node
// is set back from the rigid body, so the two agree again.
void PhysicsWorld::place_body(Body& b, Vec3 node_position, Quat node_rotation, bool teleport) {
  btRigidBody& rb = *b.rigid_;
  if (!is_finite(node_position) || !is_finite(node_rotation)) {
    log_warning("body '{}': placement {} {} rejected; it stays where it was", b.name(), fmt::streamed(node_position),
                fmt::streamed(node_rotation));
    Vec3 p;
    Quat q;
    body_to_node_frame(b, p, q);
    b.transform().set_position_and_rotation(p, q);
    return;
  }
  const Quat q = normalize(node_rotation);
  const btTransform t = to_bt(node_position + q * b.com_, q);
  if (teleport) {
    // Sets the interpolation transform too, so the jump is not taken for motion. The body keeps
    // its velocity and is woken.
    rb.setCenterOfMassTransform(t);
    rb.activate(true);
  } else {
    rb.setWorldTransform(t);  // kinematic: Bullet derives its velocity from the move
  }
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::fixed_advance(World&, double fixed_dt) { step(fixed_dt); }

void PhysicsWorld::step(double dt) {
  // The negated comparison turns away NaN as well as zero and negative times.
  if (!(dt > 0.0) || !std::isfinite(dt)) return;
  // A step from within a handler would refill events_ while dispatch_events is walking it.
  if (dispatching_) {
    log_warning("physics: a step was asked for from a contact or trigger handler; ignored");
    return;
  }
  const auto fdt = static_cast<float>(dt);
  // The order below is fixed: node changes go in before forces are applied, poses are written back
  // before events are sent so handlers see the new placement, and the contact scan needs the
  // velocities that integrate recorded.
  sync_in();
  integrate(fdt);
  // Exactly one internal step of dt: no sub-steps, no interpolated motion states.
  impl_->dynamics.stepSimulation(fdt, 0, fdt);
  write_back();
  scan_contacts();
  dispatch_events();
}

// Brings Bullet up to date with the nodes: masses first, since they move the centre of mass that
// placement uses, then body order, layers, bodies with their parts, standalone colliders, and last
// the rebuilds that the passes before it asked for.
void PhysicsWorld::sync_in() {
  take_mass_list(impl_->mass_scratch);
  for (Body* b : impl_->mass_scratch) {
    // The flag may have been cleared since the body was listed, as add_body updates the mass at
    // once.
    if (b->mass_dirty_ && b->registered_) update_mass(*b);
  }
  if (!bodies_sorted_) {
    // Parents before children, so writing poses back never moves a body already written.
    for (Body* b : bodies_) b->depth_ = depth_of(b->node());
    // Equal depths are ordered by serial, so the order does not depend on how the list was
    // shuffled by removals.
    std::sort(bodies_.begin(), bodies_.end(), [](const Body* x, const Body* y) {
      return x->depth_ != y->depth_ ? x->depth_ < y->depth_ : x->serial_ < y->serial_;
    });
    // Sorting moved the entries, and removal relies on these indices.
    for (std::size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->registry_index_ = static_cast<int>(i);
    bodies_sorted_ = true;
  }

  // Layer changes made since the last step. Most steps have none, and looking at every collider's
  // node costs a cache miss per collider.
  if (const std::uint64_t changes = Node::layer_changes(); changes != layer_changes_seen_) {
    layer_changes_seen_ = changes;
    for (Collider* c : colliders_) {
      const int layer = c->node().layer();
      if (layer != c->layer_) {
        // Stored before the refresh, because the filter reads layer_ and not the node.
        c->layer_ = layer;
        refresh_pairs_of(*c);
      }
    }
  }

  // Bodies follow what game code wrote to their nodes; bone colliders follow their bones.
  for (Body* b : bodies_) {
    const Transform& t = b->transform();
    const std::uint64_t version = t.version();
    if (b->kinematic_) {
      const bool moved = b->has_move_position_ || b->has_move_rotation_;
      if (version != b->synced_version_ || moved) {
        // A requested move wins over the node; a half that was not requested is taken from the
        // node.
        place_body(*b, b->has_move_position_ ? b->move_position_ : t.position(),
                   b->has_move_rotation_ ? b->move_rotation_ : t.rotation(), false);
      }
    } else if (version != b->synced_version_) {
      // Game code moved the node of a dynamic body, which is treated as a teleport.
      place_body(*b, t.position(), t.rotation(), true);
    }
    // Read again, not copied from above: place_body writes the node when it refuses a placement,
    // and that write must not look like a new change in the next step.
    b->synced_version_ = b->transform().version();
    update_parts(*b, false);
  }

  // Standalone colliders (static ones and triggers) follow their nodes.
  auto& w = impl_->dynamics;
  for (Collider* c : colliders_) {
    if (!c->object_) continue;
    const std::uint64_t version = c->transform().version();
    if (version == c->synced_version_) continue;
    // Noted before the checks, so a bad placement is reported once per change and not on every
    // step.
    c->synced_version_ = version;
    if (abs_scale(c->transform().world_scale()) != c->scale_) {
      // Put off, because rebuilding reorders the list this loop is walking.
      impl_->rebuild.push_back(c);
      continue;
    }
    Vec3 p;
    Quat q;
    c->shape_pose(p, q);
    if (!is_finite(p) || !is_finite(q)) {
      log_warning("collider '{}': placement {} {} rejected; it stays where it was", c->name(), fmt::streamed(p),
                  fmt::streamed(q));
      continue;
    }
    c->object_->setWorldTransform(to_bt(p, normalize(q)));
    // A body's trigger is kept active and Bullet refreshes its box; a static collider has to be
    // done by hand.
    if (!c->body_) w.updateSingleAabb(c->object_.get());
  }

  if (!impl_->rebuild.empty()) {
    for (Collider* c : impl_->rebuild) rebuild_collider(*c);
    impl_->rebuild.clear();
    // Rebuilding parts marks their bodies' masses again; updating them here lets this very step
    // use the right values.
    take_mass_list(impl_->mass_scratch);
    for (Body* b : impl_->mass_scratch) {
      if (b->mass_dirty_ && b->registered_) update_mass(*b);
    }
  }
}

// Turns what was queued on each body since the last step into velocities, before Bullet sees them.
// Bullet's own gravity and damping are off, so this is where both are applied.
void PhysicsWorld::integrate(float dt) {
  for (Body* b : bodies_) {
    btRigidBody& rb = *b->rigid_;
    b->awake_in_step_ = false;
    if (b->kinematic_) {
      b->pre_step_velocity_ = from_bt(rb.getLinearVelocity());
      // Forces have no effect on a kinematic body; what was queued is dropped rather than kept for
      // a later change of kind.
      b->clear_forces();
      continue;
    }
    // Gravity alone does not count as a reason to move a sleeping body.
    if (rb.getActivationState() == ISLAND_SLEEPING && !b->has_forces_) {
      b->pre_step_velocity_ = Vec3::zero();
      continue;
    }
    b->awake_in_step_ = true;
    // Damping 2 at a step of 0.02 keeps 0.96 of the velocity. The floor at 0 makes strong damping
    // stop the body: 60 * 0.02 = 1.2 would otherwise reverse it.
    Vec3 v = from_bt(rb.getLinearVelocity()) * std::max(0.0f, 1.0f - b->linear_damping_ * dt);
    Vec3 w = from_bt(rb.getAngularVelocity()) * std::max(0.0f, 1.0f - b->angular_damping_ * dt);
    if (b->has_forces_ || b->use_gravity_) {
      const float inv_mass = 1.0f / b->mass_;
      // The four kinds differ in what scales them. With mass 2 and dt 0.02, a force of 10 adds 0.1
      // to the speed, an acceleration of 10 adds 0.2, an impulse of 10 adds 5 and a velocity
      // change of 10 adds 10.
      Vec3 accel = b->force_ * inv_mass + b->acceleration_;
      if (b->use_gravity_) accel += gravity_;
      v += accel * dt + b->impulse_ * inv_mass + b->velocity_change_;
      if (b->has_forces_) {
        // Takes the frozen axes out of the world inertia before it is used on the next lines, so a
        // torque cannot leak into them.
        hold_rotation(*b, rb, b->constraints_);
        const Vec3 angular_impulse = b->torque_ * dt + b->angular_impulse_;
        w += from_bt(rb.getInvInertiaTensorWorld() * to_bt(angular_impulse)) + b->angular_acceleration_ * dt +
             b->angular_velocity_change_;
      }
      b->clear_forces();
    }
    // Frozen axes are zeroed after damping, gravity and forces, so none of these can bring motion
    // back on them.
    v = scale(v, from_bt(rb.getLinearFactor()));
    w = scale(w, from_bt(free_rotation_axes(b->constraints_)));
    rb.setLinearVelocity(to_bt(v));
    rb.setAngularVelocity(to_bt(w));
    // The velocity before contacts are solved; scan_contacts reports impact speed from it, as
    // afterwards the hit has already slowed the body.
    b->pre_step_velocity_ = v;
  }
}

void PhysicsWorld::write_back() {
  for (Body* b : bodies_) {
    if (b->kinematic_) {
      // A kinematic body normally follows its node, so there is nothing to write. A requested move
      // went to the rigid body alone and is carried to the node here, once.
      if (b->has_move_position_ || b->has_move_rotation_) {
        Vec3 p;
        Quat q;
        body_to_node_frame(*b, p, q);
        b->transform().set_position_and_rotation(p, q);
        b->has_move_position_ = b->has_move_rotation_ = false;
        b->synced_version_ = b->transform().version();
      }
      continue;
    }
    // Written when it moved: awake before the step, or woken during it by something hitting it.
    if (!b->awake_in_step_ && b->rigid_->getActivationState() == ISLAND_SLEEPING) continue;
    Vec3 p;
    Quat q;
    body_to_node_frame(*b, p, q);
    b->transform().set_position_and_rotation(p, q);
    // Marks this write as the step's own; otherwise sync_in would take it for a teleport.
    b->synced_version_ = b->transform().version();
  }
}

// Names the collider behind a Bullet object. For a compound the child index picks the part;
// without a usable index the answer is clear when there is one part, and null otherwise.
Collider* PhysicsWorld::collider_of(const btCollisionObject* object, int child_index) const {
  if (!object) return nullptr;
  const int tag = object->getUserIndex();
  if (tag == kTagCollider) return static_cast<Collider*>(object->getUserPointer());
  if (tag != kTagBody) return nullptr;
  const auto* b = static_cast<const Body*>(object->getUserPointer());
  if (child_index >= 0 && static_cast<std::size_t>(child_index) < b->parts_.size()) {
    return b->parts_[static_cast<std::size_t>(child_index)];
  }
  return b->parts_.size() == 1 ? b->parts_[0] : nullptr;
}

// Collects the pairs that touch now into scan_, sorted and without duplicates, then walks them
// beside the pairs of the last step to produce Enter, Stay and Exit events.
void PhysicsWorld::scan_contacts() {
  scan_.clear();
  btCollisionDispatcher& dispatcher = impl_->dispatcher;
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    int first = -1;
    for (int k = 0; k < count; ++k) {
      // The distance is negative for overlap, so this takes overlapping points and those with a
      // small gap.
      if (m->getContactPoint(k).getDistance() <= kTouchDistance) {
        first = k;
        break;
      }
    }
    if (first < 0) continue;
    const btManifoldPoint& pt = m->getContactPoint(first);
    Collider* a = collider_of(m->getBody0(), pt.m_index0);
    Collider* b = collider_of(m->getBody1(), pt.m_index1);
    if (!a || !b || a == b) continue;
    PairRecord r;
    r.order = i;
    // Halfway between the points on the two surfaces, so it does not depend on which side is
    // called A.
    r.point = (from_bt(pt.getPositionWorldOnA()) + from_bt(pt.getPositionWorldOnB())) * 0.5f;
    r.normal = from_bt(pt.m_normalWorldOnB);  // Bullet's normal points from body 1 toward body 0
    const Vec3 va = a->body_ ? a->body_->pre_step_velocity_ : Vec3::zero();
    const Vec3 vb = b->body_ ? b->body_->pre_step_velocity_ : Vec3::zero();
    r.relative_velocity = va - vb;
    // Bullet may list the same two objects in either order. Putting the lower serial first gives a
    // pair the same key and the same direction of normal in each step.
    if (a->serial_ > b->serial_) {
      std::swap(a, b);
      r.normal = -r.normal;
      r.relative_velocity = -r.relative_velocity;
    }
    r.key = pair_key(a->serial_, b->serial_);
    r.a = a;
    r.b = b;
    r.trigger = a->trigger_ || b->trigger_;
    // A static collider has no body and does not count as awake.
    auto awake = [](const Body* body) { return body && (body->kinematic_ || !body->is_sleeping()); };
    r.awake = awake(a->body_) || awake(b->body_);
    scan_.push_back(r);
  }
  // Two colliders can have several manifolds; sorting by order within a key makes the duplicate
  // removal keep the first of them.
  std::sort(scan_.begin(), scan_.end(), [](const PairRecord& x, const PairRecord& y) {
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  });
  scan_.erase(
      std::unique(scan_.begin(), scan_.end(), [](const PairRecord& x, const PairRecord& y) { return x.key == y.key; }),
      scan_.end());

  events_.clear();
  auto push = [this](Event::Kind kind, const PairRecord& r) {
    Event e;
    e.kind = kind;
    e.trigger = r.trigger;
    e.a = r.a;
    e.b = r.b;
    e.point = r.point;
    e.normal = r.normal;
    e.relative_velocity = r.relative_velocity;
    events_.push_back(e);
  };
  // One walk over two sorted lists. Old keys 2 and 5 against new keys 5 and 9 give Exit for 2,
  // Stay for 5 and Enter for 9.
  std::size_t i = 0, j = 0;
  while (i < pairs_.size() || j < scan_.size()) {
    if (j == scan_.size() || (i < pairs_.size() && pairs_[i].key < scan_[j].key)) {
      // An Exit carries the point, normal and velocity of the last scan in which the pair touched.
      push(Event::Exit, pairs_[i++]);
    } else if (i == pairs_.size() || scan_[j].key < pairs_[i].key) {
      push(Event::Enter, scan_[j++]);
    } else {
      // One side changed between solid and trigger, so the old kind of touch ends and the new kind
      // begins, each with its own handlers.
      if (pairs_[i].trigger != scan_[j].trigger) {
        push(Event::Exit, pairs_[i]);
        push(Event::Enter, scan_[j]);
      } else if (scan_[j].awake) {
        push(Event::Stay, scan_[j]);
      }
      ++i;
      ++j;
    }
  }
  // This scan becomes the reference for the next step, and the old list's memory is used again.
  pairs_.swap(scan_);
}

namespace {

// A node hears events while it is active and neither it nor an ancestor is being destroyed.
bool node_can_hear(const Node& n) {
  if (!n.active_in_hierarchy()) return false;
  for (const Node* p = &n; p; p = p->parent_node()) {
    if (p->pending_destroy()) return false;
  }
  return true;
}

// Delivers to every live component of the node; stops as soon as a handler takes the node away.
template <class Arg>
void deliver_to(Node& n, void (Component::*step)(Arg), Arg arg, const char* step_name) {
  const auto& comps = n.components();
  // The size is read on each turn and the component is fetched by index, as a handler may add or
  // remove components.
  for (std::size_t i = 0; i < comps.size(); ++i) {
    if (!node_can_hear(n)) return;
    Component* c = comps[i].get();
    if (c->is_active_and_enabled()) run_step(*c, step_name, [&] { (c->*step)(arg); });
  }
}

}  // namespace

// Tells both sides of each event, on the collider's node and then on its body's node if that is
// another one. Handlers may destroy, disable or move things, so the state is checked again before
// each delivery.
void PhysicsWorld::dispatch_events() {
  if (events_.empty()) return;
  dispatching_ = true;
  // Resets the flag on any way out, exceptions included; if it stayed set, all later steps would
  // be refused.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{dispatching_};
  for (std::size_t i = 0; i < events_.size(); ++i) {
    // The reference stays valid through the handlers, because events_ is filled by a step and
    // steps are refused meanwhile.
    const Event& e = events_[i];
    for (int side = 0; side < 2; ++side) {
      Collider* self = (side == 0 ? e.a : e.b).get();
      Collider* other = (side == 0 ? e.b : e.a).get();
      // A collider taken out of the world hears nothing more, not even the Exit; the other side
      // still does.
      if (!self || !self->registered_ || !node_can_hear(self->node())) continue;
      const float sign = side == 0 ? 1.0f : -1.0f;
      if (e.trigger) {
        // Trigger handlers take a reference, so there is no way to report a collider that is gone.
        // A contact event is still sent, with a null other side.
        if (!other) continue;  // nothing to name
        void (Component::*step)(Collider&) = e.kind == Event::Enter  ? &Component::on_trigger_enter
                                             : e.kind == Event::Stay ? &Component::on_trigger_stay
                                                                     : &Component::on_trigger_exit;
        const char* name = e.kind == Event::Enter  ? "on_trigger_enter"
                           : e.kind == Event::Stay ? "on_trigger_stay"
                                                   : "on_trigger_exit";
        deliver_to<Collider&>(self->node(), step, *other, name);
        // The first delivery may have disabled the collider or detached it, hence the new test.
        if (self->registered_ && self->body_ && &self->body_->node() != &self->node() &&
            node_can_hear(self->body_->node())) {
          deliver_to<Collider&>(self->body_->node(), step, *other, name);
        }
      } else {
        void (Component::*step)(const Contact&) = e.kind == Event::Enter  ? &Component::on_contact_enter
                                                  : e.kind == Event::Stay ? &Component::on_contact_stay
                                                                          : &Component::on_contact_exit;
        const char* name = e.kind == Event::Enter  ? "on_contact_enter"
                           : e.kind == Event::Stay ? "on_contact_stay"
                                                   : "on_contact_exit";
        Contact c;
        c.collider = self;
        c.other_collider = other;
        c.body = self->body_;
        c.other_body = other ? other->body_ : nullptr;
        c.point = e.point;
        // The event stores the normal from b toward a; for side b both vectors are turned round.
        c.normal = e.normal * sign;
        c.relative_velocity = e.relative_velocity * sign;
        deliver_to<const Contact&>(self->node(), step, c, name);
        if (self->registered_ && self->body_ && &self->body_->node() != &self->node() &&
            node_can_hear(self->body_->node())) {
          // Read again, as a handler may have given the collider to another body.
          c.body = self->body_;
          deliver_to<const Contact&>(self->body_->node(), step, c, name);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::accepts(const Collider& c, const QueryFilter& filter) const {
  // Takes the layer from the node and not the stored copy, so a query sees a layer change before
  // the next step does.
  if (!(filter.mask & layer_bit(c.node().layer()))) return false;
  if (c.trigger_ && filter.triggers == TriggerHits::Ignore) return false;
  if (filter.ignore && c.transform().is_child_of(filter.ignore->transform())) return false;
  return true;
}

// How far an unlimited ray needs to go: to where it leaves the box around everything in the world, so
// hit fractions keep their precision.
float PhysicsWorld::ray_length(Vec3 origin, Vec3 direction, float max_distance) const {
  // A finite distance is used as given.
  if (std::isfinite(max_distance)) return max_distance;
  btVector3 lo, hi;
  impl_->broadphase.getBroadphaseAabb(lo, hi);
  const Vec3 mn = from_bt(lo) - Vec3::one(), mx = from_bt(hi) + Vec3::one();
  // For each axis, the distance at which the ray passes the face it is heading for; the nearest is
  // the exit. With the far side at x = 50, grown to 51, a ray from x = 1 along x goes 50. A
  // component of 0 sets no limit.
  float t_exit = kInfinity;
  for (int axis = 0; axis < 3; ++axis) {
    const float d = direction[axis];
    if (d > 0.0f) {
      t_exit = std::min(t_exit, (mx[axis] - origin[axis]) / d);
    } else if (d < 0.0f) {
      t_exit = std::min(t_exit, (mn[axis] - origin[axis]) / d);
    }
  }
  // An origin already past the box and heading away gives a negative exit, which becomes 0; the
  // callers take that as no hit.
  return std::max(0.0f, t_exit);
}

// The Bullet callbacks behind the queries. They filter in two steps: object_ok drops whole objects
// before the exact test, and resolve or its like finds the part that was hit and filters that.
class PhysicsWorld::ShapeQuery {
 public:
  // Whether an object may hold an acceptable collider; a body's parts are checked one by one.
  static bool object_ok(const PhysicsWorld& pw, const QueryFilter& f, const btBroadphaseProxy* proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const int tag = object->getUserIndex();
    if (tag == kTagCollider) return pw.accepts(*static_cast<const Collider*>(object->getUserPointer()), f);
    if (tag == kTagBody) return !static_cast<const Body*>(object->getUserPointer())->parts_.empty();
    return false;
  }
  static Collider* resolve(const PhysicsWorld& pw, const QueryFilter& f, const btCollisionObject* object,
                           const btCollisionWorld::LocalShapeInfo* info) {
    // For a compound, Bullet passes the child's index in the triangle index.
    Collider* c = pw.collider_of(object, info ? info->m_triangleIndex : -1);
    if (!c) return nullptr;
    // A standalone collider was already judged by object_ok; a part was not.
    if (object->getUserIndex() == kTagBody && !pw.accepts(*c, f)) return nullptr;
    return c;
  }

  struct Ray : btCollisionWorld::RayResultCallback {
    Ray(const PhysicsWorld& w, const QueryFilter& f, Vec3 start, Vec3 end, float len, std::vector<RayHit>* list)
        : pw(w), filter(f), from(start), to(end), length(len), all(list) {
      m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;  // a ray from under the terrain passes
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return object_ok(pw, filter, proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
      Collider* c = resolve(pw, filter, r.m_collisionObject, r.m_localShapeInfo);
      // Returning the fraction unchanged ignores this hit and leaves the ray as long as it was.
      if (!c) return m_closestHitFraction;
      const btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      RayHit h;
      h.point = lerp_unclamped(from, to, r.m_hitFraction);
      h.normal = normalize(from_bt(n));
      h.distance = r.m_hitFraction * length;
      h.collider = c;
      // In list mode the fraction is not shortened, so the ray goes on to the farther colliders. A
      // collider hit more than once keeps its nearest hit.
      if (all) {
        for (RayHit& seen : *all) {
          if (seen.collider == c) {
            if (h.distance < seen.distance) seen = h;
            return m_closestHitFraction;
          }
        }
        all->push_back(h);
        return m_closestHitFraction;
      }
      best = h;
      found = true;
      m_collisionObject = r.m_collisionObject;
      // Shortens the ray to this hit, so that what Bullet reports next is nearer.
      m_closestHitFraction = r.m_hitFraction;
      return r.m_hitFraction;
    }
    const PhysicsWorld& pw;
    const QueryFilter& filter;
    Vec3 from, to;
    float length;
    std::vector<RayHit>* all;
    RayHit best;
    bool found = false;
  };

  struct Sweep : btCollisionWorld::ConvexResultCallback {
    Sweep(const PhysicsWorld& w, const QueryFilter& f, float len) : pw(w), filter(f), length(len) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return object_ok(pw, filter, proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
      if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;  // overlapping at the start
      Collider* c = resolve(pw, filter, r.m_hitCollisionObject, r.m_localShapeInfo);
      if (!c) return m_closestHitFraction;
      const btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      best.point = from_bt(r.m_hitPointLocal);
      best.normal = normalize(from_bt(n));
      // The length is the way of the shape's centre, so this is how far it can travel before
      // touching, not the distance to the point.
      best.distance = r.m_hitFraction * length;
      best.collider = c;
      found = true;
      m_closestHitFraction = r.m_hitFraction;
      return r.m_hitFraction;
    }
    const PhysicsWorld& pw;
    const QueryFilter& filter;
    float length;
    RayHit best;
    bool found = false;
  };

  struct Overlap : btCollisionWorld::ContactResultCallback {
    Overlap(const PhysicsWorld& w, const QueryFilter& f, const btCollisionObject* p, std::vector<Collider*>* list)
        : pw(w), filter(f), probe(p), out(list) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return object_ok(pw, filter, proxy); }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      // Bullet may pass the probe as either of the two objects.
      const bool probe_first = w0->getCollisionObject() == probe;
      const btCollisionObject* other = probe_first ? w1->getCollisionObject() : w0->getCollisionObject();
      const int index = probe_first ? index1 : index0;
      Collider* c = pw.collider_of(other, other->getUserIndex() == kTagBody ? index : -1);
      if (!c || (other->getUserIndex() == kTagBody && !pw.accepts(*c, filter))) return 0;
      ++count;
      // Called once per contact point, so a collider can come up several times. The list takes it
      // once, while count counts points and serves as a yes or no.
      if (out && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
      return 0;
    }
    const PhysicsWorld& pw;
    const QueryFilter& filter;
    const btCollisionObject* probe;
    std::vector<Collider*>* out;
    int count = 0;
  };
};

namespace {

// Checks a query's inputs; false (and a warning for non-finite values) means "no hit".
bool query_ok(const char* what, Vec3 origin, Vec3 direction, float max_distance, LayerMask mask, Vec3& unit) {
  // Infinity is allowed as a distance and means unlimited; NaN is not.
  if (!is_finite(origin) || !is_finite(direction) || std::isnan(max_distance)) {
    log_warning("physics: {} with non-finite input ({} {} {}) ignored", what, fmt::streamed(origin),
                fmt::streamed(direction), max_distance);
    return false;
  }
  // These are ordinary empty queries and give no warning. The comparison with the squared length
  // keeps a near-zero direction from being normalized.
  if (mask == 0 || !(max_distance > 0.0f) || direction.sqr_length() < kZeroSqrLength) return false;
  unit = normalize(direction);
  return true;
}

}  // namespace

// The direction need not be a unit vector, and the distance is in world units whatever its length.
// On a miss, hit is left as it was.
bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RayHit& hit, float max_distance, const QueryFilter& filter) {
  Vec3 dir;
  if (!query_ok("raycast", origin, direction, max_distance, filter.mask, dir)) return false;
  const float length = ray_length(origin, dir, max_distance);
  if (!(length > 0.0f)) return false;
  const Vec3 to = origin + dir * length;
  ShapeQuery::Ray cb(*this, filter, origin, to, length, nullptr);
  impl_->dynamics.rayTest(to_bt(origin), to_bt(to), cb);
  if (!cb.found) return false;
  hit = cb.best;
  return true;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, const QueryFilter& filter) {
  RayHit hit;
  return raycast(origin, direction, hit, max_distance, filter);
}

// The list is cleared first, also when the input is refused. Results run from near to far; equal
// distances are ordered by serial so that they come out the same each time.
int PhysicsWorld::raycast_all(Vec3 origin, Vec3 direction, std::vector<RayHit>& hits, float max_distance,
                              const QueryFilter& filter) {
  hits.clear();
  Vec3 dir;
  if (!query_ok("raycast_all", origin, direction, max_distance, filter.mask, dir)) return 0;
  const float length = ray_length(origin, dir, max_distance);
  if (!(length > 0.0f)) return 0;
  const Vec3 to = origin + dir * length;
  ShapeQuery::Ray cb(*this, filter, origin, to, length, &hits);
  impl_->dynamics.rayTest(to_bt(origin), to_bt(to), cb);
  std::sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->serial_ < b.collider->serial_;
  });
  return static_cast<int>(hits.size());
}

bool PhysicsWorld::linecast(Vec3 start, Vec3 end, RayHit& hit, const QueryFilter& filter) {
  if (!is_finite(start) || !is_finite(end)) {
    log_warning("physics: linecast with non-finite input ({} {}) ignored", fmt::streamed(start), fmt::streamed(end));
    return false;
  }
  const Vec3 d = end - start;
  const float length = d.length();
  // Start and end in the same place give no direction, so there is no hit.
  if (length * length < kZeroSqrLength) return false;
  return raycast(start, d / length, hit, length, filter);
}

bool PhysicsWorld::linecast(Vec3 start, Vec3 end, const QueryFilter& filter) {
  RayHit hit;
  return linecast(start, end, hit, filter);
}

bool PhysicsWorld::sphere_cast(Vec3 origin, float radius, Vec3 direction, RayHit& hit, float max_distance,
                               const QueryFilter& filter) {
  Vec3 dir;
  if (!query_ok("sphere_cast", origin, direction, max_distance, filter.mask, dir)) return false;
  if (!std::isfinite(radius) || radius < 0.0f) {
    log_warning("physics: sphere_cast radius {} ignored", radius);
    return false;
  }
  if (radius == 0.0f) return raycast(origin, dir, hit, max_distance, filter);
  // The centre travels at most max_distance; an unlimited cast goes until the sphere has left the
  // box around everything.
  float length = ray_length(origin, dir, max_distance);
  // ray_length takes the centre to the edge of the box; one radius more lets the back of the
  // sphere clear it.
  if (!std::isfinite(max_distance)) length += radius;
  if (!(length > 0.0f)) return false;
  const btSphereShape sphere(radius);
  btTransform from, to;
  from.setIdentity();
  to.setIdentity();
  from.setOrigin(to_bt(origin));
  to.setOrigin(to_bt(origin + dir * length));
  ShapeQuery::Sweep cb(*this, filter, length);
  impl_->dynamics.convexSweepTest(&sphere, from, to, cb);
  if (!cb.found) return false;
  hit = cb.best;
  return true;
}

// Fills out with each collider the sphere touches, once, in the order Bullet reports them.
int PhysicsWorld::overlap_sphere(Vec3 center, float radius, std::vector<Collider*>& out, const QueryFilter& filter) {
  out.clear();
  if (!is_finite(center) || !std::isfinite(radius)) {
    log_warning("physics: overlap_sphere with non-finite input ({} {}) ignored", fmt::streamed(center), radius);
    return 0;
  }
  if (filter.mask == 0 || radius < 0.0f) return 0;
  // A radius of 0 is allowed and becomes a tiny sphere, which tests a point.
  btSphereShape sphere(std::max(radius, 1e-4f));
  // The probe lives on the stack and is not added to the world, so it forms no pairs and sends no
  // events.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  btTransform t;
  t.setIdentity();
  t.setOrigin(to_bt(center));
  probe.setWorldTransform(t);
  ShapeQuery::Overlap cb(*this, filter, &probe, &out);
  impl_->dynamics.contactTest(&probe, cb);
  return static_cast<int>(out.size());
}

// The same test as overlap_sphere without a list, for callers that need a yes or no.
bool PhysicsWorld::check_sphere(Vec3 center, float radius, const QueryFilter& filter) {
  if (!is_finite(center) || !std::isfinite(radius)) {
    log_warning("physics: check_sphere with non-finite input ({} {}) ignored", fmt::streamed(center), radius);
    return false;
  }
  if (filter.mask == 0 || radius < 0.0f) return false;
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  btTransform t;
  t.setIdentity();
  t.setOrigin(to_bt(center));
  probe.setWorldTransform(t);
  ShapeQuery::Overlap cb(*this, filter, &probe, nullptr);
  impl_->dynamics.contactTest(&probe, cb);
  return cb.count > 0;
}

// A broad test by boxes alone: it returns one box per object, a body's compound counting as one,
// and may name objects whose shapes do not reach into the box.
int PhysicsWorld::bounds_touching(const Bounds& box, std::vector<Bounds>& out, const QueryFilter& filter) {
  out.clear();
  if (!is_finite(box.center) || !is_finite(box.extents)) {
    log_warning("physics: bounds_touching with non-finite input ({}) ignored", fmt::streamed(box));
    return 0;
  }
  if (filter.mask == 0) return 0;
  struct Collect : btBroadphaseAabbCallback {
    Collect(const PhysicsWorld& w, const QueryFilter& f, std::vector<Bounds>& list) : pw(w), filter(f), found(list) {}
    // Returning true tells Bullet to go on, so an object that is filtered out does not end the
    // search.
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const int tag = object->getUserIndex();
      if (tag == kTagCollider) {
        if (!pw.accepts(*static_cast<const Collider*>(object->getUserPointer()), filter)) return true;
      } else if (tag == kTagBody) {
        // One acceptable part is enough, and the box returned is then that of the whole compound.
        const auto& parts = static_cast<const Body*>(object->getUserPointer())->parts();
        if (std::none_of(parts.begin(), parts.end(), [&](const Collider* c) { return pw.accepts(*c, filter); })) {
          return true;
        }
      } else {
        return true;
      }
      // The shape where it stands now and the box the broadphase holds for it: a cast reaches the
      // object through the latter and hits the former.
      btVector3 lo, hi;
      object->getCollisionShape()->getAabb(object->getWorldTransform(), lo, hi);
      // Grows the box to hold both, which may differ when the object has moved since its
      // broadphase box was last updated.
      lo.setMin(proxy->m_aabbMin);
      hi.setMax(proxy->m_aabbMax);
      found.push_back(Bounds::from_min_max(from_bt(lo), from_bt(hi)));
      return true;
    }
    const PhysicsWorld& pw;
    const QueryFilter& filter;
    std::vector<Bounds>& found;
  };
  Collect cb(*this, filter, out);
  impl_->broadphase.aabbTest(to_bt(box.min()), to_bt(box.max()), cb);
  return static_cast<int>(out.size());
}

}  // namespace engine
