#pragma once
// Meshes: vertex and index arrays with their local bounds, and generated primitive shapes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

// Up to four bones move a vertex; the weights of one vertex sum to 1 (unused slots weigh 0).
struct BoneWeights {
  std::uint16_t bone[4] = {};
  float weight[4] = {};
};

class Mesh {
 public:
  std::string name;
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<std::uint32_t> indices;  // triangles, clockwise seen from the front (left-handed)
  // Skinned meshes: one entry per vertex, bone numbers indexing the drawer's bone list and
  // bind_poses; bind_poses[i] takes mesh space to bone i's own space at rest. Empty for rigid meshes.
  std::vector<BoneWeights> skin;
  std::vector<Mat4> bind_poses;
  bool skinned() const { return !skin.empty() && skin.size() == vertices.size(); }

  const Bounds& bounds() const { return bounds_; }
  void recalculate_bounds();
  // Area-weighted vertex normals from the triangles.
  void recalculate_normals();
  // Call after editing the arrays: recomputes the bounds and bumps the version the backend uploads by.
  void mark_modified();
  std::uint64_t version() const { return version_; }
  int triangle_count() const { return static_cast<int>(indices.size() / 3); }

  // Shapes centred on the origin unless told otherwise.
  static std::shared_ptr<Mesh> box(Vec3 size = Vec3::one());
  static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  // Along Y; height is the full height including the caps (at least 2 * radius).
  static std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2.0f, int segments = 16, int rings = 8);
  // In the XZ plane facing +Y, subdivided into cells x cells quads.
  static std::shared_ptr<Mesh> plane(float width = 10.0f, float depth = 10.0f, int cells = 1);
  // A height grid of resolution x resolution samples (row-major, z rows, x columns) scaled to size,
  // with the corner sample 0 at the origin. Heights are 0..1 times size.y.
  static std::shared_ptr<Mesh> terrain(std::span<const float> heights, int resolution, Vec3 size);

 private:
  Bounds bounds_;
  std::uint64_t version_ = 0;
};

}  // namespace engine
