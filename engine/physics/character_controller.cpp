/*
 * Moves a character by sweeping its capsule ahead and sliding along what it meets. move() asks
 * sweep() for the nearest hit on each pass, advances to just short of it and projects the rest of
 * the displacement onto the surface, until nothing is left or the passes run out. sweep() builds
 * the capsule cast from a row of sphere casts. The result goes to the node's position, the touched
 * bits and the velocity.
 */
#include "engine/physics/character_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace engine {

namespace {

// A slide that leaves less than this to go ends the move.
constexpr float kMinMove = 1e-5f;
// Collide-and-slide passes per move: a corner takes two, a corner on a slope three.
constexpr int kSlidePasses = 4;

}  // namespace

void CharacterController::describe(TypeBuilder<CharacterController>& t) {
  t.field("center", &CharacterController::center);
  t.field("radius", &CharacterController::radius);
  t.field("height", &CharacterController::height);
  t.field("skin_width", &CharacterController::skin_width);
  t.field("slope_limit", &CharacterController::slope_limit);
  t.field("collide_layers", &CharacterController::collide_layers);
}

// Height 2 and radius 0.5 give 1 - 0.5 = 0.5. A height below the diameter gives 0, and the capsule
// becomes a sphere.
float CharacterController::half_segment() const {
  const float r = std::max(radius, 0.0f);
  return std::max(height * 0.5f - r, 0.0f);
}

Vec3 CharacterController::capsule_center() const { return transform().position() + center; }
Vec3 CharacterController::bottom_sphere() const { return capsule_center() - Vec3::up() * half_segment(); }
Vec3 CharacterController::top_sphere() const { return capsule_center() + Vec3::up() * half_segment(); }

bool CharacterController::sweep(Vec3 base, Vec3 dir, float distance, float& hit_distance, Vec3& normal) {
  PhysicsWorld& physics = PhysicsWorld::of(world());
  const QueryFilter filter(static_cast<LayerMask>(collide_layers), TriggerHits::Ignore, &node());
  // A radius of 0 would divide by zero below and turn the sphere cast into a ray.
  const float r = std::max(radius, 1e-3f);
  const float half = half_segment();
  // Spheres along the segment no further apart than a diameter cover the whole capsule.
  const int gaps = std::max(1, static_cast<int>(std::ceil(2.0f * half / (2.0f * r))));
  bool found = false;
  for (int i = 0; i <= gaps; ++i) {
    const float along = -half + 2.0f * half * static_cast<float>(i) / static_cast<float>(gaps);
    const Vec3 origin = base + center + Vec3::up() * along;
    RayHit hit;
    if (physics.sphere_cast(origin, r, dir, hit, distance, filter) && (!found || hit.distance < hit_distance)) {
      found = true;
      hit_distance = hit.distance;
      normal = hit.normal;
    }
    if (half == 0.0f) break;
  }
  return found;
}

std::uint8_t CharacterController::move(Vec3 displacement) {
  // The caller gets the previous move's bits here.
  if (!is_finite(displacement)) return touched_;
  Vec3 position = transform().position();
  const Vec3 start = position;
  // The y of a unit normal is the cosine of the slope: 45 degrees gives about 0.707, so a floor
  // tilted 30 degrees (0.866) counts as below.
  const float ground_y = std::cos(slope_limit * kDeg2Rad);
  const float skin = std::max(skin_width, 0.0f);
  std::uint8_t touched = kTouchedNone;
  Vec3 remaining = displacement;
  for (int pass = 0; pass < kSlidePasses; ++pass) {
    const float length = remaining.length();
    if (length < kMinMove) break;
    const Vec3 dir = remaining / length;
    float hit_distance = 0.0f;
    Vec3 normal;
    if (!sweep(position, dir, length + skin, hit_distance, normal)) {
      position += remaining;
      break;
    }
    // With skin 0.02, a hit at 0.51 on a move of 1 travels 0.49 and leaves 0.51 to slide. A hit
    // nearer than the skin travels 0, not backwards.
    const float travel = std::clamp(hit_distance - skin, 0.0f, length);
    position += dir * travel;
    if (normal.y >= ground_y) {
      touched |= kTouchedBelow;
    } else if (normal.y <= -ground_y) {
      touched |= kTouchedAbove;
    } else {
      touched |= kTouchedSides;
    }
    // What is left of the move runs along the surface met.
    remaining = dir * (length - travel);
    remaining -= normal * dot(remaining, normal);
  }
  transform().set_position(position);
  touched_ = touched;
  const double dt = world().time().delta;
  velocity_ = dt > 0.0 ? (position - start) / static_cast<float>(dt) : Vec3{};
  return touched;
}

}  // namespace engine
