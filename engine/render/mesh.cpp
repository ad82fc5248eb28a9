/*
 * Generates primitive meshes and derives bounds and normals from a mesh's arrays. Sphere and
 * capsule describe a profile as latitudes and vertical lifts and hand it to lathe, which sweeps it
 * round the Y axis; box, plane and terrain write their own vertices. The shapes all build their
 * faces through add_triangle, which settles the winding from an outward direction, so callers need
 * not order corners by hand. Each shape ends in mark_modified, so it is returned with bounds that
 * match its vertices and a version above zero.
 */
#include "engine/render/mesh.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Appends a triangle wound clockwise as seen from the side `outward` points to.
void add_triangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outward) {
  const Vec3 n = cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
  // A cross product pointing against outward means the winding is reversed, and swapping b and c
  // flips it. On a one-cell plane, corners 0, 1, 3 give a normal along -Y, so with outward +Y they
  // are stored as 0, 3, 1. A zero-area triangle gives a dot product of 0 and keeps its order.
  if (dot(n, outward) < 0.0f) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

// The corners must run round the perimeter, in either direction, since the split follows the
// diagonal from a to c.
void add_quad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, Vec3 outward) {
  add_triangle(m, a, b, c, outward);
  add_triangle(m, a, c, d, outward);
}

// Latitude rows from the bottom pole to the top one; each row is a ring of segments + 1 vertices (the
// seam is doubled so texture coordinates can wrap). Rows in `lift` move up by their lift.
std::shared_ptr<Mesh> lathe(const std::vector<float>& latitudes, const std::vector<float>& lifts, float radius,
                            int segments, const std::string& name) {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  // Both lists must be equally long and hold at least two rows: lifts is indexed by row, and the v
  // coordinate divides by rows - 1.
  const int rows = static_cast<int>(latitudes.size());
  for (int r = 0; r < rows; ++r) {
    const float lat = latitudes[static_cast<std::size_t>(r)];
    const float y = std::sin(lat) * radius;
    const float ring = std::cos(lat) * radius;
    for (int s = 0; s <= segments; ++s) {
      const float lon = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      // The normal ignores the lift, so both equator rows of a capsule get the same horizontal
      // normals and the straight side shades smoothly into the caps.
      const Vec3 dir{std::cos(lon) * std::cos(lat), std::sin(lat), std::sin(lon) * std::cos(lat)};
      m->vertices.push_back({std::cos(lon) * ring, y + lifts[static_cast<std::size_t>(r)], std::sin(lon) * ring});
      m->normals.push_back(dir);
      m->uvs.push_back({static_cast<float>(s) / static_cast<float>(segments),
                        static_cast<float>(r) / static_cast<float>(rows - 1)});
    }
  }
  const auto stride = static_cast<std::uint32_t>(segments + 1);
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < segments; ++s) {
      const std::uint32_t a = static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
      // Corners a and b lie on the lower row, d and c above them. With 24 segments the stride is
      // 25, so the first cell of row 1 uses a = 25, b = 26, c = 51 and d = 50.
      const std::uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
      const Vec3 out = m->normals[a] + m->normals[c];
      // Rows at a pole collapse to a point: skip the degenerate half.
      if (r == 0) {
        add_triangle(*m, a, c, d, out);
      } else if (r + 2 == rows) {
        add_triangle(*m, a, b, c, out);
      } else {
        add_quad(*m, a, b, c, d, out);
      }
    }
  }
  m->mark_modified();
  return m;
}

}  // namespace

void Mesh::recalculate_bounds() {
  // front() needs at least one vertex, so an empty mesh takes default bounds here.
  if (vertices.empty()) {
    bounds_ = {};
    return;
  }
  Vec3 lo = vertices.front(), hi = vertices.front();
  for (const Vec3& v : vertices) {
    lo = min(lo, v);
    hi = max(hi, v);
  }
  bounds_ = Bounds::from_min_max(lo, hi);
}

void Mesh::recalculate_normals() {
  normals.assign(vertices.size(), Vec3::zero());
  // Testing i + 2 < size keeps an empty list from wrapping round, as size - 2 would, and drops a
  // trailing incomplete triangle.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
    // Left unnormalised on purpose: its length is twice the triangle's area, which is what weights
    // the sums.
    const Vec3 n = cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vec3& n : normals) n = normalize(n);
  // Positions have not moved, so the bounds stay as they are and only the version advances.
  ++version_;
}

void Mesh::mark_modified() {
  recalculate_bounds();
  ++version_;
}

