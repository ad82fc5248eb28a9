/*
 * Turns collider settings into Bullet shapes and keeps the physics world informed of them. The
 * component steps pass the collider to the world, which calls back make_shape, shape_pose and
 * volume to build and place it. A setter checks its input, stores it and calls refresh_shape,
 * which has the world remove the collider and add it again. Sizes are combined with the absolute
 * world scale in the same way for the shape, the volume and the closest point, so a change to one
 * of these must be made in the others.
 */
#include "engine/physics/collider.hpp"

#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/bullet_glue.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine {

namespace {

// Smallest half extent or radius given to Bullet, so a size or scale of 0 still yields a shape
// with some thickness.
constexpr float kMinExtent = 1e-4f;
constexpr float kBoxMargin = 0.04f;

// A mirrored node has a negative scale; sizes need its magnitude.
Vec3 abs_scale(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

}  // namespace

// ---------------------------------------------------------------- Collider

void Collider::describe(TypeBuilder<Collider>& t) { t.field("is_trigger", &Collider::trigger_); }

Collider::Collider() = default;

Collider::~Collider() {
  // Normally unregistered by the disabling step; this covers components deleted without one.
  if (registered_ && physics_) physics_->remove_collider(*this);
}

void Collider::on_create() { physics_ = &PhysicsWorld::of(world()); }

void Collider::on_enable() {
  if (physics_) physics_->add_collider(*this);
}

void Collider::on_disable() {
  if (physics_ && registered_) physics_->remove_collider(*this);
}

// Disabling leaves the ignored pairs in place for the next enable; they are dropped here, when the
// component goes for good.
void Collider::on_destroy() {
  if (physics_) physics_->forget_collider(*this);
}

// A rebuild is needed because a trigger stands alone as its own object while a solid collider may
// be a part of its body's compound.
void Collider::set_trigger(bool trigger) {
  if (trigger_ == trigger) return;
  trigger_ = trigger;
  refresh_shape();
}

// A collider that is not live needs nothing here: on_enable builds its shape from the settings of
// that moment.
void Collider::refresh_shape() {
  if (physics_ && is_active_and_enabled()) physics_->rebuild_collider(*this);
}

void Collider::shape_pose(Vec3& position, Quat& rotation) const {
  position = transform().position();
  rotation = transform().rotation();
}

Bounds Collider::bounds() const {
  Vec3 p;
  Quat q;
  shape_pose(p, q);
  if (!registered_ || !shape_) return {p, Vec3::zero()};
  btVector3 lo, hi;
  shape_->getAabb(bullet::to_bt(p, q), lo, hi);
  return Bounds::from_min_max(bullet::from_bt(lo), bullet::from_bt(hi));
}

// Works in the shape's frame: p is moved into it, the subclass finds the nearest point, and the
// result is moved back. A registered collider uses the scale its shape was built for, so the
// answer agrees with the shape in the world even if the node was rescaled since.
Vec3 Collider::closest_point(Vec3 p) const {
  Vec3 sp;
  Quat sq;
  shape_pose(sp, sq);
  const Vec3 scale = registered_ ? scale_ : abs_scale(transform().world_scale());
  const Vec3 local = closest_point_in_shape(inverse(sq) * (p - sp), scale);
  return sp + sq * local;
}

// ---------------------------------------------------------------- BoxCollider

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  t.field("center", &BoxCollider::center_);
  t.field("size", &BoxCollider::size_);
}

void BoxCollider::set_center(Vec3 c) {
  if (!is_finite(c)) {
    log_warning("box collider '{}': center {} rejected", name(), fmt::streamed(c));
    return;
  }
  center_ = c;
  refresh_shape();
}

void BoxCollider::set_size(Vec3 s) {
  if (!is_finite(s) || s.x < 0.0f || s.y < 0.0f || s.z < 0.0f) {
    log_warning("box collider '{}': size {} rejected", name(), fmt::streamed(s));
    return;
  }
  size_ = s;
  refresh_shape();
}

// The centre goes through the whole node transform, scale included: centre (0, 1, 0) on a node
// scaled by 2 sits 2 units from the node.
void BoxCollider::shape_pose(Vec3& position, Quat& rotation) const {
  position = transform().transform_point(center_);
  rotation = transform().rotation();
}

std::unique_ptr<btCollisionShape> BoxCollider::make_shape(Vec3 scale) const {
  const Vec3 s = abs_scale(scale);
  // Bullet takes half extents: size 2 at scale 3 gives 3.
  const btVector3 half(std::max(std::fabs(size_.x) * s.x * 0.5f, kMinExtent),
                       std::max(std::fabs(size_.y) * s.y * 0.5f, kMinExtent),
                       std::max(std::fabs(size_.z) * s.z * 0.5f, kMinExtent));
  auto shape = std::make_unique<btBoxShape>(half);
  // Bullet keeps the margin inside the box; a thin box needs a thinner one to keep its size.
  const float margin = std::min(kBoxMargin, 0.2f * std::min({half.x(), half.y(), half.z()}));
  // The smallest half extent 0.05 gives a margin of 0.01; from 0.2 upward the full 0.04 applies.
  shape->setMargin(margin);
  return shape;
}

float BoxCollider::volume(Vec3 scale) const {
  const Vec3 s = abs_scale(scale);
  return std::fabs(size_.x * s.x * size_.y * s.y * size_.z * s.z);
}

Vec3 BoxCollider::closest_point_in_shape(Vec3 p, Vec3 scale) const {
  // Qualified because the parameter named scale hides the function.
  const Vec3 h = engine::scale(abs_scale(size_), abs_scale(scale)) * 0.5f;
  return {clamp(p.x, -h.x, h.x), clamp(p.y, -h.y, h.y), clamp(p.z, -h.z, h.z)};
}

