/*
 * Builds planes of unit normal and tests points and boxes against them by signed distance.
 * Frustum::from_matrix makes the six planes that contains and intersects read, and
 * transform_bounds brings a local box into the space intersects needs.
 */
#include "engine/render/geometry.hpp"

#include <cmath>

namespace engine {

Plane Plane::from_point_normal(Vec3 point, Vec3 normal) {
  const Vec3 n = normalize(normal);
  return {n, -dot(n, point)};
}

// A GL clip point is inside when -w <= x <= w, so row 3 plus or minus another row gives one pair
// of planes.
Frustum Frustum::from_matrix(const Mat4& m) {
  const Vec4 r0 = m.row(0), r1 = m.row(1), r2 = m.row(2), r3 = m.row(3);
  const Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  Frustum f;
  for (int i = 0; i < 6; ++i) {
    const Vec3 n = raw[i].xyz();
    const float len = n.length();
    f.planes[i] = len > 0.0f ? Plane{n / len, raw[i].w / len} : Plane{Vec3::zero(), raw[i].w};
  }
  return f;
}

bool Frustum::contains(Vec3 p) const {
  for (const Plane& pl : planes) {
    if (pl.signed_distance(p) < 0.0f) return false;
  }
  return true;
}

bool Frustum::intersects(const Bounds& box) const {
  for (const Plane& pl : planes) {
    // The box corner farthest along the plane normal decides whether any of it is inside.
    const float reach = std::fabs(pl.normal.x) * box.extents.x + std::fabs(pl.normal.y) * box.extents.y +
                        std::fabs(pl.normal.z) * box.extents.z;
    if (pl.signed_distance(box.center) + reach < 0.0f) return false;
  }
  return true;
}

// Absolute matrix entries keep extents positive: a quarter turn about z makes (1, 2, 3) into (2,
// 1, 3).
Bounds transform_bounds(const Mat4& m, const Bounds& local) {
  const Vec3 c = m.multiply_point3x4(local.center);
  const Vec3 e = local.extents;
  Vec3 ext;
  for (int r = 0; r < 3; ++r) {
    ext[r] = std::fabs(m.at(r, 0)) * e.x + std::fabs(m.at(r, 1)) * e.y + std::fabs(m.at(r, 2)) * e.z;
  }
  return {c, ext};
}

}  // namespace engine
