#pragma once
// The scenario every game benchmark runs on: the first map (terrain, lake, trees) or, once the
// content has it, the game scene, with an exact number of AI animals of mixed species placed on dry
// ground around the map's start point, all simulated every step (a real-time scene). Plus the phase
// clock that splits a frame into its parts from outside the loop, and the floor world: the same
// bodies and shapes with nothing but the physics engine.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/scene/world.hpp"

class Manager;
class SpeciesFrame;

namespace zevo_bench {

using Clock = std::chrono::steady_clock;

// The parts of one frame, in seconds. The frame is stepped with exactly one physics step, so the
// fixed parts are that step's.
struct PhaseTimes {
  double whole = 0.0;            // the whole step_frame
  double fixed_begin = 0.0;      // fixed-begin systems
  double component_steps = 0.0;  // starts and every component's physics step (creatures: status, AI, state chain)
  double physics = 0.0;          // fixed-advance systems: the physics step and its contact dispatch
  double frame_steps = 0.0;      // starts, frame steps, calls by name, routines
  double animation = 0.0;        // animation systems (every animator)
  double after_animation = 0.0;  // after-animation steps (bends, ground sensing, foot placement)
  int fixed_steps = 0;
};

// Two systems bracket every phase of the loop: one ordered before all others in each phase, one
// after all others. Nothing is added to the engine; with no clock installed nothing is measured.
class PhaseClock {
 public:
  explicit PhaseClock(engine::World& world);
  // Resets the parts of the frame about to run.
  void begin_frame();
  PhaseTimes& frame() { return frame_; }

 private:
  friend class PhaseMarkFirst;
  friend class PhaseMarkLast;
  PhaseTimes frame_;
  Clock::time_point fixed_start_, components_start_, components_end_, physics_end_, animation_start_,
      animation_end_;
};

// The species templates of the mix, placed in turn.
const std::vector<std::string>& species_paths();

struct ScenarioOptions {
  int animals = 10;
  std::uint64_t seed = 1;
  // "" picks the game scene when the content has one, else the first map.
  std::string scene;
  // The first map has no scene settings of its own: these are given to its Manager. The game
  // scene keeps its own except that it runs in real time.
  bool use_ik = true;
  bool use_raycast = true;
  // Foot placement runs only for animals that are seen; headless nothing is, so by default every
  // animal counts as seen (the costly case, as with the whole herd in view).
  bool all_visible = true;
};

// A world running the scenario. Only one lives at a time: the engine's per-world services are
// reached through the running world.
class ScenarioWorld {
 public:
  explicit ScenarioWorld(const ScenarioOptions& options);
  ~ScenarioWorld();
  ScenarioWorld(const ScenarioWorld&) = delete;
  ScenarioWorld& operator=(const ScenarioWorld&) = delete;

  engine::World& world() { return *world_; }
  const std::string& scene_name() const { return scene_; }
  Manager* manager() const { return manager_; }
  // The AI animals this scenario placed, in placement order (mixed species).
  const std::vector<SpeciesFrame*>& animals() const { return animals_; }
  // Every animal that has finished its set-up.
  int ready_count() const;
  // One frame of exactly one physics step.
  void step();
  void steps(int n);
  double fixed_delta() const;

 private:
  std::unique_ptr<engine::World> world_;
  std::string scene_;
  Manager* manager_ = nullptr;
  std::vector<SpeciesFrame*> animals_;
};

// The micro-benchmarks' world: built on first use for that many animals (and settled for `settle`
// steps), replaced when another count is asked for. The benchmark main releases it before exit,
// while the engine's and the game's statics still live.
ScenarioWorld& shared_scenario(int animals, int settle);
void release_shared_scenario();

// What the floor needs of a body: where it is and its collision shapes.
struct ShapeCopy {
  enum class Kind : std::uint8_t { Sphere, Capsule, Box };
  Kind kind = Kind::Sphere;
  engine::Vec3 position;  // of the collider's node, relative to the body's node
  engine::Quat rotation;
  engine::Vec3 scale{1.0f, 1.0f, 1.0f};  // world scale of the collider's node
  engine::Vec3 center;
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
  engine::Vec3 size{1.0f, 1.0f, 1.0f};
  bool trigger = false;
  int layer = 0;
  bool on_body_node = true;
};
struct BodyCopy {
  engine::Vec3 position;
  engine::Quat rotation;
  engine::Vec3 scale{1.0f, 1.0f, 1.0f};
  int layer = 0;
  float mass = 1.0f, linear_damping = 0.0f, angular_damping = 0.05f, friction = 0.0f;
  bool use_gravity = true;
  int constraints = 0;
  std::vector<ShapeCopy> shapes;
  int unsupported_shapes = 0;
};
// The bodies of the scenario's animals as they are now.
std::vector<BodyCopy> copy_bodies(const ScenarioWorld& scenario);

// The bodies' velocities after each step of a scenario run, in the order of copy_bodies.
std::vector<engine::Vec3> body_velocities(const ScenarioWorld& scenario);

// The map's static world (terrain, lake, trees) with copies of the animals' bodies and shapes that
// replay the animals' recorded velocities step by step (kept by reference: they must outlive it).
class FloorWorld {
 public:
  FloorWorld(const std::vector<BodyCopy>& bodies, const std::vector<std::vector<engine::Vec3>>& velocities,
             std::uint64_t seed);
  ~FloorWorld();
  FloorWorld(const FloorWorld&) = delete;
  FloorWorld& operator=(const FloorWorld&) = delete;
  engine::World& world() { return *world_; }
  void step();
  std::size_t body_count() const;

 private:
  std::unique_ptr<engine::World> world_;
};

// Type registration, the layer table and content, once per process.
void prepare_content();
// True when the content holds the game scene.
bool has_game_scene();

}  // namespace zevo_bench
