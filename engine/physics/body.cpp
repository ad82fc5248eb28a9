/*
 * Checks and stores a rigid body's settings and passes them on to Bullet or PhysicsWorld where a
 * live body needs it. Enabling adds the body to the physics world and disabling removes it; until
 * it is registered, velocity and force calls change nothing. Forces are not applied here but
 * gather in one sum per mode for the physics step to use. Pose writes go to the node's transform,
 * except that moves of a registered kinematic body are kept as pending targets.
 */
#include "engine/physics/body.hpp"

#include <fmt/ostream.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/bullet_glue.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine {

using bullet::from_bt;
using bullet::to_bt;

void Body::describe(TypeBuilder<Body>& t) {
  t.field("mass", &Body::mass_);
  t.field("linear_damping", &Body::linear_damping_);
  t.field("angular_damping", &Body::angular_damping_);
  t.field("use_gravity", &Body::use_gravity_);
  t.field("is_kinematic", &Body::kinematic_);
  t.field("detect_collisions", &Body::detect_collisions_);
  t.field("constraints", &Body::constraints_);
  t.field("max_depenetration_velocity", &Body::max_depenetration_velocity_);
  t.field("friction", &Body::friction_);
}

Body::Body() = default;

Body::~Body() {
  // Covers a body destroyed while still registered, so the physics world is told before the object
  // goes away.
  if (registered_ && physics_) physics_->remove_body(*this);
}

void Body::on_create() {
  // Must be set before on_enable(), which adds the body only when this pointer is present.
  physics_ = &PhysicsWorld::of(world());
  // Content writes the fields directly; keep them inside the ranges the setters enforce.
  if (!std::isfinite(mass_) || mass_ <= 0.0f) {
    log_warning("body '{}': mass {} is not positive; using 1", name(), mass_);
    mass_ = 1.0f;
  }
  if (!std::isfinite(linear_damping_) || linear_damping_ < 0.0f) linear_damping_ = 0.0f;
  if (!std::isfinite(angular_damping_) || angular_damping_ < 0.0f) angular_damping_ = 0.0f;
  // Infinity is a legal value here, meaning no cap, so only NaN and negative values are replaced.
  if (std::isnan(max_depenetration_velocity_) || max_depenetration_velocity_ < 0.0f) {
    max_depenetration_velocity_ = kInfinity;
  }
  // kFreezeAll is 126, so unknown bits are dropped: 127 becomes 126.
  constraints_ &= kFreezeAll;
}

void Body::on_enable() {
  if (physics_) physics_->add_body(*this);
}

void Body::on_disable() {
  if (physics_ && registered_) physics_->remove_body(*this);
}

// Callers run this test before looking at registered_ or kinematic_, so a bad value is logged even
// when the body would have ignored the call. The text in what names the rejected quantity in the
// warning.
bool Body::accept(Vec3 v, const char* what) const {
  if (is_finite(v)) return true;
  log_warning("body '{}': {} {} rejected", name(), what, fmt::streamed(v));
  return false;
}

void Body::clear_forces() {
  force_ = acceleration_ = impulse_ = velocity_change_ = Vec3::zero();
  torque_ = angular_acceleration_ = angular_impulse_ = angular_velocity_change_ = Vec3::zero();
  has_forces_ = false;
}

// ---------------------------------------------------------------- settings

void Body::set_mass(float mass) {
  if (!std::isfinite(mass) || mass <= 0.0f) {
    log_warning("body '{}': mass {} rejected", name(), mass);
    return;
  }
  mass_ = mass;
  // An explicit mass cancels a density that is still waiting, which would otherwise replace it at
  // the next mass update.
  pending_density_ = 0.0f;
  if (registered_) physics_->update_mass(*this);
}

void Body::set_density(float density) {
  if (!std::isfinite(density) || density <= 0.0f) {
    log_warning("body '{}': density {} rejected", name(), density);
    return;
  }
  // Only stored at this point, because turning a density into a mass takes the volume of the solid
  // colliders. A body that is not registered keeps it for later.
  pending_density_ = density;
  if (registered_) physics_->update_mass(*this);
}