// ---------------------------------------------------------------- SphereCollider

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  t.field("center", &SphereCollider::center_);
  t.field("radius", &SphereCollider::radius_);
}

void SphereCollider::set_center(Vec3 c) {
  if (!is_finite(c)) {
    log_warning("sphere collider '{}': center {} rejected", name(), fmt::streamed(c));
    return;
  }
  center_ = c;
  refresh_shape();
}

void SphereCollider::set_radius(float r) {
  if (!std::isfinite(r) || r < 0.0f) {
    log_warning("sphere collider '{}': radius {} rejected", name(), r);
    return;
  }
  radius_ = r;
  refresh_shape();
}

void SphereCollider::shape_pose(Vec3& position, Quat& rotation) const {
  position = transform().transform_point(center_);
  rotation = transform().rotation();
}

namespace {
// Radius 0.5 at scale (1, 2, 3) gives 1.5, since a sphere cannot stretch along one axis.
float sphere_radius(float radius, Vec3 scale) {
  const Vec3 s = abs_scale(scale);
  return std::max(std::fabs(radius) * std::max({s.x, s.y, s.z}), kMinExtent);
}
}  // namespace

std::unique_ptr<btCollisionShape> SphereCollider::make_shape(Vec3 scale) const {
  return std::make_unique<btSphereShape>(sphere_radius(radius_, scale));
}

float SphereCollider::volume(Vec3 scale) const {
  const float r = sphere_radius(radius_, scale);
  return 4.0f / 3.0f * kPi * r * r * r;
}

Vec3 SphereCollider::closest_point_in_shape(Vec3 p, Vec3 scale) const {
  const float r = sphere_radius(radius_, scale);
  const float d = p.length();
  // The division cannot meet zero: d is above r here, and r is at least kMinExtent.
  return d <= r ? p : p * (r / d);
}

// ---------------------------------------------------------------- CapsuleCollider

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
  t.field("center", &CapsuleCollider::center_);
  t.field("radius", &CapsuleCollider::radius_);
  t.field("height", &CapsuleCollider::height_);
  t.field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::set_center(Vec3 c) {
  if (!is_finite(c)) {
    log_warning("capsule collider '{}': center {} rejected", name(), fmt::streamed(c));
    return;
  }
  center_ = c;
  refresh_shape();
}

void CapsuleCollider::set_radius(float r) {
  if (!std::isfinite(r) || r < 0.0f) {
    log_warning("capsule collider '{}': radius {} rejected", name(), r);
    return;
  }
  radius_ = r;
  refresh_shape();
}

void CapsuleCollider::set_height(float h) {
  if (!std::isfinite(h) || h < 0.0f) {
    log_warning("capsule collider '{}': height {} rejected", name(), h);
    return;
  }
  height_ = h;
  refresh_shape();
}

// The described field is bound to direction_ itself and not to this check, so the code that reads
// the axis clamps it again.
void CapsuleCollider::set_direction(int axis) {
  if (axis < 0 || axis > 2) {
    log_warning("capsule collider '{}': direction {} is not 0, 1 or 2", name(), axis);
    return;
  }
  direction_ = axis;
  refresh_shape();
}

void CapsuleCollider::shape_pose(Vec3& position, Quat& rotation) const {
  position = transform().transform_point(center_);
  rotation = transform().rotation();
}

// Radius 0.5 and height 2 along y at scale (2, 1, 1) give radius 0.5 * 2 = 1, full length max(2,
// 2) = 2 and half segment 0: a sphere. Raising the length to the diameter keeps half_segment from
// going negative.
void CapsuleCollider::scaled(Vec3 scale, float& radius, float& half_segment) const {
  const Vec3 s = abs_scale(scale);
  const int axis = std::clamp(direction_, 0, 2);
  const float cross = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
  radius = std::max(std::fabs(radius_) * cross, kMinExtent);
  const float full = std::max(std::fabs(height_) * s[axis], 2.0f * radius);
  half_segment = full * 0.5f - radius;
}

// Bullet's capsule height is the distance between the cap centres, without the caps, hence twice
// the half segment.
std::unique_ptr<btCollisionShape> CapsuleCollider::make_shape(Vec3 scale) const {
  float r = 0.0f, hs = 0.0f;
  scaled(scale, r, hs);
  switch (std::clamp(direction_, 0, 2)) {
    case 0:
      return std::make_unique<btCapsuleShapeX>(r, 2.0f * hs);
    case 2:
      return std::make_unique<btCapsuleShapeZ>(r, 2.0f * hs);
    default:
      return std::make_unique<btCapsuleShape>(r, 2.0f * hs);
  }
}

float CapsuleCollider::volume(Vec3 scale) const {
  float r = 0.0f, hs = 0.0f;
  scaled(scale, r, hs);
  // A cylinder between the cap centres plus the two caps, which make one sphere.
  return kPi * r * r * (2.0f * hs) + 4.0f / 3.0f * kPi * r * r * r;
}

// The nearest point of the inner segment is found first by clamping p along the axis; then p is
// pulled toward it until it lies one radius away. A point already within the radius is returned
// unchanged.
Vec3 CapsuleCollider::closest_point_in_shape(Vec3 p, Vec3 scale) const {
  float r = 0.0f, hs = 0.0f;
  scaled(scale, r, hs);
  const int axis = std::clamp(direction_, 0, 2);
  Vec3 on_segment;
  on_segment[axis] = clamp(p[axis], -hs, hs);
  const Vec3 d = p - on_segment;
  const float len = d.length();
  return len <= r ? p : on_segment + d * (r / len);
}

}  // namespace engine
