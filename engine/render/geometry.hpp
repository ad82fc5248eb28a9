#pragma once
// Rays, planes and view frustums: the shapes cameras hand out and culling tests against.

#include <array>

#include "engine/core/math.hpp"

namespace engine {

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length when made by a camera
  constexpr Vec3 point(float distance) const { return origin + direction * distance; }
};

// Points p with dot(normal, p) + distance >= 0 are on the plane's positive side.
struct Plane {
  Vec3 normal = Vec3::up();
  float distance = 0.0f;

  static Plane from_point_normal(Vec3 point, Vec3 normal);
  constexpr float signed_distance(Vec3 p) const { return dot(normal, p) + distance; }
  // The plane in homogeneous form (normal, distance), as oblique projections take it.
  constexpr Vec4 as_vec4() const { return {normal.x, normal.y, normal.z, distance}; }
};

// The six planes of a view volume, normals pointing inwards: left, right, bottom, top, near, far.
struct Frustum {
  std::array<Plane, 6> planes;

  // From a world-to-clip matrix (projection * view) in GL clip space.
  static Frustum from_matrix(const Mat4& world_to_clip);
  bool contains(Vec3 p) const;
  // True when the box is inside or crosses the volume (conservative near the corners).
  bool intersects(const Bounds& box) const;
};

// The world-space box around a local box placed by a matrix.
Bounds transform_bounds(const Mat4& local_to_world, const Bounds& local);

}  // namespace engine