void Body::set_linear_damping(float d) {
  if (!std::isfinite(d) || d < 0.0f) {
    log_warning("body '{}': linear damping {} rejected", name(), d);
    return;
  }
  // Nothing is handed to Bullet, whose own damping stays 0; the physics step applies this value
  // itself.
  linear_damping_ = d;
}

void Body::set_angular_damping(float d) {
  if (!std::isfinite(d) || d < 0.0f) {
    log_warning("body '{}': angular damping {} rejected", name(), d);
    return;
  }
  angular_damping_ = d;
}

void Body::set_kinematic(bool on) {
  if (kinematic_ == on) return;
  kinematic_ = on;
  // Forces gathered before the switch must not act on the body after it.
  clear_forces();
  if (registered_) physics_->set_body_kinematic(*this);
}

void Body::set_detect_collisions(bool on) {
  if (detect_collisions_ == on) return;
  detect_collisions_ = on;
  if (registered_) physics_->refresh_pairs_of(*this);
}

void Body::set_constraints(int flags) {
  constraints_ = flags & kFreezeAll;
  if (!registered_) return;
  // A set bit gives 0 and a clear one 1. Flags of 122 (2 + 8 + 16 + 32 + 64) make the linear
  // factor (0, 1, 0), so the body can move only along y.
  auto factor = [&](int bit) { return (constraints_ & bit) ? 0.0f : 1.0f; };
  rigid_->setLinearFactor(btVector3(factor(kFreezePositionX), factor(kFreezePositionY), factor(kFreezePositionZ)));
  // Held rotation axes are taken out of the inertia before each solve (HeldRigidBody), not scaled
  // by the solver's angular factor.
  rigid_->setAngularFactor(btVector3(1, 1, 1));
}

void Body::set_max_depenetration_velocity(float v) {
  if (std::isnan(v) || v < 0.0f) {
    log_warning("body '{}': maximum depenetration velocity {} rejected", name(), v);
    return;
  }
  max_depenetration_velocity_ = v;
}

// ---------------------------------------------------------------- state

Vec3 Body::velocity() const { return registered_ ? from_bt(rigid_->getLinearVelocity()) : Vec3::zero(); }

void Body::set_velocity(Vec3 v) {
  if (!accept(v, "velocity") || !registered_ || kinematic_) return;
  rigid_->setLinearVelocity(to_bt(v));
  // Bullet does not advance a sleeping body, so without waking it the new velocity would have no
  // effect.
  rigid_->activate(true);
}

Vec3 Body::angular_velocity() const { return registered_ ? from_bt(rigid_->getAngularVelocity()) : Vec3::zero(); }

void Body::set_angular_velocity(Vec3 w) {
  if (!accept(w, "angular velocity") || !registered_ || kinematic_) return;
  rigid_->setAngularVelocity(to_bt(w));
  rigid_->activate(true);
}

Vec3 Body::point_velocity(Vec3 world_point) const {
  // The second term is the part due to turning about the centre of mass. With an angular velocity
  // of (0, 2, 0) and a point 1 unit along x from the centre, it is (0, 0, -2).
  return velocity() + cross(angular_velocity(), world_point - world_centre_of_mass());
}

void Body::set_position(Vec3 p) {
  if (!accept(p, "position")) return;
  transform().set_position(p);
}

void Body::set_rotation(Quat q) {
  if (!is_finite(q)) {
    log_warning("body '{}': rotation {} rejected", name(), fmt::streamed(q));
    return;
  }
  transform().set_rotation(normalize(q));
}

void Body::move_position(Vec3 p) {
  if (!accept(p, "position")) return;
  // The target waits for the physics step, which lets the body push what it meets on the way;
  // writing the transform here would make it jump. A second call before that step replaces the
  // first.
  if (kinematic_ && registered_) {
    move_position_ = p;
    has_move_position_ = true;
  } else {
    transform().set_position(p);
  }
}