std::shared_ptr<Mesh> Mesh::box(Vec3 size) {
  auto m = std::make_shared<Mesh>();
  m->name = "Box";
  const Vec3 h = size * 0.5f;
  const Vec3 axes[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      // Each face gets its own four vertices, 24 in all, because a shared corner could hold only
      // one normal and the edges would no longer be hard.
      const Vec3 n = axes[axis] * side;
      const Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
      const auto base = static_cast<std::uint32_t>(m->vertices.size());
      const float cu[4] = {-1, 1, 1, -1}, cv[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        // For the +X face of a unit box, k = 0 gives (1, -1, -1), which the half size turns into
        // (0.5, -0.5, -0.5).
        m->vertices.push_back(scale(n + u * cu[k] + v * cv[k], h));
        m->normals.push_back(n);
        m->uvs.push_back({(cu[k] + 1) * 0.5f, (cv[k] + 1) * 0.5f});
      }
      add_quad(*m, base, base + 1, base + 2, base + 3, n);
    }
  }
  m->mark_modified();
  return m;
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
  segments = std::max(3, segments);
  rings = std::max(2, rings);
  std::vector<float> lat, lift;
  // A number of rings needs one more row than that, from -90 to +90 degrees: 16 rings give 17
  // rows, and with 24 segments 17 * 25 = 425 vertices.
  for (int r = 0; r <= rings; ++r) {
    lat.push_back(-kPi * 0.5f + kPi * static_cast<float>(r) / static_cast<float>(rings));
    lift.push_back(0.0f);
  }
  return lathe(lat, lift, radius, segments, "Sphere");
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments, int rings) {
  segments = std::max(3, segments);
  rings = std::max(2, rings + (rings & 1));  // even, so the equator is a row
  // With the default sizes this is 2.0 * 0.5 - 0.5 = 0.5, which puts the poles at y = -1 and y =
  // 1. A height below twice the radius is held at 0, giving a sphere of that radius with a
  // zero-height band at its equator.
  const float half_body = std::max(0.0f, height * 0.5f - radius);
  std::vector<float> lat, lift;
  for (int r = 0; r <= rings; ++r) {
    const float a = -kPi * 0.5f + kPi * static_cast<float>(r) / static_cast<float>(rings);
    if (r == rings / 2) {  // the cylinder: the equator twice, once per cap
      lat.push_back(a);
      lift.push_back(-half_body);
    }
    lat.push_back(a);
    lift.push_back(r < rings / 2 ? -half_body : half_body);
  }
  auto m = lathe(lat, lift, radius, segments, "Capsule");
  return m;
}

std::shared_ptr<Mesh> Mesh::plane(float width, float depth, int cells) {
  cells = std::max(1, cells);
  auto m = std::make_shared<Mesh>();
  m->name = "Plane";
  const auto stride = static_cast<std::uint32_t>(cells + 1);
  for (int z = 0; z <= cells; ++z) {
    for (int x = 0; x <= cells; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(cells), v = static_cast<float>(z) / static_cast<float>(cells);
      m->vertices.push_back({(u - 0.5f) * width, 0.0f, (v - 0.5f) * depth});
      m->normals.push_back(Vec3::up());
      m->uvs.push_back({u, v});
    }
  }
  for (int z = 0; z < cells; ++z) {
    for (int x = 0; x < cells; ++x) {
      const std::uint32_t a = static_cast<std::uint32_t>(z) * stride + static_cast<std::uint32_t>(x);
      add_quad(*m, a, a + 1, a + stride + 1, a + stride, Vec3::up());
    }
  }
  m->mark_modified();
  return m;
}

std::shared_ptr<Mesh> Mesh::terrain(std::span<const float> heights, int resolution, Vec3 size) {
  auto m = std::make_shared<Mesh>();
  m->name = "Terrain";
  // A resolution of 1 would divide by zero in step, and testing it first keeps a negative value
  // from being converted to a huge size. Such input, or too few heights, yields an empty mesh and
  // not null.
  if (resolution < 2 || heights.size() < static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution)) {
    m->mark_modified();
    return m;
  }
  const float step = 1.0f / static_cast<float>(resolution - 1);
  for (int z = 0; z < resolution; ++z) {
    for (int x = 0; x < resolution; ++x) {
      const float h = heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(resolution) + static_cast<std::size_t>(x)];
      m->vertices.push_back({static_cast<float>(x) * step * size.x, h * size.y, static_cast<float>(z) * step * size.z});
      m->uvs.push_back({static_cast<float>(x) * step, static_cast<float>(z) * step});
    }
  }
  const auto stride = static_cast<std::uint32_t>(resolution);
  for (int z = 0; z + 1 < resolution; ++z) {
    for (int x = 0; x + 1 < resolution; ++x) {
      const std::uint32_t a = static_cast<std::uint32_t>(z) * stride + static_cast<std::uint32_t>(x);
      add_quad(*m, a, a + 1, a + stride + 1, a + stride, Vec3::up());
    }
  }
  // Slopes depend on neighbouring samples, so the normals can only be computed once the triangles
  // exist.
  m->recalculate_normals();
  m->mark_modified();
  return m;
}

}  // namespace engine
