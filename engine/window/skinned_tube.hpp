#pragma once
// Skinned tubes built in code, for bodies that have no generated mesh (the demo's creature, the
// window tests): rings along a path in mesh space, each moved by one bone or shared between two,
// closed at both ends, with the texture coordinates of generated bodies (u around the ring from the
// belly at 0 to the back at 0.5, v along the rings from 0 to 1).

#include <cstdint>
#include <span>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/node.hpp"

namespace engine {

struct TubeRing {
  Vec3 center;
  float radius = 0.5f;
  std::uint16_t bone = 0;
  std::uint16_t blend_bone = 0;  // takes `blend` of the ring's weight from `bone`
  float blend = 0.0f;
};

// Appends a tube through at least two rings to the mesh's arrays (positions, normals, uvs, skin,
// indices) with `sides` vertices around each ring; the belly is the side facing down (-Y), or
// back (-Z) where the tube runs straight up or down. Marks the mesh modified.
void append_skinned_tube(Mesh& mesh, std::span<const TubeRing> rings, int sides = 12);

// Sets the mesh's bind poses from where `bones` stand now, the mesh lying in `mesh_node`'s space: the
// pose they hold now becomes the rest pose. A missing bone binds to the mesh's own space.
void bind_rest_pose(Mesh& mesh, const Node& mesh_node, std::span<const Handle<Node>> bones);

}  // namespace engine
