#include "game/creatures/core/water_search.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/creature_ai_support.hpp"
#include "game/creatures/core/manager.hpp"

namespace water_search {

namespace {

using creature_ai::Heading;
using creature_ai::Up;
using engine::Vec3;

// Rings grow by the withers size; an animal without one (a model lacking the bone that measures it)
// still gets rings that end, this far apart.
constexpr float kMinRingStep = 1.0f;
constexpr int kYawStep = 15;
constexpr int kHeadings = 360 / kYawStep;
constexpr float kShallowDepth = 1.0f;

// Slack for what the casts round: a box's edges are rounded by its margin (at most 0.04) and a cast
// meets a shape a hair off its surface; a spot lies a little off its ring for the float sums.
constexpr float kSurfaceSlack = 0.1f;
constexpr float kSpotSlack = 0.5f;
// Cells are no finer than the terrain's grid, and there are at most this many along a side.
constexpr int kMaxCellsPerSide = 1024;
constexpr float kCellWithoutTerrain = 2.0f;

const std::array<Vec3, kHeadings>& Headings() {
  static const std::array<Vec3, kHeadings> headings = [] {
    std::array<Vec3, kHeadings> h;
    for (int i = 0; i < kHeadings; ++i) h[static_cast<std::size_t>(i)] = Heading(0.0f, static_cast<float>(i * kYawStep));
    return h;
  }();
  return headings;
}

// One spot: water first straight down, seen from the withers, ground within a unit under the surface
// (the water body itself is no bottom).
bool Drinkable(engine::PhysicsWorld& physics, const engine::QueryFilter& sight, Vec3 eye, Vec3 above, int waterLayer,
               Vec3& point) {
  engine::RayHit hit;
  if (!physics.raycast(above, Vec3::down(), hit, engine::kInfinity, sight)) return false;
  if (hit.layer() != waterLayer) return false;
  if (physics.linecast(eye, above, sight)) return false;
  const engine::QueryFilter ground(engine::kAllLayers, engine::TriggerHits::Ignore, hit.node());
  engine::RayHit bottom;
  if (!physics.linecast(hit.point, hit.point - Up() * kShallowDepth, bottom, ground)) return false;
  point = hit.point;
  return true;
}

// The rings, nearest first, headings in turn. `worth` tells which spots to cast and which rings can
// hold any: first_ring(step), past(radius), and worth(spot).
template <class Worth>
bool Scan(engine::PhysicsWorld& physics, const Query& q, Worth& worth, Vec3& point) {
  const engine::QueryFilter sight(engine::kDefaultQueryLayers, engine::TriggerHits::Collide, q.self);
  const Vec3 position = q.position;
  const float ws = q.withers;
  const Vec3 eye = position + Up() * ws;
  const float step = ws > 0.0f ? ws : kMinRingStep;
  const auto& headings = Headings();
  constexpr auto kMaxRange = static_cast<float>(Creature::waterMaxRange);
  for (int ring = worth.first_ring(step); step * static_cast<float>(ring) < kMaxRange; ++ring) {
    const float r = step * static_cast<float>(ring);
    if (worth.past(r)) break;
    for (const Vec3& h : headings) {
      const Vec3 above = position + h * r + Up() * ws;
      if (!worth(above)) continue;
      if (Drinkable(physics, sight, eye, above, q.waterLayer, point)) return true;
    }
  }
  return false;
}

struct EverySpot {
  int first_ring(float) const { return 1; }
  bool past(float) const { return false; }
  bool operator()(Vec3) const { return true; }
};

bool FlatTopped(const engine::Collider& c) {
  if (!dynamic_cast<const engine::BoxCollider*>(&c)) return false;
  const Vec3 up = c.transform().up();
  return std::fabs(up.x) < 1e-5f && std::fabs(up.z) < 1e-5f && up.y > 0.0f;
}

bool Within(const engine::Bounds& b, Vec3 p, float slack) {
  const Vec3 lo = b.min(), hi = b.max();
  return p.x >= lo.x - slack && p.x <= hi.x + slack && p.z >= lo.z - slack && p.z <= hi.z + slack;
}

}  // namespace

bool FindByRays(engine::PhysicsWorld& physics, const Query& q, Vec3& point) {
  EverySpot every;
  return Scan(physics, q, every, point);
}

// ---------------------------------------------------------------- the map

WaterMap& WaterMap::of(engine::World& world, const Manager& settings) {
  WaterMap& map = world.ensure_system<WaterMap>();
  if (!map.valid_for(settings)) map.build(world, settings);
  return map;
}

bool WaterMap::valid_for(const Manager& settings) const {
  if (settings_.get() != &settings || waterLayer_ != settings.waterLayer) return false;
  for (const Piece& p : pieces_) {
    const engine::Collider* c = p.collider.get();
    if (!c || !c->registered() || c->node().layer() != waterLayer_ || !(c->bounds() == p.bounds)) return false;
  }
  return true;
}

void WaterMap::build(engine::World& world, const Manager& settings) {
  settings_ = const_cast<Manager*>(&settings);
  waterLayer_ = settings.waterLayer;
  pieces_.clear();
  cells_.clear();
  columns_ = rows_ = 0;
  terrainNode_ = nullptr;

  lowestStart_ = engine::kInfinity;
  surfaceLo_ = engine::kInfinity;
  surfaceHi_ = -engine::kInfinity;
  engine::Bounds all;
  for (engine::Collider* c : world.find_all<engine::Collider>()) {
    if (!c->registered() || c->node().layer() != waterLayer_) continue;
    const engine::Bounds b = c->bounds();
    if (pieces_.empty()) {
      all = b;
    } else {
      all.encapsulate(b);
    }
    pieces_.push_back({c, b});
    // A flat top is the only face a ray from above meets, and a ray starting inside meets none.
    const bool flat = FlatTopped(*c);
    const float top = b.max().y;
    lowestStart_ = std::min(lowestStart_, flat ? top - kSurfaceSlack : b.min().y);
    surfaceLo_ = std::min(surfaceLo_, flat ? top - kSurfaceSlack : b.min().y);
    surfaceHi_ = std::max(surfaceHi_, top + kSurfaceSlack);
  }
  if (pieces_.empty()) return;

  std::vector<engine::TerrainCollider*> grounds;
  for (engine::TerrainCollider* tc : world.find_all<engine::TerrainCollider>()) {
    if (tc->registered() && tc->get_component<engine::Terrain>()) grounds.push_back(tc);
  }
  // The box query may leave out the terrain's node when nothing but the terrain collides there.
  if (grounds.size() == 1) {
    engine::Node& n = grounds[0]->node();
    std::size_t colliders = 0;
    for (engine::Collider* c : world.find_all<engine::Collider>()) {
      if (c->transform().is_child_of(n.transform())) ++colliders;
    }
    if (colliders == 1) terrainNode_ = &n;
  }

  float spacing = kCellWithoutTerrain;
  for (const engine::TerrainCollider* tc : grounds) {
    const engine::Terrain* t = tc->get_component<engine::Terrain>();
    spacing = std::min(spacing, std::min(t->spacing_x(), t->spacing_z()));
  }
  const Vec3 lo = all.min() - Vec3::one() * kSpotSlack, hi = all.max() + Vec3::one() * kSpotSlack;
  x0_ = lo.x;
  z0_ = lo.z;
  x1_ = hi.x;
  z1_ = hi.z;
  cell_ = std::max({spacing, (x1_ - x0_) / kMaxCellsPerSide, (z1_ - z0_) / kMaxCellsPerSide});
  columns_ = std::max(1, static_cast<int>(std::ceil((x1_ - x0_) / cell_)));
  rows_ = std::max(1, static_cast<int>(std::ceil((z1_ - z0_) / cell_)));
  cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);

