#pragma once
// Colliders: the shapes that collide and that queries hit.
//
// A collider belongs to the nearest enabled Body on its node or above it. A solid collider of a body is
// part of that body's compound shape and follows its node every physics step, so colliders on animated
// bones ("jaw", "head") move with the pose. A trigger collider never pushes anything: it is an object of
// its own that follows its node (a bone of a body, or a static node) and reports what it overlaps,
// static colliders included. A collider without a body is static; moving its node moves it at the next
// physics step.
//
// Sizes are in the node's local units and scale with the node's world scale (a sphere takes the largest
// axis, a capsule's radius the larger of its two cross axes).

#include <cstdint>
#include <memory>

#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class Body;
class Collider;
class PhysicsWorld;

// One touch between two colliders, as seen from one side.
struct Contact {
  Collider* collider = nullptr;        // this side's collider
  Collider* other_collider = nullptr;  // the other side's; null in an exit after the other was destroyed
  Body* body = nullptr;                // this side's body (null for a static collider)
  Body* other_body = nullptr;          // the other side's body (null for a static collider)
  Vec3 point;                          // the first contact point, in the world
  Vec3 normal;                         // unit, pointing from the other collider toward this one
  Vec3 relative_velocity;              // this side's body velocity minus the other's, before the step
};

class Collider : public Component {
  ZEVO_COMPONENT(Collider, Component)
  static void describe(TypeBuilder<Collider>& t);

  Collider();
  ~Collider() override;

  bool is_trigger() const { return trigger_; }
  void set_trigger(bool trigger);

  // The body this collider belongs to (solid part or trigger), null for a static collider.
  Body* attached_body() const { return body_; }
  // True while it takes part in collisions and queries (enabled on an active node, with a valid shape).
  bool registered() const { return registered_; }
  PhysicsWorld* physics() const { return physics_; }

  // The world box around the shape at the node's current placement (zero size when not registered).
  Bounds bounds() const;
  // The point of the shape nearest to p (p itself when inside).
  Vec3 closest_point(Vec3 p) const;

  void on_create() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 protected:
  // The Bullet shape for the current settings at the given (absolute) world scale, or null when the
  // collider cannot be built (a warning says why).
  virtual std::unique_ptr<btCollisionShape> make_shape(Vec3 scale) const = 0;
  // Where the shape's own origin sits in the world.
  virtual void shape_pose(Vec3& position, Quat& rotation) const;
  // The volume at the given scale; the mass of a body is spread over its solid parts by volume.
  virtual float volume(Vec3 scale) const = 0;
  // The nearest point of the shape to p, both in the shape's frame (origin at shape_pose, unscaled).
  virtual Vec3 closest_point_in_shape(Vec3 p, Vec3 scale) const = 0;
  // Shapes that can only be static (terrain) say false; they never join a body.
  virtual bool can_join_body() const { return true; }
  // Rebuilds the shape after a setting changed (no-op while the collider is not live).
  void refresh_shape();

 private:
  friend class PhysicsWorld;
  friend class Body;

  bool trigger_ = false;

  PhysicsWorld* physics_ = nullptr;
  Body* body_ = nullptr;
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> object_;  // set when it stands alone (static or trigger)
  std::uint32_t serial_ = 0;                   // unique for the physics world's lifetime
  int part_index_ = -1;                        // child index in the body's compound
  int member_index_ = -1;                      // index in the body's members
  std::vector<std::uint32_t> ignored_with_;    // serials it has ignored collisions with (may hold stale ones)
  int registry_index_ = -1;
  int layer_ = 0;             // the layer the collision filter last saw
  Vec3 scale_ = Vec3::one();  // the world scale the shape was built for
  std::uint64_t synced_version_ = 0;
  bool registered_ = false;
};

class BoxCollider : public Collider {
  ZEVO_COMPONENT(BoxCollider, Collider)
  static void describe(TypeBuilder<BoxCollider>& t);

  Vec3 center() const { return center_; }
  void set_center(Vec3 c);
  Vec3 size() const { return size_; }
  void set_size(Vec3 s);

 protected:
  std::unique_ptr<btCollisionShape> make_shape(Vec3 scale) const override;
  void shape_pose(Vec3& position, Quat& rotation) const override;
  float volume(Vec3 scale) const override;
  Vec3 closest_point_in_shape(Vec3 p, Vec3 scale) const override;

 private:
  Vec3 center_;
  Vec3 size_ = Vec3::one();
};

class SphereCollider : public Collider {
  ZEVO_COMPONENT(SphereCollider, Collider)
  static void describe(TypeBuilder<SphereCollider>& t);

  Vec3 center() const { return center_; }
  void set_center(Vec3 c);
  float radius() const { return radius_; }
  void set_radius(float r);

 protected:
  std::unique_ptr<btCollisionShape> make_shape(Vec3 scale) const override;
  void shape_pose(Vec3& position, Quat& rotation) const override;
  float volume(Vec3 scale) const override;
  Vec3 closest_point_in_shape(Vec3 p, Vec3 scale) const override;

 private:
  Vec3 center_;
  float radius_ = 0.5f;
};

// A capsule along one local axis (direction 0 = x, 1 = y, 2 = z); height is the full length, caps
// included, and never less than the diameter.
class CapsuleCollider : public Collider {
  ZEVO_COMPONENT(CapsuleCollider, Collider)
  static void describe(TypeBuilder<CapsuleCollider>& t);

  Vec3 center() const { return center_; }
  void set_center(Vec3 c);
  float radius() const { return radius_; }
  void set_radius(float r);
  float height() const { return height_; }
  void set_height(float h);
  int direction() const { return direction_; }
  void set_direction(int axis);

 protected:
  std::unique_ptr<btCollisionShape> make_shape(Vec3 scale) const override;
  void shape_pose(Vec3& position, Quat& rotation) const override;
  float volume(Vec3 scale) const override;
  Vec3 closest_point_in_shape(Vec3 p, Vec3 scale) const override;

 private:
  // Scaled radius and half distance between the cap centres.
  void scaled(Vec3 scale, float& radius, float& half_segment) const;
  Vec3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace engine
