/*
 * Builds a closed tube around a path of rings as skinned mesh data, and records bind poses for its
 * bones. Rings are laid first, then joined by quads and capped with a tip at each end, and a last
 * pass settles the winding of the new triangles. The rings' bone numbers index the list given to
 * bind_rest_pose(), so both must use the same order.
 */
#include "engine/window/skinned_tube.hpp"

#include <cmath>
#include <utility>

namespace engine {

void append_skinned_tube(Mesh& mesh, std::span<const TubeRing> rings, int sides) {
  // Too few rings or sides leave the mesh as it was, not even marked modified.
  if (rings.size() < 2 || sides < 3) return;
  const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
  const std::size_t first_index = mesh.indices.size();
  const auto per_ring = static_cast<std::uint32_t>(sides + 1);  // the seam is doubled for u
  const std::size_t n = rings.size();
  auto weights = [](const TubeRing& r) {
    BoneWeights w;
    w.bone[0] = r.bone;
    w.weight[0] = 1.0f - r.blend;
    if (r.blend > 0.0f) {
      w.bone[1] = r.blend_bone;
      w.weight[1] = r.blend;
    }
    return w;
  };
  // Points from the previous ring to the next, or along the single segment at an end. Coinciding
  // centres fall back to forward.
  auto direction = [&](std::size_t i) {
    const Vec3 d = rings[std::min(i + 1, n - 1)].center - rings[i == 0 ? 0 : i - 1].center;
    return d.sqr_length() > 1e-12f ? normalize(d) : Vec3::forward();
  };
  for (std::size_t i = 0; i < n; ++i) {
    const TubeRing& r = rings[i];
    const Vec3 d = direction(i);
    Vec3 belly = project_on_plane(Vec3::down(), d);
    // Within about 6 degrees of vertical, the downward projection is too short to give a steady
    // direction.
    if (belly.sqr_length() < 0.01f) belly = project_on_plane(Vec3::back(), d);
    belly = normalize(belly);
    const Vec3 side = normalize(cross(d, belly));
    const float v = static_cast<float>(i) / static_cast<float>(n - 1);
    for (int k = 0; k <= sides; ++k) {
      const float u = static_cast<float>(k) / static_cast<float>(sides);
      const float a = 2.0f * kPi * u;
      const Vec3 radial = belly * std::cos(a) + side * std::sin(a);
      mesh.vertices.push_back(r.center + radial * r.radius);
      mesh.normals.push_back(radial);
      mesh.uvs.push_back({u, v});
      mesh.skin.push_back(weights(r));
    }
  }
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(sides); ++k) {
      // With 12 sides a ring holds 13 vertices, so b sits 13 past a, on the next ring.
      const std::uint32_t a = first + i * per_ring + k, b = a + per_ring;
      mesh.indices.insert(mesh.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  }
  // Rounded ends: a tip a little beyond each end ring.
  for (int end = 0; end < 2; ++end) {
    const std::size_t i = end == 0 ? 0 : n - 1;
    const Vec3 out = direction(i) * (end == 0 ? -1.0f : 1.0f);
    const auto tip = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back(rings[i].center + out * (rings[i].radius * 0.7f));
    mesh.normals.push_back(out);
    mesh.uvs.push_back({0.5f, end == 0 ? 0.0f : 1.0f});
    mesh.skin.push_back(weights(rings[i]));
    const std::uint32_t ring = first + static_cast<std::uint32_t>(i) * per_ring;
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(sides); ++k) {
      mesh.indices.insert(mesh.indices.end(), {tip, ring + k, ring + k + 1});
    }
  }
  // Front faces wind clockwise seen from outside: cross(b - a, c - a) points out of the tube.
  for (std::size_t t = first_index; t + 2 < mesh.indices.size(); t += 3) {
    const Vec3 pa = mesh.vertices[mesh.indices[t]], pb = mesh.vertices[mesh.indices[t + 1]],
               pc = mesh.vertices[mesh.indices[t + 2]];
    const Vec3 outward = mesh.normals[mesh.indices[t]] + mesh.normals[mesh.indices[t + 1]] + mesh.normals[mesh.indices[t + 2]];
    if (dot(cross(pb - pa, pc - pa), outward) < 0.0f) std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
  }
  mesh.mark_modified();
}

void bind_rest_pose(Mesh& mesh, const Node& mesh_node, std::span<const Handle<Node>> bones) {
  const Mat4 mesh_to_world = mesh_node.transform().local_to_world();
  mesh.bind_poses.assign(bones.size(), Mat4::identity());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    // Takes mesh space through the world into the bone's space, so in the rest pose the bone's own
    // matrix cancels it.
    if (const Node* bone = bones[i].get()) mesh.bind_poses[i] = inverse(bone->transform().local_to_world()) * mesh_to_world;
  }
  mesh.mark_modified();
}

}  // namespace engine
