#include "app/run_summary.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/scene/node.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"

namespace {

constexpr float kBelowTerrainLimit = 0.5f;
constexpr double kSunkSeconds = 0.1;
constexpr float kFarBelow = 1000.0f;

bool finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(engine::Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::uint64_t key_of(const engine::Object& o) {
  const engine::ObjectId id = o.object_id();
  return (static_cast<std::uint64_t>(id.generation) << 32) | id.index;
}

// The scene's species row an animal belongs to: the row that spawned it, else the first whose name
// occurs in the animal's object name. Animals of no row (the player's family) are not counted.
const std::string* species_of(const SpawnManager* spawner, const engine::Node& n) {
  if (!spawner) return nullptr;
  const SpawnedZevo* tag = n.get_component<SpawnedZevo>();
  if (tag && tag->Owner.get() == spawner && tag->Index >= 0) {
    const auto i = static_cast<std::size_t>(tag->Index);
    if (i < spawner->Dinos.size()) return &spawner->Dinos[i].ZevoName;
  }
  for (const DinosState& d : spawner->Dinos) {
    if (!d.ZevoName.empty() && n.name().find(d.ZevoName) != std::string::npos) return &d.ZevoName;
  }
  return nullptr;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  const auto k = static_cast<std::size_t>(std::clamp(p * static_cast<double>(v.size() - 1) + 0.5, 0.0,
                                                     static_cast<double>(v.size() - 1)));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

bool hunting(Behavior b) { return b == Behavior::Hunt || b == Behavior::Battle; }

}  // namespace

RunMonitor::RunMonitor(engine::World& world)
    : world_(world),
      start_time_(world.time().time),
      start_frames_(world.time().frame_count),
      start_fixed_steps_(world.time().fixed_step_count) {}

void RunMonitor::sample(double frame_ms) {
  if (frame_ms >= 0.0) frame_ms_.push_back(frame_ms);
  const engine::Time& time = world_.time();
  s_.game_seconds = time.time - start_time_;
  s_.frames = time.frame_count - start_frames_;
  s_.fixed_steps = time.fixed_step_count - start_fixed_steps_;

  const SpawnManager* spawner = SpawnManager::Instance.get();
  Manager* manager = nullptr;
  if (engine::Camera* cam = engine::Camera::main()) manager = cam->node().get_component<Manager>();

  s_.alive.clear();
  s_.bodies.clear();
  if (spawner) {
    for (const DinosState& d : spawner->Dinos) s_.alive[d.ZevoName] = s_.bodies[d.ZevoName] = 0;
  }
  s_.alive_total = 0;
  const engine::Terrain* terrain = manager ? manager->T.get() : nullptr;

  if (manager) {
    for (const engine::Handle<engine::Node>& h : manager->creaturesList) {
      const engine::Node* n = h.get();
      if (!n) continue;
      const Creature* c = n->get_component<Creature>();
      if (!c) continue;
      const bool active = n->active_in_hierarchy();
      const engine::Vec3 p = n->transform().position();
      if (active && (!finite(p) || !finite(n->transform().rotation()))) ++s_.bad_poses;
      // Every animal in the scene lies on the ground, the player's, the family's and the bodies too.
      // The trunk, not the root: an animal's root stands where its feet do and may lie below the
      // ground's height under it by design (the lower foot on a slope, a crouch, the lag of its height
      // spring when it runs uphill), and bone parts follow the pose (a head lowered to eat reaches the
      // ground); the trunk, its largest solid part, sinking into the ground is the fault.
      const engine::Body* body = c->body.get();
      if (active && terrain && finite(p) && body) {
        const engine::Collider* trunk = nullptr;
        float largest = -1.0f;
        engine::Bounds trunkBox;
        for (const engine::Collider* part : body->parts()) {
          if (!part->registered()) continue;
          const engine::Bounds box = part->bounds();
          const float volume = box.extents.x * box.extents.y * box.extents.z;
          if (finite(box.center) && volume > largest) largest = volume, trunk = part, trunkBox = box;
        }
        if (trunk) {
          // Against the lowest ground under its footprint: on a slope a tilted trunk's lowest point
          // lies over the lower ground, not over its centre.
          const engine::Vec3 lo = trunkBox.min(), hi = trunkBox.max();
          // The trunk's own lowest point, not its box's: the box of a long trunk tilted on a slope or
          // by a lowered head reaches well below the shape inside it. The shape's nearest point to a
          // point far below is its lowest point.
          const float bottom = trunk->closest_point(trunkBox.center - engine::Vec3::up() * kFarBelow).y;
          float ground = terrain->world_height(trunkBox.center);
          for (const engine::Vec3 corner : {engine::Vec3{lo.x, 0.0f, lo.z}, engine::Vec3{lo.x, 0.0f, hi.z},
                                            engine::Vec3{hi.x, 0.0f, lo.z}, engine::Vec3{hi.x, 0.0f, hi.z}})
            ground = std::min(ground, terrain->world_height(corner));
          const float clearance = bottom - ground;
          if (!any_clearance_ || clearance < s_.lowest_clearance) s_.lowest_clearance = clearance;
          any_clearance_ = true;
          // A trunk pressed into the ground by an animal bearing down on it comes back out within a
          // few physics steps; one that stays in has sunk.
          double& since = sunk_since_.try_emplace(key_of(*n), -1.0).first->second;
          if (clearance < -kBelowTerrainLimit) {
            if (since < 0.0) since = time.time;
            if (time.time - since > kSunkSeconds) ++s_.below_terrain;
          } else {
            since = -1.0;
          }
        } else {
          ++s_.bodies_without_parts;
        }
      }
      if (c->IsPlayer) continue;
      const std::string* species = species_of(spawner, *n);
      if (!species) continue;

      Track& t = tracks_[key_of(*n)];
      // An animal missing from the list in the previous sample was out of the scene (back in its pool).
      const bool wasActive = t.seen && t.active && t.sample + 1 == sample_;
      t.sample = sample_;
      const bool dead = c->behavior == Behavior::Dead;
      const Behavior b = c->behavior.id();
      if (active && !wasActive) {
        ++s_.spawns;
        if (s_.deaths > 0) ++s_.spawns_after_death;
        // A body taken from its pool may still show its last life's death for a frame before its
        // revival: that death was counted in that life.
        t.dead = dead;
      }
      if (active && dead && !t.dead) {
        ++s_.deaths;
        ++s_.deaths_by_species[*species];
        if (c->IsPlayerAttack) ++s_.kills_by_player;
      }
      if (active && !dead) {
        if (static_cast<int>(b) != t.behavior) {
          t.drank = t.ate = false;
          if (hunting(b)) ++s_.hunts;
        } else {
          if (b == Behavior::Water && c->Water > t.water && !t.drank) {
            t.drank = true;
            ++s_.drinks;
          }
          if (b == Behavior::Food && c->Food > t.food && !t.ate) {
            t.ate = true;
            ++s_.meals;
          }
        }
        ++s_.alive_total;
        ++s_.alive[*species];
      }
      if (active && dead) ++s_.bodies[*species];
      t.seen = true;
      t.active = active;
      t.dead = active ? dead : t.dead;
      t.behavior = static_cast<int>(b);
      t.water = c->Water;
      t.food = c->Food;
    }
  }
  s_.peak_alive = std::max(s_.peak_alive, s_.alive_total);
  for (const auto& [name, living] : s_.alive) {
    const bool present = living > 0 || s_.bodies[name] > 0;
    auto since = absent_since_.find(name);
    if (present) {
      absent_since_[name] = -1.0;
      s_.longest_absence.try_emplace(name, 0.0);
    } else if (since != absent_since_.end()) {  // seen before: missing from now on
      if (since->second < 0.0) since->second = time.time;
      double& longest = s_.longest_absence[name];
      longest = std::max(longest, time.time - since->second);
    }
  }
  ++sample_;

  const Player* player = Player::Instance.get();
  s_.player_level = player ? player->CurrentLevel : 0;
  const Creature* pc = player ? player->PlayerCreature.get() : nullptr;
  s_.player_alive = pc && pc->Health > 0.0f;
  s_.coins = PlayerPrefsKey::GameCoins();
}

RunSummary RunMonitor::summary() const {
  RunSummary out = s_;
  out.frame_ms_median = percentile(frame_ms_, 0.5);
  out.frame_ms_p99 = percentile(frame_ms_, 0.99);
  return out;
}

std::string summary_json(const RunSummary& s, bool wall_clock) {
  nlohmann::ordered_json j;
  j["scene"] = s.scene;
  j["seed"] = s.seed;
  j["game_seconds"] = std::round(s.game_seconds * 1000.0) / 1000.0;
  j["frames"] = s.frames;
  j["fixed_steps"] = s.fixed_steps;
  j["alive"] = s.alive;
  j["bodies"] = s.bodies;
  j["longest_absence"] = s.longest_absence;
  j["alive_total"] = s.alive_total;
  j["peak_alive"] = s.peak_alive;
  j["deaths"] = s.deaths;
  j["deaths_by_species"] = s.deaths_by_species;
  j["kills_by_player"] = s.kills_by_player;
  j["spawns"] = s.spawns;
  j["spawns_after_death"] = s.spawns_after_death;
  j["drinks"] = s.drinks;
  j["meals"] = s.meals;
  j["hunts"] = s.hunts;
  j["player_level"] = s.player_level;
  j["coins"] = s.coins;
  j["player_alive"] = s.player_alive;
  j["below_terrain"] = s.below_terrain;
  j["lowest_clearance"] = s.lowest_clearance;
  j["bodies_without_parts"] = s.bodies_without_parts;
  j["bad_poses"] = s.bad_poses;
  if (wall_clock) {
    j["wall_seconds"] = s.wall_seconds;
    j["frame_ms_median"] = s.frame_ms_median;
    j["frame_ms_p99"] = s.frame_ms_p99;
    j["sim_real_ratio"] = s.sim_real_ratio;
  }
  return j.dump();
}

std::string summary_line(const RunSummary& s) {
  std::string species;
  for (const auto& [name, n] : s.alive) species += fmt::format("{}{} {}", species.empty() ? "" : ", ", name, n);
  return fmt::format(
      "minute {}: alive {} ({}), deaths {}, player kills {}, spawns {}, drinks {}, meals {}, hunts {}, level {}, "
      "coins {}, fixed steps {}",
      static_cast<long long>(std::llround(s.game_seconds / 60.0)), s.alive_total, species, s.deaths,
      s.kills_by_player, s.spawns, s.drinks, s.meals, s.hunts, s.player_level, s.coins, s.fixed_steps);
}
