#pragma once
// Rigid bodies.
//
// The damping law (every species' speed follows from it). Each physics step, per awake body:
//   1. damping: v <- v * max(0, 1 - d * dt), the same for the angular velocity with its own d
//      (Bullet's own damping stays 0);
//   2. the forces gathered during the step are added, in their modes:
//        Force           v += F / m * dt      (torque: w += I^-1 * T * dt)
//        Acceleration    v += a * dt          (mass-independent)
//        Impulse         v += J / m           (torque: w += I^-1 * L)
//        VelocityStep  v += dv              (mass-independent)
//      and gravity, when the body uses it, as an acceleration;
//   3. frozen axes are zeroed and the body advances (contacts, then v * dt).
// So a constant acceleration a with damping d settles at exactly a / d. A velocity write replaces the
// current velocity but keeps the forces gathered in the same step, which are added at the advance.
//
// The body's pose is its node's: writing the node's transform (or set_position) moves the body before
// the next advance, and the advanced pose is written back to the node after it. The centre of mass and
// the inertia come from the solid colliders (mass spread by volume), recomputed when the collider set
// changes; animation of bone colliders moves the shapes but not the centre of mass.
//
// Penetration is resolved by position correction only (it never adds momentum); each body's correction
// speed is capped at its maximum depenetration velocity (0 = never pushed out).
//
// Bad input (NaN or infinite forces, velocities, positions, masses) is rejected with a warning and the
// body keeps its last valid state.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class btRigidBody;
class btCompoundShape;

namespace engine {

class Collider;
class PhysicsWorld;

enum class PushMode : std::uint8_t { Force, Acceleration, Impulse, VelocityStep };

// Constraint flags (sums combine them: 122 = position x and z plus every rotation). Rotation freezes are
// about the world axes.
inline constexpr int kFreezeNone = 0;
inline constexpr int kFreezePositionX = 2;
inline constexpr int kFreezePositionY = 4;
inline constexpr int kFreezePositionZ = 8;
inline constexpr int kFreezeRotationX = 16;
inline constexpr int kFreezeRotationY = 32;
inline constexpr int kFreezeRotationZ = 64;
inline constexpr int kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ;
inline constexpr int kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ;
inline constexpr int kFreezeAll = kFreezePosition | kFreezeRotation;

class Body : public Component {
  ZEVO_COMPONENT(Body, Component)
  static void describe(TypeBuilder<Body>& t);

  Body();
  ~Body() override;

  // --- settings ---
  float mass() const { return mass_; }
  void set_mass(float mass);
  // Sets the mass to density x the volume of the solid colliders (applied when the body is live).
  void set_density(float density);
  float linear_damping() const { return linear_damping_; }
  void set_linear_damping(float d);
  float angular_damping() const { return angular_damping_; }
  void set_angular_damping(float d);
  bool use_gravity() const { return use_gravity_; }
  void set_use_gravity(bool on) { use_gravity_ = on; }
  // A kinematic body is moved only by its node (or move_position); it pushes others, forces ignore it.
  bool is_kinematic() const { return kinematic_; }
  void set_kinematic(bool on);
  // Off: the body's colliders neither collide nor trigger (queries still hit them).
  bool detect_collisions() const { return detect_collisions_; }
  void set_detect_collisions(bool on);
  int constraints() const { return constraints_; }
  void set_constraints(int flags);
  float max_depenetration_velocity() const { return max_depenetration_velocity_; }
  void set_max_depenetration_velocity(float v);
  // Friction of the body's solid contacts (a pair uses the smaller of both sides). Animals whose own code
  // holds them on the ground use 0, so contacts never roll or tip their body.
  float friction() const { return friction_; }
  void set_friction(float f);

  // --- state ---
  Vec3 velocity() const;
  void set_velocity(Vec3 v);
  Vec3 angular_velocity() const;  // radians per second
  void set_angular_velocity(Vec3 w);
  // The velocity of a world point moving with the body.
  Vec3 point_velocity(Vec3 world_point) const;

  // The node's pose. The setters write the node (the body follows at the next step).
  Vec3 position() const { return transform().position(); }
  Quat rotation() const { return transform().rotation(); }
  void set_position(Vec3 p);
  void set_rotation(Quat q);
  // Moves a kinematic body to the pose during the next step (it pushes what it meets on the way); a
  // dynamic body is placed there.
  void move_position(Vec3 p);
  void move_rotation(Quat q);

  void add_force(Vec3 force, PushMode mode = PushMode::Force);
  void add_relative_force(Vec3 force, PushMode mode = PushMode::Force);  // in the body's axes
  void add_torque(Vec3 torque, PushMode mode = PushMode::Force);
  void add_force_at_position(Vec3 force, Vec3 world_point, PushMode mode = PushMode::Force);

  // Sleep stops the body (velocities and gathered forces cleared) until a force, a velocity write, a
  // teleport or an awake body touching it wakes it.
  void sleep();
  void wake_up();
  bool is_sleeping() const;

  // In the body's frame (rotated with it, unscaled, relative to its node's origin), and in the world.
  Vec3 centre_of_mass() const;
  Vec3 world_centre_of_mass() const;
  // Principal moments about the centre of mass, in the body's axes.
  Vec3 inertia_tensor() const;

  // The solid colliders that make up this body's shape.
  const std::vector<Collider*>& parts() const { return parts_; }
  bool registered() const { return registered_; }

  void on_create() override;
  void on_enable() override;
  void on_disable() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;

  bool accept(Vec3 v, const char* what) const;
  void clear_forces();

  // settings
  float mass_ = 1.0f;
  float linear_damping_ = 0.0f;
  float angular_damping_ = 0.05f;
  bool use_gravity_ = true;
  bool kinematic_ = false;
  bool detect_collisions_ = true;
  int constraints_ = kFreezeNone;
  float max_depenetration_velocity_ = kInfinity;
  float friction_ = 0.6f;
  float pending_density_ = 0.0f;  // > 0: mass from density at the next mass update

  // live state
  PhysicsWorld* physics_ = nullptr;
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btRigidBody> rigid_;
  std::vector<Collider*> parts_;
  std::vector<Collider*> members_;  // every collider attached to it, parts and triggers (Collider::member_index_)
  int mass_list_index_ = -1;        // place in the world's list of bodies whose mass is due
  Vec3 force_, acceleration_, impulse_, velocity_change_;
  Vec3 torque_, angular_acceleration_, angular_impulse_, angular_velocity_change_;
  bool has_forces_ = false;
  Vec3 com_;  // local centre of mass
  Vec3 inertia_ = Vec3::one();
  bool mass_dirty_ = true;
  bool has_move_position_ = false;
  bool has_move_rotation_ = false;
  Vec3 move_position_;
  Quat move_rotation_;
  Vec3 pre_step_velocity_;  // for contact relative velocities
  std::uint64_t synced_version_ = 0;
  std::uint32_t serial_ = 0;
  int registry_index_ = -1;
  int depth_ = 0;
  bool awake_in_step_ = false;  // advanced by the current step (its pose is written back)
  bool registered_ = false;
};

}  // namespace engine
