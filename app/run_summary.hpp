#pragma once
// What a run of the game scene did, gathered by sampling the animals once per frame: how many of each
// species live, who died and who killed them, what the animals did (drinking, eating, hunting), how
// often the population was refilled, and whether any animal left the ground or its numbers. The
// wall-clock figures (frame times, speed) are kept apart so two runs of the same seed compare equal
// without them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/scene/world.hpp"

struct RunSummary {
  std::string scene;
  std::uint64_t seed = 0;
  // Since the monitor started (after the scene's load).
  double game_seconds = 0.0;
  std::int64_t frames = 0;
  std::int64_t fixed_steps = 0;

  // AI animals, by the scene's species rows (every row listed, also with none alive).
  std::map<std::string, int> alive;
  std::map<std::string, int> deaths_by_species;
  // Bodies lying in the scene at the end: the row keeps counting them until they are taken away.
  std::map<std::string, int> bodies;
  // Per species, the longest stretch of game seconds after its first appearance with none of it in
  // the scene, living or dead: how long the refill left a species missing (a stretch still open at
  // the end counts as far as it went).
  std::map<std::string, double> longest_absence;
  int alive_total = 0;
  int deaths = 0;
  int kills_by_player = 0;
  int spawns = 0;                // animals that came into the scene (pool spawns included)
  int spawns_after_death = 0;    // of those, the ones after the first death: the refill at work
  int drinks = 0;                // times an animal at the water gained water
  int meals = 0;                 // times an animal at its food gained food
  int hunts = 0;                 // times an animal went after prey or into a fight
  int peak_alive = 0;

  int player_level = 0;
  int coins = 0;
  bool player_alive = false;

  // Body placement of every animal in the scene, the player's and the bodies included: samples of a
  // trunk (the largest solid part) that has stayed more than 0.5 inside the terrain for over 0.1 s,
  // the lowest clearance seen (the trunk's lowest point above the lowest ground under it; negative
  // inside it, transient dips included), and poses that were not finite.
  int below_terrain = 0;
  float lowest_clearance = 0.0f;
  int bodies_without_parts = 0;  // samples of an animal body with no solid part to measure
  int bad_poses = 0;

  // Wall clock.
  double wall_seconds = 0.0;
  double frame_ms_median = 0.0;
  double frame_ms_p99 = 0.0;
  double sim_real_ratio = 0.0;
};

// The summary as one JSON object; without the wall-clock fields when `wall_clock` is false.
std::string summary_json(const RunSummary& s, bool wall_clock = true);
// One line for the log of a long run ("minute 3: ...").
std::string summary_line(const RunSummary& s);

// Samples a world once per frame. Reads the scene's Manager (animal list), SpawnManager (species
// rows) and Player; a scene without them gives empty counts.
class RunMonitor {
 public:
  explicit RunMonitor(engine::World& world);

  // After every frame; `frame_ms` is the wall time the frame took (negative: not timed).
  void sample(double frame_ms = -1.0);
  RunSummary summary() const;

 private:
  struct Track {
    bool seen = false;
    bool active = false;
    bool dead = false;
    int behavior = 0;
    float water = 0.0f;
    float food = 0.0f;
    bool drank = false;  // this stay at the water already counted
    bool ate = false;
    std::uint64_t sample = 0;  // the sample that saw it last
  };
  engine::World& world_;
  double start_time_ = 0.0;
  std::int64_t start_frames_ = 0;
  std::int64_t start_fixed_steps_ = 0;
  std::map<std::uint64_t, Track> tracks_;
  std::map<std::uint64_t, double> sunk_since_;  // game time a trunk went into the ground; -1 while out  // by object id: pooled animals keep theirs across spawns
  std::map<std::string, double> absent_since_;  // game time a species went missing; -1 while present
  RunSummary s_;
  std::uint64_t sample_ = 0;
  bool any_clearance_ = false;
  std::vector<double> frame_ms_;
};