  // Ground the shallow test can meet: the surface down to a unit under it.
  const float groundLo = surfaceLo_ - kShallowDepth - kSurfaceSlack;
  const float groundHi = surfaceHi_ + kSurfaceSlack;
  for (int row = 0; row < rows_; ++row) {
    const float cz0 = z0_ + cell_ * static_cast<float>(row), cz1 = cz0 + cell_;
    for (int col = 0; col < columns_; ++col) {
      const float cx0 = x0_ + cell_ * static_cast<float>(col), cx1 = cx0 + cell_;
      std::uint8_t flags = 0;
      for (const Piece& p : pieces_) {
        const Vec3 plo = p.bounds.min(), phi = p.bounds.max();
        if (cx1 >= plo.x - kSpotSlack && cx0 <= phi.x + kSpotSlack && cz1 >= plo.z - kSpotSlack &&
            cz0 <= phi.z + kSpotSlack) {
          flags |= kWet;
        }
      }
      if (!flags) continue;
      // The terrain's triangles over the cell lie between the heights of the samples around it.
      for (const engine::TerrainCollider* tc : grounds) {
        const engine::Terrain* t = tc->get_component<engine::Terrain>();
        const Vec3 o = t->position(), s = t->size();
        const int last = t->resolution() - 1;
        const float sx = t->spacing_x(), sz = t->spacing_z();
        if (cx1 < o.x - kSpotSlack || cx0 > o.x + s.x + kSpotSlack || cz1 < o.z - kSpotSlack ||
            cz0 > o.z + s.z + kSpotSlack) {
          continue;
        }
        const int i0 = std::clamp(static_cast<int>(std::floor((cx0 - kSpotSlack - o.x) / sx)), 0, last);
        const int i1 = std::clamp(static_cast<int>(std::ceil((cx1 + kSpotSlack - o.x) / sx)), 0, last);
        const int j0 = std::clamp(static_cast<int>(std::floor((cz0 - kSpotSlack - o.z) / sz)), 0, last);
        const int j1 = std::clamp(static_cast<int>(std::ceil((cz1 + kSpotSlack - o.z) / sz)), 0, last);
        float hmin = engine::kInfinity, hmax = -engine::kInfinity;
        for (int j = j0; j <= j1; ++j) {
          for (int i = i0; i <= i1; ++i) {
            const float h = o.y + t->height(i, j) * s.y;
            hmin = std::min(hmin, h);
            hmax = std::max(hmax, h);
          }
        }
        if (hmax >= groundLo - kSurfaceSlack && hmin <= groundHi + kSurfaceSlack) flags |= kShallowGround;
      }
      cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(col)] = flags;
    }
  }
}

