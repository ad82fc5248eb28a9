#pragma once
// The AI's water search: rings of spots around the animal, one withers size apart out to
// Creature::waterMaxRange, 24 headings each, nearest ring first. A spot is drinkable when a ray
// straight down from withers height meets water first, the animal sees the spot from its withers,
// and ground lies within a unit under the surface. The first drinkable spot is the answer.
//
// Casting every spot costs thousands of casts per search. The water and the terrain do not move, so
// a map of the water made once per scene tells which spots could be drinkable at all: a spot outside
// every water collider's box can never meet water first, and one whose terrain lies nowhere near the
// surface can only have ground under it if some other collider reaches there, which one box query
// per search tells. Only the spots left are cast, in the same order, with the same casts, so the
// answer is the one of casting them all.
//
// The map is made from the colliders on the water layer and the terrain colliders when the search
// first runs in a scene, and made again when the scene's settings change or a water collider moves
// or goes. Water added later, or terrain heights edited after the map was made, are not seen: the
// game does neither while it plays.

#include <cstdint>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/world.hpp"

namespace engine {
class PhysicsWorld;
}
class Manager;

namespace water_search {

struct Query {
  engine::Vec3 position;   // where the animal stands
  float withers = 0.0f;    // its withers size: the rings' spacing and the height the spots are seen from
  const engine::Node* self = nullptr;  // never hit by the casts
  int waterLayer = 0;
};

// Every spot cast, the reference the map must agree with.
bool FindByRays(engine::PhysicsWorld& physics, const Query& q, engine::Vec3& point);

// The scene's water, once per scene.
class WaterMap : public engine::WorldSystem {
 public:
  // The map of the world's water for these settings, made or made again when needed.
  static WaterMap& of(engine::World& world, const Manager& settings);

  // The first drinkable spot, as FindByRays finds it, casting only where water could be drunk.
  bool find(engine::PhysicsWorld& physics, const Query& q, engine::Vec3& point);

  // What the map holds (tests and benchmarks).
  bool has_water() const { return !pieces_.empty(); }
  int cell_count() const { return columns_ * rows_; }
  // Spots cast by the last find.
  int last_casts() const { return casts_; }

 private:
  struct Piece {
    engine::Handle<engine::Collider> collider;
    engine::Bounds bounds;
  };
  enum : std::uint8_t { kWet = 1, kShallowGround = 2 };

  bool valid_for(const Manager& settings) const;
  void build(engine::World& world, const Manager& settings);
  std::uint8_t cell_at(float x, float z) const;

  engine::Handle<engine::Component> settings_;
  int waterLayer_ = -1;
  std::vector<Piece> pieces_;
  engine::Handle<engine::Node> terrainNode_;  // its colliders are all in the map; the box query leaves them out
  // The union of the pieces' boxes across x and z, and the cells over it, row by row along z.
  float x0_ = 0.0f, z0_ = 0.0f, x1_ = 0.0f, z1_ = 0.0f;
  float cell_ = 1.0f;
  int columns_ = 0, rows_ = 0;
  std::vector<std::uint8_t> cells_;
  // A downward ray starting at or below this meets no water; the surface lies within surfaceLo_..surfaceHi_.
  float lowestStart_ = 0.0f;
  float surfaceLo_ = 0.0f, surfaceHi_ = 0.0f;
  std::vector<engine::Bounds> reaching_;  // per find: other colliders near the surface (capacity kept)
  int casts_ = 0;
};

}  // namespace water_search
