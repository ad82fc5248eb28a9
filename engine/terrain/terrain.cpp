/*
 * Keeps a terrain's height grid and detail layers, answers height and slope queries on them, and
 * feeds the grid to the physics engine. Heights are stored as 0..1 and scaled by the terrain's
 * size when read as world values. Creation brings the fields into range, sizes the arrays and then
 * loads the map files. Enabled terrains sit in a shared list that point lookups search. The
 * collider's shape reads the height array in place, so a reallocation or a change of size must be
 * followed by a collider rebuild.
 */
#include "engine/terrain/terrain.hpp"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/bullet_glue.hpp"
#include "engine/scene/world.hpp"

namespace engine {

namespace {

// Plain pointers that own nothing: on_enable adds a terrain and on_disable must take it out before
// it goes away. Terrains of different worlds share the list, so lookups filter by the current
// world.
std::vector<Terrain*>& enabled_terrains() {
  static std::vector<Terrain*> list;
  return list;
}

constexpr int kMaxResolution = 4097;

}  // namespace

void Terrain::describe(TypeBuilder<Terrain>& t) {
  t.field("size", &Terrain::size_);
  t.field("resolution", &Terrain::resolution_);
  t.field("detail_resolution", &Terrain::detail_resolution_);
  t.field("detail_layer_count", &Terrain::detail_layer_count_);
  t.field("heightmap", &Terrain::heightmap_);
  t.field("detail_maps", &Terrain::detail_maps_);
}

// The terrain enabled first wins, and null means that the current world has none.
Terrain* Terrain::active() {
  const World* current = World::current();
  for (Terrain* t : enabled_terrains()) {
    if (&t->world() == current) return t;
  }
  return nullptr;
}

// Height plays no part, since contains tests x and z. Where terrains overlap or share an edge, the
// one enabled first is returned.
Terrain* Terrain::at(Vec3 world_point) {
  const World* current = World::current();
  for (Terrain* t : enabled_terrains()) {
    if (&t->world() == current && t->contains(world_point)) return t;
  }
  return nullptr;
}

void Terrain::on_create() {
  // Content may have set the fields; bring them into range before the arrays are sized.
  if (!is_finite(size_) || size_.x <= 0.0f || size_.z <= 0.0f || size_.y < 0.0f) {
    log_warning("terrain '{}': size {} is not usable; using 1000 x 600 x 1000", name(), fmt::streamed(size_));
    size_ = {1000.0f, 600.0f, 1000.0f};
  }
  // Two vertices per side is the least that forms a cell; the sampling code relies on this when it
  // reads index + 1.
  resolution_ = std::clamp(resolution_, 2, kMaxResolution);
  detail_resolution_ = std::clamp(detail_resolution_, 1, kMaxResolution);
  detail_layer_count_ = std::max(detail_layer_count_, 0);
  // Heights already written at the right size, by a set_heights call before creation, are kept.
  if (heights_.size() != static_cast<std::size_t>(resolution_) * resolution_) allocate_heights();
  allocate_details();
  // Loaded last because a map may change the resolution and so reallocate the arrays. If a load
  // fails, the terrain carries on with the arrays set up above.
  if (!heightmap_.empty()) load_heightmap(heightmap_);
  if (!detail_maps_.empty()) load_detail_maps(detail_maps_);
}

void Terrain::on_enable() {
  enabled_terrains().push_back(this);
  // make_shape yields nothing while the terrain is not active and enabled, so the collider has to
  // be rebuilt once that changes.
  refresh_collider();
}

void Terrain::on_disable() {
  std::erase(enabled_terrains(), this);
  refresh_collider();
}

// Reaches colliders on this terrain's own node, the same node where they look for their terrain.
void Terrain::refresh_collider() {
  for (const auto& c : node().components()) {
    if (auto* tc = dynamic_cast<TerrainCollider*>(c.get())) tc->rebuild();
  }
}

void Terrain::allocate_heights() { heights_.assign(static_cast<std::size_t>(resolution_) * resolution_, 0.0f); }

// Layers that already have the right cell count keep their contents; others are zeroed. Going from
// 2 layers to 3 keeps the first two, and going back drops the third.
void Terrain::allocate_details() {
  const std::size_t cells = static_cast<std::size_t>(detail_resolution_) * detail_resolution_;
  details_.resize(static_cast<std::size_t>(detail_layer_count_));
  for (auto& layer : details_) {
    if (layer.size() != cells) layer.assign(cells, 0);
  }
}

void Terrain::set_size(Vec3 size) {
  if (!is_finite(size) || size.x <= 0.0f || size.z <= 0.0f || size.y < 0.0f) {
    log_warning("terrain '{}': size {} rejected", name(), fmt::streamed(size));
    return;
  }
  // The stored heights need no change, being fractions of size_.y, but the collider's scaling was
  // computed from the old size.
  size_ = size;
  refresh_collider();
}

void Terrain::set_resolution(int resolution) {
  if (resolution < 2 || resolution > kMaxResolution) {
    log_warning("terrain '{}': resolution {} is outside 2..{}", name(), resolution, kMaxResolution);
    return;
  }
  // The old heights are not resampled: the terrain is flat afterwards and the caller must fill it
  // again.
  resolution_ = resolution;
  allocate_heights();
  refresh_collider();  // the collider reads the array, which has moved
}

bool Terrain::window_ok(const char* what, int x0, int z0, int width, int length, int res) const {
  // Written as x0 > res - width because x0 + width could overflow. For res 513, x0 500 and width
  // 13 fits (500 > 500 is false) and width 14 does not. A window of zero width or length passes.
  if (x0 < 0 || z0 < 0 || width < 0 || length < 0 || x0 > res - width || z0 > res - length) {
    log_warning("terrain '{}': {} window ({}, {}) {} x {} is outside the {} x {} grid", name(), what, x0, z0, width,
                length, res, res);
    return false;
  }
  return true;
}

float Terrain::height(int x, int z) const {
  if (x < 0 || z < 0 || x >= resolution_ || z >= resolution_ || heights_.empty()) return 0.0f;
  return raw(x, z);
}

std::vector<float> Terrain::heights(int x0, int z0, int width, int length) const {
  // An empty result can mean a refused window as well as one of zero size.
  std::vector<float> out;
  if (heights_.empty() || !window_ok("heights", x0, z0, width, length, resolution_)) return out;
  out.reserve(static_cast<std::size_t>(width) * length);
  for (int z = z0; z < z0 + length; ++z) {
    for (int x = x0; x < x0 + width; ++x) out.push_back(raw(x, z));
  }
  return out;
}

bool Terrain::set_heights(int x0, int z0, int width, int length, std::span<const float> values) {
  // Covers a call made before on_create has sized the array.
  if (heights_.empty()) allocate_heights();
  if (!window_ok("set_heights", x0, z0, width, length, resolution_)) return false;
  if (values.size() != static_cast<std::size_t>(width) * length) {
    log_warning("terrain '{}': set_heights got {} values for a {} x {} window", name(), values.size(), width, length);
    return false;
  }
  // A separate pass before the write, so a bad value cannot leave the window half updated.
  for (float v : values) {
    if (!std::isfinite(v)) {
      log_warning("terrain '{}': set_heights rejected a non-finite height", name());
      return false;
    }
  }
  std::size_t i = 0;
  for (int z = z0; z < z0 + length; ++z) {
    for (int x = x0; x < x0 + width; ++x) {
      // Clamping keeps heights inside the 0..1 range the collider's shape was built with. The
      // shape reads this same array, so an edit needs no rebuild.
      heights_[static_cast<std::size_t>(z) * resolution_ + x] = clamp01(values[i++]);
    }
  }
  return true;
}

// The result's y is the position along z. Points off the terrain give values outside 0..1: with
// origin x 200 and size 1000, x 450 gives 0.25 and x 100 gives -0.1.
Vec2 Terrain::normalised(Vec3 p) const {
  const Vec3 o = position();
  return {(p.x - o.x) / size_.x, (p.z - o.z) / size_.z};
}

bool Terrain::contains(Vec3 p) const {
  const Vec2 uv = normalised(p);
  // Edges are included, and NaN fails these comparisons, so such a point is on no terrain.
  return uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f;
}

float Terrain::sample_height(Vec3 p) const {
  if (heights_.empty()) return 0.0f;
  const Vec2 uv = normalised(p);
  // A point that is not a number has no cell (and would index outside the grid).
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return 0.0f;
  // resolution_ vertices span one cell fewer. With 5 vertices, uv 0.6 gives 0.6 * 4 = 2.4, which
  // is cell 2 at fraction 0.4.
  const float last = static_cast<float>(resolution_ - 1);
  const float fx = clamp(uv.x * last, 0.0f, last);
  const float fz = clamp(uv.y * last, 0.0f, last);
  // At the far edge fx equals last; holding the index at resolution_ - 2 gives fraction 1 in the
  // last cell, so ix + 1 stays inside the array.
  const int ix = std::min(static_cast<int>(fx), resolution_ - 2);
  const int iz = std::min(static_cast<int>(fz), resolution_ - 2);
  const float tx = fx - static_cast<float>(ix);
  const float tz = fz - static_cast<float>(iz);
  // The two triangles of the cell, split like the collider's.
  float h = 0.0f;
  // Each branch extends a plane from its triangle's corner. With h00 = 0, 0.4 at x + 1, 0.2 at z +
  // 1, tx 0.25 and tz 0.5 the height is 0.1 + 0.1 = 0.2. On the diagonal both branches give the
  // same value, so the surface has no step there.
  if (tx + tz <= 1.0f) {
    const float h00 = raw(ix, iz);
    h = h00 + tx * (raw(ix + 1, iz) - h00) + tz * (raw(ix, iz + 1) - h00);
  } else {
    const float h11 = raw(ix + 1, iz + 1);
    h = h11 + (1.0f - tx) * (raw(ix, iz + 1) - h11) + (1.0f - tz) * (raw(ix + 1, iz) - h11);
  }
  // This is the height above the terrain's base, without the node's own altitude.
  return h * size_.y;
}

// Slopes come from the two neighbours, or from the vertex and one neighbour at the border, which
// is why the divisor uses x1 - x0 instead of a fixed 2. Heights 0.50 and 0.51 on either side, with
// size_.y 100 and spacing 1, give 1 / 2 = 0.5.
Vec3 Terrain::vertex_normal(int x, int z) const {
  const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, resolution_ - 1);
  const int z0 = std::max(z - 1, 0), z1 = std::min(z + 1, resolution_ - 1);
  const float dhdx = (raw(x1, z) - raw(x0, z)) * size_.y / (static_cast<float>(x1 - x0) * spacing_x());
  const float dhdz = (raw(x, z1) - raw(x, z0)) * size_.y / (static_cast<float>(z1 - z0) * spacing_z());
  return normalize(Vec3{-dhdx, 1.0f, -dhdz});
}

