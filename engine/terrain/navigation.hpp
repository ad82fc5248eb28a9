#pragma once
// A navigation stand-in over the terrains of the running world: ground is walkable where its slope is at
// most `max_slope` degrees and its altitude at least `min_height`. There are no areas (every query
// covers all of them) and paths are straight lines over walkable ground.

#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"

namespace engine {

struct NavigationSettings {
  float max_slope = 45.0f;        // degrees
  float min_height = -kInfinity;  // altitude below which ground is not walkable (water, for example)
};

// The process-wide settings (set them from scene data).
NavigationSettings& navigation_settings();

struct NavHit {
  Vec3 position;
  Vec3 normal = Vec3::up();
  float distance = 0.0f;
  bool hit = false;
};

// Whether the terrain surface under p's x and z is walkable.
bool nav_is_walkable(Vec3 p);
// The walkable surface point nearest to source within max_distance (3D distance). False when none.
bool nav_sample_position(Vec3 source, NavHit& hit, float max_distance);
// Walks the straight line from -> to over the surface. Returns true when walkable ground ends first
// (hit.position is the last walkable point, hit.distance the horizontal distance to it; a start off the
// walkable ground ends at once); false when `to` is reached (hit.position is `to` on the surface).
bool nav_raycast(Vec3 from, Vec3 to, NavHit& hit);

// Moves its node over walkable ground toward a destination at `speed`, keeping it on the surface.
class PathMover : public Component {
  ZEVO_COMPONENT(PathMover, Component)
  static void describe(TypeBuilder<PathMover>& t);

  float speed() const { return speed_; }
  void set_speed(float s);
  float acceleration() const { return acceleration_; }
  void set_acceleration(float a);
  float stopping_distance() const { return stopping_distance_; }
  void set_stopping_distance(float d);

  // Plans a straight path to the walkable point nearest the target (as far as walkable ground goes).
  // False when neither the agent nor the target is near walkable ground.
  bool set_destination(Vec3 target);
  void reset_path();
  bool has_path() const { return has_path_; }
  Vec3 destination() const { return destination_; }
  float remaining_distance() const;
  bool is_stopped() const { return stopped_; }
  void set_stopped(bool stopped) { stopped_ = stopped; }

  // The agent's current velocity; a write replaces it (the agent then steers on from there).
  Vec3 velocity() const { return velocity_; }
  void set_velocity(Vec3 v);

  void on_fixed_step() override;

 private:
  float speed_ = 3.5f;
  float acceleration_ = 8.0f;
  float stopping_distance_ = 0.0f;
  Vec3 destination_;
  Vec3 velocity_;
  bool has_path_ = false;
  bool stopped_ = false;
};

}  // namespace engine
