#pragma once
// Height-field terrain with detail (grass) layers, and its collider.
//
// The terrain's node gives its corner position (it is never rotated or scaled); `size` is its extent in
// x, its height range in y and its extent in z. Heights are stored normalised (0..1, times size.y) on a
// grid of resolution x resolution samples, row by row along z: sample (x, z) sits at
// position + (x * size.x / (resolution - 1), height * size.y, z * size.z / (resolution - 1)).
// Each grid cell is split into two triangles along the diagonal from (x + 1, z) to (x, z + 1); height
// samples interpolate over those triangles, so they agree with what the collider's casts hit.
//
// Detail layers are integer densities on their own detail_resolution x detail_resolution grid over the
// same area, row by row along z.
//
// Content may give the heights and the detail layers as raw files (engine/terrain/heightmap.hpp):
// "heightmap" is an asset path of a 16-bit heightmap ("Terrain/Map1" -> assets/Terrain/Map1.r16) and
// "detail_maps" a list of asset paths of 8-bit density maps, one per layer (".r8"). They are read in
// the creation step; the heightmap's size sets the resolution, the detail maps' size the detail
// resolution and their count the layer count. A missing or malformed file is logged as an error
// naming it, and the terrain keeps flat heights (or empty layers).
//
// The TerrainCollider on the same node makes the terrain solid. It reads the terrain's own height array
// (no copy) over the full height range, so height edits take effect in the next physics step.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/component.hpp"

namespace engine {

// Registers Terrain, TerrainCollider and PathMover (and the physics types) with the type registry.
void register_terrain_types();

class Terrain : public Component {
  ZEVO_COMPONENT(Terrain, Component)
  static void describe(TypeBuilder<Terrain>& t);

  // The terrain of the running world (the first enabled one), or null.
  static Terrain* active();
  // The enabled terrain of the running world whose area holds the point's x and z, or null.
  static Terrain* at(Vec3 world_point);

  Vec3 position() const { return transform().position(); }
  Vec3 size() const { return size_; }
  void set_size(Vec3 size);
  // Samples per side (at least 2); changing it resets every height to 0.
  int resolution() const { return resolution_; }
  void set_resolution(int resolution);
  // Distance between neighbouring samples along x and z.
  float spacing_x() const { return size_.x / static_cast<float>(resolution_ - 1); }
  float spacing_z() const { return size_.z / static_cast<float>(resolution_ - 1); }

  // Normalised height of one sample (0 outside the grid).
  float height(int x, int z) const;
  // A window of normalised heights, row by row along z (x fastest). The window must lie inside the
  // grid; values are clamped to 0..1 and NaN or infinite values reject the whole write.
  std::vector<float> heights(int x0, int z0, int width, int length) const;
  bool set_heights(int x0, int z0, int width, int length, std::span<const float> values);
  const float* height_data() const { return heights_.data(); }

  // The surface height at a world point's x and z, relative to the terrain's own height (add
  // position().y for the altitude). Points outside take the nearest edge.
  float sample_height(Vec3 world_point) const;
  float world_height(Vec3 world_point) const { return position().y + sample_height(world_point); }
  // The smoothly interpolated unit normal at normalised (u, v) in 0..1 across x and z.
  Vec3 interpolated_normal(float u, float v) const;
  // Slope in degrees at normalised (u, v).
  float steepness(float u, float v) const;
  // Normalised (u, v) of a world point (not clamped).
  Vec2 normalised(Vec3 world_point) const;
  bool contains(Vec3 world_point) const;

  // --- detail layers ---
  int detail_resolution() const { return detail_resolution_; }
  void set_detail_resolution(int resolution);  // clears every layer
  int detail_layer_count() const { return detail_layer_count_; }
  void set_detail_layer_count(int count);  // keeps the layers that remain
  // Density of one cell; 0 outside the grid or for a missing layer.
  int detail_density(int layer, int x, int z) const;
  std::vector<int> detail_layer(int x0, int z0, int width, int length, int layer) const;
  bool set_detail_layer(int x0, int z0, int width, int length, int layer, std::span<const int> values);

  // --- map files (heightmap.cpp) ---
  // Replace the heights (and resolution) or every detail layer (and detail resolution and layer count)
  // from files by asset path; false, logged with the file's name, when a file cannot be used (nothing
  // changes then).
  bool load_heightmap(std::string_view asset_path);
  bool load_detail_maps(std::span<const std::string> asset_paths);
  const std::string& heightmap() const { return heightmap_; }
  const std::vector<std::string>& detail_maps() const { return detail_maps_; }

  void on_create() override;
  void on_enable() override;
  void on_disable() override;

 private:
  bool window_ok(const char* what, int x0, int z0, int width, int length, int res) const;
  void allocate_heights();
  void allocate_details();
  void refresh_collider();
  float raw(int x, int z) const { return heights_[static_cast<std::size_t>(z) * resolution_ + x]; }
  Vec3 vertex_normal(int x, int z) const;

  Vec3 size_{1000.0f, 600.0f, 1000.0f};
  int resolution_ = 513;
  int detail_resolution_ = 512;
  int detail_layer_count_ = 0;
  std::vector<float> heights_;
  std::vector<std::vector<int>> details_;
  std::string heightmap_;                 // content: asset path of the heightmap, empty for none
  std::vector<std::string> detail_maps_;  // content: asset paths of the detail maps
};

class TerrainCollider : public Collider {
  ZEVO_COMPONENT(TerrainCollider, Collider)

 protected:
  std::unique_ptr<btCollisionShape> make_shape(Vec3 scale) const override;
  void shape_pose(Vec3& position, Quat& rotation) const override;
  float volume(Vec3) const override { return 0.0f; }
  Vec3 closest_point_in_shape(Vec3 p, Vec3 scale) const override;
  bool can_join_body() const override { return false; }

 private:
  friend class Terrain;
  void rebuild() { refresh_shape(); }
};

}  // namespace engine