// Blends the normals of the cell's four corners, so slope changes smoothly across a cell, unlike
// the flat triangles of sample_height. Positions outside 0..1 are clamped to the border.
Vec3 Terrain::interpolated_normal(float u, float v) const {
  if (heights_.empty() || !std::isfinite(u) || !std::isfinite(v)) return Vec3::up();
  const float last = static_cast<float>(resolution_ - 1);
  const float fx = clamp01(u) * last, fz = clamp01(v) * last;
  const int ix = std::min(static_cast<int>(fx), resolution_ - 2);
  const int iz = std::min(static_cast<int>(fz), resolution_ - 2);
  const float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
  const Vec3 n0 = lerp_unclamped(vertex_normal(ix, iz), vertex_normal(ix + 1, iz), tx);
  const Vec3 n1 = lerp_unclamped(vertex_normal(ix, iz + 1), vertex_normal(ix + 1, iz + 1), tx);
  const Vec3 n = normalize(lerp_unclamped(n0, n1, tz));
  return n.sqr_length() > 0.0f ? n : Vec3::up();
}

float Terrain::steepness(float u, float v) const { return angle(interpolated_normal(u, v), Vec3::up()); }

// ---------------------------------------------------------------- detail layers

void Terrain::set_detail_resolution(int resolution) {
  if (resolution < 1 || resolution > kMaxResolution) {
    log_warning("terrain '{}': detail resolution {} is outside 1..{}", name(), resolution, kMaxResolution);
    return;
  }
  detail_resolution_ = resolution;
  // Emptying the layers makes allocate_details see a wrong size and zero them, so existing
  // densities are lost even when the resolution stays the same.
  for (auto& layer : details_) layer.clear();
  allocate_details();
}

