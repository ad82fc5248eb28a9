/*
 * Answers walkability questions by sampling terrain height and slope, and steers an agent with the
 * answers. A query finds the terrain under a point, drops the point onto the surface and tests it
 * against the shared settings. Planning snaps both ends to walkable ground, then walks the line
 * between them to find how far it can go. After that, the fixed step moves the agent toward the
 * stored destination and tests the ground again before each move.
 */
#include "engine/terrain/navigation.hpp"

#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"

namespace engine {

namespace {

// At most this many samples per axis in a nearest-point search (wide searches sample more coarsely).
constexpr int kMaxSamplesPerAxis = 64;

Vec3 surface_point(const Terrain& t, Vec3 p) { return {p.x, t.world_height(p), p.z}; }

// Expects a point already on the surface, because its y is compared with min_height as a world
// altitude.
bool walkable_on(const Terrain& t, Vec3 surface) {
  const NavigationSettings& s = navigation_settings();
  if (surface.y < s.min_height) return false;
  const Vec2 uv = t.normalised(surface);
  return t.steepness(uv.x, uv.y) <= s.max_slope;
}

float horizontal_distance(Vec3 a, Vec3 b) { return std::sqrt(sqr(a.x - b.x) + sqr(a.z - b.z)); }

}  // namespace

void register_terrain_types() {
  register_physics_types();
  type_of<Terrain>();
  type_of<TerrainCollider>();
  type_of<PathMover>();
}

NavigationSettings& navigation_settings() {
  // Created on the first call and returned by reference, so a change applies from the next query
  // on.
  static NavigationSettings settings;
  return settings;
}

bool nav_is_walkable(Vec3 p) {
  if (!is_finite(p)) return false;
  const Terrain* t = Terrain::at(p);
  return t && walkable_on(*t, surface_point(*t, p));
}

bool nav_sample_position(Vec3 source, NavHit& hit, float max_distance) {
  hit = NavHit{};
  // Written as a negated >= so that a NaN distance is refused too.
  if (!is_finite(source) || !(max_distance >= 0.0f)) return false;
  const Terrain* t = Terrain::at(source);
  // A source off the terrains is searched for on the active one; a single terrain is searched per
  // call.
  if (!t) t = Terrain::active();
  if (!t) return false;
  // Holds the squared distance to beat. Starting it at the squared limit lets one comparison serve
  // as both range check and nearest-so-far check.
  float best = std::isfinite(max_distance) ? max_distance * max_distance : kInfinity;
  bool found = false;
  auto consider = [&](Vec3 p) {
    if (!t->contains(p)) return;
    const Vec3 s = surface_point(*t, p);
    const float d = (s - source).sqr_length();
    // With <=, a point exactly at the limit counts, so max_distance 0 still accepts a source lying
    // on the surface.
    if (d <= best && walkable_on(*t, s)) {
      best = d;
      hit.position = s;
      found = true;
    }
  };
  consider(source);
  // The grid around the source, out to the search radius (or the whole terrain for an unlimited one).
  const Vec3 lo = t->position(), hi = t->position() + t->size();
  const float reach = std::isfinite(max_distance) ? max_distance : std::max(t->size().x, t->size().z);
  const float x0 = std::max(lo.x, source.x - reach), x1 = std::min(hi.x, source.x + reach);
  const float z0 = std::max(lo.z, source.z - reach), z1 = std::min(hi.z, source.z + reach);
  // The range is empty when the source lies off the terrain by more than the reach.
  if (x0 <= x1 && z0 <= z1) {
    // Normally one height-grid spacing. A range of 1000 over a spacing of 1 uses 1000 / 64 =
    // 15.625 instead, so a wide search returns the nearest sampled point, not the exact nearest
    // one.
    const float step_x = std::max(t->spacing_x(), (x1 - x0) / kMaxSamplesPerAxis);
    const float step_z = std::max(t->spacing_z(), (z1 - z0) / kMaxSamplesPerAxis);
    // The slack keeps rounding in the repeated additions from dropping the last row; a sample
    // pushed past the terrain's edge is discarded by consider.
    for (float z = z0; z <= z1 + 1e-4f; z += step_z) {
      for (float x = x0; x <= x1 + 1e-4f; x += step_x) consider({x, source.y, z});
    }
  }
  if (!found) return false;
  const Vec2 uv = t->normalised(hit.position);
  hit.normal = t->interpolated_normal(uv.x, uv.y);
  hit.distance = std::sqrt(best);
  hit.hit = true;
  return true;
}

bool nav_raycast(Vec3 from, Vec3 to, NavHit& hit) {
  hit = NavHit{};
  if (!is_finite(from) || !is_finite(to)) return true;
  const Terrain* t = Terrain::at(from);
  if (!t || !walkable_on(*t, surface_point(*t, from))) {
    hit.position = t ? surface_point(*t, from) : from;
    hit.hit = true;
    return true;
  }
  const float length = horizontal_distance(from, to);
  // Half the finer spacing keeps the walk from stepping over a grid cell's width. With spacing 1
  // and length 3.2 this gives 3.2 / 0.5 = 6.4, so 7 steps.
  const float step = 0.5f * std::min(t->spacing_x(), t->spacing_z());
  // At least one step, so that equal end points do not divide by zero below.
  const int steps = std::max(1, static_cast<int>(std::ceil(length / step)));
  Vec3 last = surface_point(*t, from);
  for (int i = 1; i <= steps; ++i) {
    const Vec3 p = lerp_unclamped(from, to, static_cast<float>(i) / static_cast<float>(steps));
    // Looked up again at each step, which lets the line cross from one terrain onto its neighbour.
    const Terrain* here = Terrain::at(p);
    if (!here || !walkable_on(*here, surface_point(*here, p))) {
      hit.position = last;
      // t and last are updated together, so t is still the terrain that last lies on.
      const Vec2 uv = t->normalised(last);
      hit.normal = t->interpolated_normal(uv.x, uv.y);
      hit.distance = horizontal_distance(from, last);
      hit.hit = true;
      return true;
    }
    last = surface_point(*here, p);
    t = here;
  }
  hit.position = last;
  const Vec2 uv = t->normalised(last);
  hit.normal = t->interpolated_normal(uv.x, uv.y);
  hit.distance = length;
  return false;
}

// ---------------------------------------------------------------- PathMover

void PathMover::describe(TypeBuilder<PathMover>& t) {
  t.field("speed", &PathMover::speed_);
  t.field("acceleration", &PathMover::acceleration_);
  t.field("stopping_distance", &PathMover::stopping_distance_);
}

void PathMover::set_speed(float s) {
  // The finite test is needed because NaN would pass the < 0 test. A rejected value leaves the old
  // one in force.
  if (!std::isfinite(s) || s < 0.0f) {
    log_warning("nav agent '{}': speed {} rejected", name(), s);
    return;
  }
  speed_ = s;
}

void PathMover::set_acceleration(float a) {
  // Zero is allowed and means that velocity changes at once, without a ramp.
  if (!std::isfinite(a) || a < 0.0f) {
    log_warning("nav agent '{}': acceleration {} rejected", name(), a);
    return;
  }
  acceleration_ = a;
}

void PathMover::set_stopping_distance(float d) {
  if (!std::isfinite(d) || d < 0.0f) {
    log_warning("nav agent '{}': stopping distance {} rejected", name(), d);
    return;
  }
  stopping_distance_ = d;
}

bool PathMover::set_destination(Vec3 target) {
  if (!is_finite(target)) {
    log_warning("nav agent '{}': destination {} rejected", name(), fmt::streamed(target));
    return false;
  }
  NavHit start, goal;
  const Vec3 here = transform().position();
  // Fails when either end has no walkable ground within 2 units, and an earlier path then stays in
  // force.
  if (!nav_sample_position(here, start, 2.0f) || !nav_sample_position(target, goal, 2.0f)) return false;
  NavHit edge;
  // A straight path: as far toward the goal as walkable ground goes.
  destination_ = nav_raycast(start.position, goal.position, edge) ? edge.position : goal.position;
  has_path_ = true;
  return true;
}

void PathMover::reset_path() {
  // Velocity is left alone, so a moving agent slows down at its acceleration rather than halting
  // here.
  has_path_ = false;
  destination_ = Vec3::zero();
}

float PathMover::remaining_distance() const {
  return has_path_ ? horizontal_distance(transform().position(), destination_) : 0.0f;
}

void PathMover::set_velocity(Vec3 v) {
  if (!is_finite(v)) {
    log_warning("nav agent '{}': velocity {} rejected", name(), fmt::streamed(v));
    return;
  }
  velocity_ = v;
}

void PathMover::on_fixed_step() {
  const float dt = static_cast<float>(world().time().fixed_delta);
  const Vec3 here = transform().position();
  Vec3 desired;
  float remaining = kInfinity;
  if (has_path_ && !stopped_) {
    Vec3 to = destination_ - here;
    // Distance is measured horizontally; the height comes from the terrain after the move.
    to.y = 0.0f;
    remaining = to.length();
    // The 1e-3 floor ends the path when stopping_distance_ is 0 and keeps the division by
    // remaining away from zero.
    if (remaining <= std::max(stopping_distance_, 1e-3f)) {
      has_path_ = false;
      velocity_ = Vec3::zero();
      return;
    }
    // Brake in time to stop at the destination.
    const float brake = acceleration_ > 0.0f ? std::sqrt(2.0f * acceleration_ * remaining) : speed_;
    // Top speed from which the agent can still stop is sqrt(2 * a * d). With acceleration 8, 1
    // unit left allows 4, so a speed of 3.5 holds; 0.25 left allows 2. Dividing by remaining makes
    // the direction unit length.
    desired = to * (std::min(speed_, brake) / remaining);
  }
  velocity_ = acceleration_ > 0.0f ? move_towards(velocity_, desired, acceleration_ * dt) : desired;
  if (velocity_.sqr_length() < kZeroSqrLength) {
    velocity_ = Vec3::zero();
    return;
  }
  Vec3 next = here + velocity_ * dt;
  bool arrived = false;
  // Without this the agent would step past the goal: at speed 3.5 and dt 0.02 it covers 0.07, so
  // with 0.05 left it lands exactly on the destination.
  if (has_path_ && !stopped_ && (velocity_ * dt).length() >= remaining) {
    next = {destination_.x, here.y, destination_.z};
    arrived = true;
  }
  if (!nav_is_walkable(next)) {
    // Blocked ground halts the agent but keeps the path, so the next step tries again.
    velocity_ = Vec3::zero();
    return;
  }
  if (const Terrain* t = Terrain::at(next)) next.y = t->world_height(next);
  transform().set_position(next);
  // Cleared after the move, so a blocked last step does not count as arrival.
  if (arrived) {
    has_path_ = false;
    velocity_ = Vec3::zero();
  }
}

}  // namespace engine
