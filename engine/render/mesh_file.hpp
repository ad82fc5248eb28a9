#pragma once
// Mesh files: a mesh with its skin, bind poses and bone names, as content ships it
// (content/assets/<path>.mesh, asset type MeshFile: "mesh": "Meshes/Dinos/Carn").
//
// Layout, little-endian, no padding:
//   char[4]  magic "ZMSH"
//   u32      version (1)
//   u32      V vertex count, u32 I index count (a multiple of 3), u32 B bone count (0: a rigid mesh)
//   f32[3V]  positions, f32[3V] normals, f32[2V] texture coordinates
//   u32[I]   triangle indices, clockwise seen from the front (each below V)
//   B > 0:   per vertex u16[4] bone numbers (each below B) then f32[4] weights (finite, 0..1, sum 1)
//            f32[16 B] bind poses, column-major (mesh space -> that bone's own space at rest)
//            B bone names, each a u8 length (1..255) and that many bytes; names are unique
// The file ends there. The reader treats the bytes as outside data: every count is checked against
// the size before anything is read, and a bad file is refused with the reason.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/mesh.hpp"
#include "engine/scene/type.hpp"

namespace engine {

struct MeshFile {
  ZEVO_RECORD(MeshFile)
  // Registering the type registers its loader with the asset system, so any content naming a mesh
  // finds it, whatever set of types a program registers.
  static void describe(TypeBuilder<MeshFile>& t);

  std::shared_ptr<Mesh> mesh;
  // One per bind pose: the name of the bone each bone number of the skin stands for.
  std::vector<std::string> bone_names;
};

inline constexpr std::uint32_t kMeshFileVersion = 1;

// The bytes of a mesh file for `mesh` (bone_names: one per bind pose).
std::string write_mesh_file(const Mesh& mesh, std::span<const std::string> bone_names);

// Parses a mesh file. Null on a malformed file, with `error` saying what is wrong.
std::shared_ptr<MeshFile> read_mesh_file(std::string_view bytes, std::string& error);

}  // namespace engine