void Terrain::set_detail_layer_count(int count) {
  if (count < 0) {
    log_warning("terrain '{}': detail layer count {} rejected", name(), count);
    return;
  }
  detail_layer_count_ = count;
  allocate_details();
}

// Outside the grid or the layer list the density is 0, without a warning.
int Terrain::detail_density(int layer, int x, int z) const {
  if (layer < 0 || layer >= static_cast<int>(details_.size()) || x < 0 || z < 0 || x >= detail_resolution_ ||
      z >= detail_resolution_) {
    return 0;
  }
  const auto& cells = details_[static_cast<std::size_t>(layer)];
  return cells.empty() ? 0 : cells[static_cast<std::size_t>(z) * detail_resolution_ + x];
}

std::vector<int> Terrain::detail_layer(int x0, int z0, int width, int length, int layer) const {
  std::vector<int> out;
  if (layer < 0 || layer >= static_cast<int>(details_.size())) {
    log_warning("terrain '{}': no detail layer {}", name(), layer);
    return out;
  }
  if (!window_ok("detail_layer", x0, z0, width, length, detail_resolution_)) return out;
  out.reserve(static_cast<std::size_t>(width) * length);
  for (int z = z0; z < z0 + length; ++z) {
    for (int x = x0; x < x0 + width; ++x) out.push_back(detail_density(layer, x, z));
  }
  return out;
}

