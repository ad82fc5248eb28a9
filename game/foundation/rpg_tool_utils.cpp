/*
 * Static helpers for input, walkable points, collider distances, durations, pitch limits and
 * physics casts that skip one hierarchy. Most keep no state of their own and read the current
 * world or the input at the moment of the call. The casts are the exception: they move the ignored
 * hierarchy to another layer, run the query and put the layers back, with castBackups holding the
 * old layers in between. IsReachableVertically is built on the line version of those casts.
 */
#include "game/foundation/rpg_tool_utils.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "engine/input/input.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/navigation.hpp"
#include "engine/ui/ui_events.hpp"

namespace RPGTool {

bool Utils::AnyKeyUp(std::span<const engine::Key> keys) {
  return std::any_of(keys.begin(), keys.end(), [](engine::Key k) { return engine::Input::key_released(k); });
}

bool Utils::AnyKeyDown(std::span<const engine::Key> keys) {
  return std::any_of(keys.begin(), keys.end(), [](engine::Key k) { return engine::Input::key_pressed(k); });
}

bool Utils::AnyKeyPressed(std::span<const engine::Key> keys) {
  return std::any_of(keys.begin(), keys.end(), [](engine::Key k) { return engine::Input::key_held(k); });
}

float Utils::GetAxisRawScrollUniversal() {
  const float y = engine::Input::scroll().y;
  return y > 0.0f ? 1.0f : (y < 0.0f ? -1.0f : 0.0f);
}

float Utils::GetPinch() {
  if (engine::Input::touch_count() != 2) return 0.0f;
  const engine::Touch t0 = engine::Input::touch(0);
  const engine::Touch t1 = engine::Input::touch(1);
  const float now = engine::distance(t0.position, t1.position);
  // Subtracting each touch's movement gives where it was a frame ago. Touches now at x 100 and 400
  // that moved by -10 and +10 were 280 apart and are 300 apart, so the result is 20; fingers
  // closing in give a negative value.
  const float before = engine::distance(t0.position - t0.delta_position, t1.position - t1.delta_position);
  return now - before;
}

float Utils::GetZoomUniversal() {
  // The two sources differ in scale: the wheel yields only -1, 0 or 1, the pinch a pixel count.
  if (engine::Input::mouse_present()) return GetAxisRawScrollUniversal();
  return GetPinch();
}

bool Utils::IsCursorOverUserInterface() {
  engine::World* world = engine::World::current();
  if (!world) return false;
  const engine::UiEvents* events = world->system<engine::UiEvents>();
  if (!events) return false;
  if (events->is_pointer_over_ui()) return true;
  const engine::InputSystem* input = world->system<engine::InputSystem>();
  if (!input) return false;
  // The call without an id covers the pointer; fingers have to be asked for one by one by their
  // finger id.
  for (const engine::Touch& touch : input->touches()) {
    if (events->is_pointer_over_ui(touch.finger_id)) return true;
  }
  return false;
}

engine::Vec3 Utils::RandomUnitCircleOnNavMesh(engine::Vec3 position, float radiusMultiplier) {
  engine::World* world = engine::World::current();
  float x = 0.0f, z = 0.0f;
  if (world) world->random().inside_unit_circle(x, z);
  // Without a world x and z stay 0, so the probe is the position itself.
  const engine::Vec3 probe{position.x + x * radiusMultiplier, position.y, position.z + z * radiusMultiplier};
  engine::NavHit hit;
  // The two distances add up: with a multiplier of 5 the probe lies up to 5 away and the snap may
  // move it 10 more, so the result can be up to 15 from the start.
  if (engine::nav_sample_position(probe, hit, 2.0f * radiusMultiplier)) return hit.position;
  return position;
}

engine::Vec3 Utils::ReachableRandomUnitCircleOnNavMesh(engine::Vec3 position, float radiusMultiplier,
                                                       int solverAttempts) {
  for (int attempt = 0; attempt < solverAttempts; ++attempt) {
    const engine::Vec3 candidate = RandomUnitCircleOnNavMesh(position, radiusMultiplier);
    engine::NavHit edge;
    // A true result means the walk was stopped by an edge, so the candidate is dropped and a new
    // one drawn. With zero or fewer attempts the loop never runs and the position comes back.
    if (!engine::nav_raycast(position, candidate, edge)) return candidate;
  }
  return position;
}

float Utils::ClosestDistance(const engine::Collider& a, const engine::Collider& b) {
  const engine::Bounds ba = a.bounds();
  const engine::Bounds bb = b.bounds();
  const engine::Vec3 amin = ba.center - ba.extents, amax = ba.center + ba.extents;
  const engine::Vec3 bmin = bb.center - bb.extents, bmax = bb.center + bb.extents;
  // The comparisons include equality, so boxes that merely touch count as overlapping.
  const bool overlap = amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y &&
                       amin.z <= bmax.z && bmin.z <= amax.z;
  if (overlap) return 0.0f;
  const engine::Vec3 pa = a.closest_point(b.transform().position());
  const engine::Vec3 pb = b.closest_point(a.transform().position());
  return engine::distance(pa, pb);
}

std::string Utils::PrettySeconds(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0) return "0s";
  // Rounding to whole milliseconds before splitting lets carries work: 59.9996 becomes 60000 ms
  // and reads " 1m", not sixty seconds. 93784.5 splits into 1 day, 2 hours, 3 minutes, 4 seconds
  // and 500 ms, giving "1d 2h 3m 4.5s".
  const auto total_ms = static_cast<std::int64_t>(std::llround(seconds * 1000.0));
  const std::int64_t ms = total_ms % 1000;
  const std::int64_t total_s = total_ms / 1000;
  const std::int64_t secs = total_s % 60;
  const std::int64_t mins = (total_s / 60) % 60;
  const std::int64_t hours = (total_s / 3600) % 24;
  const std::int64_t days = total_s / 86400;