std::uint8_t WaterMap::cell_at(float x, float z) const {
  if (!(x >= x0_ && x <= x1_ && z >= z0_ && z <= z1_)) return 0;
  const int col = std::min(static_cast<int>((x - x0_) / cell_), columns_ - 1);
  const int row = std::min(static_cast<int>((z - z0_) / cell_), rows_ - 1);
  return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(col)];
}

bool WaterMap::find(engine::PhysicsWorld& physics, const Query& q, Vec3& point) {
  casts_ = 0;
  if (pieces_.empty()) return false;
  // Every spot sits at the withers' height: below the lowest start nothing meets water.
  if (q.position.y + q.withers + kSurfaceSlack <= lowestStart_) return false;

  const float px = q.position.x, pz = q.position.z;
  const float dx = std::max({x0_ - px, 0.0f, px - x1_}), dz = std::max({z0_ - pz, 0.0f, pz - z1_});
  const float nearest = std::sqrt(dx * dx + dz * dz);
  const float fx = std::max(px - x0_, x1_ - px), fz = std::max(pz - z0_, z1_ - pz);
  const float farthest = std::sqrt(fx * fx + fz * fz);
  constexpr auto kMaxRange = static_cast<float>(Creature::waterMaxRange);
  if (nearest > kMaxRange + kSpotSlack) return false;

  // Whatever but the terrain reaches the surface's unit of depth near the animal can be the ground
  // of a spot the terrain leaves too deep.
  const float reach = kMaxRange + kSpotSlack;
  const Vec3 qlo{std::max(x0_, px - reach), surfaceLo_ - kShallowDepth - kSurfaceSlack, std::max(z0_, pz - reach)};
  const Vec3 qhi{std::min(x1_, px + reach), surfaceHi_ + kSurfaceSlack, std::min(z1_, pz + reach)};
  physics.bounds_touching(engine::Bounds::from_min_max(qlo, qhi), reaching_,
                          engine::QueryFilter(engine::kAllLayers, engine::TriggerHits::Ignore, terrainNode_.get()));

  struct Worth {
    const WaterMap& map;
    float nearest, farthest;
    int first_ring(float step) const {
      return std::max(1, static_cast<int>((nearest - kSpotSlack) / step));
    }
    bool past(float r) const { return r > farthest + kSpotSlack; }
    bool operator()(Vec3 spot) {
      const std::uint8_t c = map.cell_at(spot.x, spot.z);
      if (!(c & kWet)) return false;
      if (!(c & kShallowGround) &&
          std::none_of(map.reaching_.begin(), map.reaching_.end(),
                       [&](const engine::Bounds& b) { return Within(b, spot, kSurfaceSlack); })) {
        return false;
      }
      ++casts;
      return true;
    }
    int casts = 0;
  } worth{*this, nearest, farthest};
  const bool found = Scan(physics, q, worth, point);
  casts_ = worth.casts;
  return found;
}

}  // namespace water_search