bool Terrain::set_detail_layer(int x0, int z0, int width, int length, int layer, std::span<const int> values) {
  // The layer count can be set before the arrays exist, so they are brought into line here first.
  if (details_.size() != static_cast<std::size_t>(detail_layer_count_)) allocate_details();
  if (layer < 0 || layer >= static_cast<int>(details_.size())) {
    log_warning("terrain '{}': no detail layer {}", name(), layer);
    return false;
  }
  if (!window_ok("set_detail_layer", x0, z0, width, length, detail_resolution_)) return false;
  if (values.size() != static_cast<std::size_t>(width) * length) {
    log_warning("terrain '{}': set_detail_layer got {} values for a {} x {} window", name(), values.size(), width,
                length);
    return false;
  }
  auto& cells = details_[static_cast<std::size_t>(layer)];
  if (cells.empty()) cells.assign(static_cast<std::size_t>(detail_resolution_) * detail_resolution_, 0);
  std::size_t i = 0;
  for (int z = z0; z < z0 + length; ++z) {
    for (int x = x0; x < x0 + width; ++x) {
      // Negative densities become 0 rather than being refused, and there is no upper clamp.
      cells[static_cast<std::size_t>(z) * detail_resolution_ + x] = std::max(values[i++], 0);
    }
  }
  return true;
}

// ---------------------------------------------------------------- TerrainCollider

std::unique_ptr<btCollisionShape> TerrainCollider::make_shape(Vec3) const {
  // The terrain is looked up on the collider's own node; without one there is no shape.
  const Terrain* t = get_component<Terrain>();
  if (!t) {
    log_warning("terrain collider '{}': no terrain on its node", name());
    return nullptr;
  }
  if (!t->is_active_and_enabled() || !t->height_data()) return nullptr;  // rebuilt when the terrain comes up
  // The shape keeps the pointer to the heights and copies nothing, so the terrain's array must
  // outlive it and stay where it is.
  const int res = t->resolution();
  // The full normalised range, so edits never leave the shape's box.
  auto shape = std::make_unique<btHeightfieldTerrainShape>(res, res, t->height_data(), 0.0f, 1.0f, 1, false);
  // The unscaled shape has unit spacing and heights 0..1, so the scale carries the world
  // dimensions. The 1e-4 floor stops a terrain of height 0 from collapsing the shape's vertical
  // scale to zero.
  shape->setLocalScaling(btVector3(t->spacing_x(), std::max(t->size().y, 1e-4f), t->spacing_z()));
  return shape;
}

void TerrainCollider::shape_pose(Vec3& position, Quat& rotation) const {
  // Bullet centres a height field on its box.
  const Terrain* t = get_component<Terrain>();
  // A terrain's position is its low corner: a size of 1000 x 600 x 1000 puts the centre at +500,
  // +300, +500.
  position = transform().position() + (t ? t->size() * 0.5f : Vec3::zero());
  // Height and normal queries ignore the node's rotation, so the shape ignores it too.
  rotation = Quat::identity();
}

Vec3 TerrainCollider::closest_point_in_shape(Vec3 p, Vec3) const {
  const Terrain* t = get_component<Terrain>();
  if (!t) return p;
  // p is relative to the shape's centre, so it is moved into world space for the terrain queries
  // and back at the end.
  const Vec3 origin = t->position() + t->size() * 0.5f;
  Vec3 w = p + origin;
  const Vec3 lo = t->position(), hi = t->position() + t->size();
  // Clamped before the height is read, so that a point beside the terrain is measured against the
  // height at its border.
  w.x = clamp(w.x, lo.x, hi.x);
  w.z = clamp(w.z, lo.z, hi.z);
  const float surface = t->world_height(w);
  if (w.y > surface) w.y = surface;  // below the surface is inside the ground
  return w - origin;
}

}  // namespace engine