  std::string text;
  if (days > 0) text += fmt::format("{}d", days);
  if (hours > 0) text += fmt::format(" {}h", hours);
  if (mins > 0) text += fmt::format(" {}m", mins);
  if (ms > 0) {
    // The tenth is cut off, not rounded: 4.19 reads " 4.1s". Seconds are printed here even when
    // zero, so 60.5 reads " 1m 0.5s".
    text += fmt::format(" {}.{}s", secs, ms / 100);
  } else if (secs > 0) {
    text += fmt::format(" {}s", secs);
  }
  return text.empty() ? "0s" : text;
}

engine::Quat Utils::ClampRotationAroundXAxis(engine::Quat q, float minDeg, float maxDeg) {
  // Dividing by w, which must not be 0, turns x into the tangent of half the pitch for a pure x
  // turn. A 60 degree turn has x 0.5 and w 0.866, so x becomes 0.577, whose arctangent is 30
  // degrees, doubled to 60. Limited to 45, x is written back as tan(22.5°), about 0.414.
  q.x /= q.w;
  q.y /= q.w;
  q.z /= q.w;
  q.w = 1.0f;
  constexpr float kRadToDeg = 57.29577951308232f;
  float angle = 2.0f * kRadToDeg * std::atan(q.x);
  // Needs minDeg to be no greater than maxDeg, as std::clamp requires.
  angle = std::clamp(angle, minDeg, maxDeg);
  q.x = std::tan(0.5f * angle / kRadToDeg);
  return q;
}

namespace {

// Saves each node's layer before overwriting it, then descends, so the whole subtree can be put
// back exactly even when its nodes had different layers.
void Record(engine::Node& n, std::unordered_map<engine::Transform*, int>& backups) {
  backups[&n.transform()] = n.layer();
  n.set_layer(engine::kLayerIgnoreRaycast);
  for (int i = 0; i < n.child_count(); ++i) {
    if (engine::Node* c = n.child(i)) Record(*c, backups);
  }
}

// The ignored hierarchy sits on "Ignore Raycast", so that layer is never tested.
engine::QueryFilter Without(engine::LayerMask mask) {
  return engine::QueryFilter(mask & ~engine::layer_bit(engine::kLayerIgnoreRaycast));
}

}  // namespace

void Utils::HideFromCasts(engine::Node* ignore) {
  // Cleared here and not after restoring, so a null node leaves the map empty and RestoreLayers
  // has nothing to do. A second hide before the restore would lose the saved layers, which is why
  // casts can't nest.
  castBackups.clear();
  if (ignore) Record(*ignore, castBackups);
}

void Utils::RestoreLayers() {
  for (auto& [t, layer] : castBackups) t->node().set_layer(layer);
}

bool Utils::RaycastWithout(engine::Vec3 origin, engine::Vec3 direction, engine::RayHit& hit, float maxDistance,
                           engine::Node* ignore, engine::LayerMask layerMask) {
  engine::World* w = engine::World::current();
  if (!w) return false;
  // Runs after the world check, so the early return never leaves a hierarchy on the wrong layer;
  // every path from here on must reach RestoreLayers.
  HideFromCasts(ignore);
  const bool result = engine::PhysicsWorld::of(*w).raycast(origin, direction, hit, maxDistance, Without(layerMask));
  RestoreLayers();
  return result;
}

bool Utils::LinecastWithout(engine::Vec3 start, engine::Vec3 end, engine::RayHit& hit, engine::Node* ignore,
                            engine::LayerMask layerMask) {
  engine::World* w = engine::World::current();
  if (!w) return false;
  HideFromCasts(ignore);
  const bool result = engine::PhysicsWorld::of(*w).linecast(start, end, hit, Without(layerMask));
  RestoreLayers();
  return result;
}

bool Utils::SphereCastWithout(engine::Vec3 origin, float sphereRadius, engine::Vec3 direction, engine::RayHit& hit,
                              float maxDistance, engine::Node* ignore, engine::LayerMask layerMask) {
  engine::World* w = engine::World::current();
  if (!w) return false;
  HideFromCasts(ignore);
  const bool result =
      engine::PhysicsWorld::of(*w).sphere_cast(origin, sphereRadius, direction, hit, maxDistance, Without(layerMask));
  RestoreLayers();
  return result;
}

bool Utils::IsReachableVertically(engine::Collider& origin, const engine::Collider& other, float maxDistance) {
  const engine::Bounds o = origin.bounds();
  const engine::Bounds t = other.bounds();
  const engine::Vec3 up{0.0f, 1.0f, 0.0f};
  const engine::Vec3 targets[] = {t.center, t.center + up * t.extents.y, t.center - up * t.extents.y};
  const engine::Vec3 starts[] = {o.center, o.center + up * o.extents.y};
  // Indexed like starts. For an origin 2 high, whose extent is 1, and a maxDistance of 10, lines
  // from the centre reach 10 and lines from the top 9.
  const float reach[] = {maxDistance, maxDistance - o.extents.y};
  engine::Node* self = &origin.node();  // its layers change for the length of each cast
  for (int s = 0; s < 2; ++s) {
    for (const engine::Vec3& target : targets) {
      engine::RayHit hit;
      // The line always runs to the target point, so the range is checked on the hit afterwards.
      // The reported collider must be the target itself: anything else in the way rejects that
      // line, and the next one is tried.
      if (LinecastWithout(starts[s], target, hit, self, engine::kDefaultQueryLayers) && hit.collider == &other &&
          hit.distance <= reach[s]) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace RPGTool