void Body::move_rotation(Quat q) {
  if (!is_finite(q)) {
    log_warning("body '{}': rotation {} rejected", name(), fmt::streamed(q));
    return;
  }
  if (kinematic_ && registered_) {
    move_rotation_ = normalize(q);
    has_move_rotation_ = true;
  } else {
    transform().set_rotation(normalize(q));
  }
}

void Body::add_force(Vec3 force, PushMode mode) {
  if (!accept(force, "force") || !registered_ || kinematic_) return;
  // Each mode has its own sum because mass and step time enter each one differently. Calls add up:
  // two forces of 10 along x leave 20 in force_.
  switch (mode) {
    case PushMode::Force:
      force_ += force;
      break;
    case PushMode::Acceleration:
      acceleration_ += force;
      break;
    case PushMode::Impulse:
      impulse_ += force;
      break;
    case PushMode::VelocityStep:
      velocity_change_ += force;
      break;
  }
  has_forces_ = true;
  rigid_->activate(true);
}

// The sums are kept in world axes, so the vector is turned by the body's rotation first.
void Body::add_relative_force(Vec3 force, PushMode mode) { add_force(rotation() * force, mode); }

void Body::add_torque(Vec3 torque, PushMode mode) {
  if (!accept(torque, "torque") || !registered_ || kinematic_) return;
  switch (mode) {
    case PushMode::Force:
      torque_ += torque;
      break;
    case PushMode::Acceleration:
      angular_acceleration_ += torque;
      break;
    case PushMode::Impulse:
      angular_impulse_ += torque;
      break;
    case PushMode::VelocityStep:
      angular_velocity_change_ += torque;
      break;
  }
  has_forces_ = true;
  rigid_->activate(true);
}

void Body::add_force_at_position(Vec3 force, Vec3 world_point, PushMode mode) {
  // Both inputs are checked before either half is added; otherwise a bad point would leave the
  // push without its torque.
  if (!accept(force, "force") || !accept(world_point, "force position")) return;
  add_force(force, mode);
  // The lever arm runs from the centre of mass, so a force through that centre adds no turn. A
  // force of (0, 0, 10) applied 2 units along x gives a torque of (0, -20, 0).
  add_torque(cross(world_point - world_centre_of_mass(), force), mode);
}

void Body::sleep() {
  if (!registered_ || kinematic_) return;
  // Without this, forces gathered earlier would still be waiting for a later step.
  clear_forces();
  rigid_->setLinearVelocity(btVector3(0, 0, 0));
  rigid_->setAngularVelocity(btVector3(0, 0, 0));
  rigid_->setActivationState(ISLAND_SLEEPING);
}

void Body::wake_up() {
  if (registered_) rigid_->activate(true);
}

bool Body::is_sleeping() const { return registered_ && rigid_->getActivationState() == ISLAND_SLEEPING; }

Vec3 Body::centre_of_mass() const {
  // The value is worked out lazily, on the first read after mass_dirty_ is raised. The const_cast
  // lets this getter refresh the cached mass data; an unregistered body returns what was last
  // stored.
  if (registered_ && mass_dirty_) physics_->update_mass(const_cast<Body&>(*this));
  return com_;
}

// The offset is rotated but not scaled, because centre_of_mass() is already in unscaled units.
Vec3 Body::world_centre_of_mass() const { return position() + rotation() * centre_of_mass(); }

Vec3 Body::inertia_tensor() const {
  if (registered_ && mass_dirty_) physics_->update_mass(const_cast<Body&>(*this));
  return inertia_;
}

void Body::set_friction(float f) {
  if (!std::isfinite(f) || f < 0.0f) {
    log_warning("body '{}': friction {} is not a finite, non-negative number", name(), f);
    return;
  }
  friction_ = f;
  // Tests rigid_ itself, so an existing Bullet body gets the new value whether or not it is
  // registered.
  if (rigid_) rigid_->setFriction(f);
}

}  // namespace engine
